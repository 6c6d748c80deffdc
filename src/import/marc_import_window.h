// (caption given by the screen): what the two MARC import screens share.
#pragma once

#include "marc_import.h"

#include "screen_dialog.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace tushu::ui {

class AppContext;
class MarcPreviewModel;

// What the two MARC import screens share: open a file, preview its records through the
// mapping table, import the preview rows. TfrmDrMarc (books) and TfrmDrMarcQk
// (periodicals) set the texts and the targets.
class TfrmDrMarcBase : public ScreenDialog {
    Q_OBJECT
public:
    ~TfrmDrMarcBase() override;

    // "打开Marc数据" with the file already chosen (an empty path: the choice was cancelled).
    void openFile(const QString &path);
    // "预览Marc数据".
    void showPreview();
    // "导入Marc数据到数据库" and, for books, "导入Marc数据到预编库".
    void importToCatalogue();
    void importToPreCatalogue();

    const tushu::MarcPreview &preview() const { return m_preview; }
    int recordCount() const { return m_file.recordCount(); }

protected:
    TfrmDrMarcBase(AppContext &ctx, tushu::MarcImportKind kind, QWidget *parent);

private:
    void chooseFile();
    void loadMapping();
    void showRows(const tushu::MarcPreview *preview);
    void runImport(tushu::MarcImportTarget target);
    QString word() const; // 书籍 / 期刊

    AppContext &m_ctx;
    tushu::MarcImportKind m_kind;
    tushu::MarcMapping m_mapping;
    tushu::MarcFile m_file;
    tushu::MarcPreview m_preview;

    QLabel *m_status;
    QLabel *m_total;
    QLabel *m_previewed;
    QCheckBox *m_price;
    QCheckBox *m_accession = nullptr;
    QCheckBox *m_autoNumber;
    QTableView *m_view;
    MarcPreviewModel *m_model;
};

} // namespace tushu::ui
