// 数据导入: copies the rows of a spreadsheet (.xlsx, .xls, .csv) into one of five tables.
#pragma once

#include "sheet_import.h"
#include "sheet_reader.h"

#include "screen_dialog.h"

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace tushu::ui {

class AppContext;

// 数据导入 (TfrmDr): open a spreadsheet, choose the table, see which columns fill which
// fields and the first rows, import. Every row is checked first; the problems are listed
// and nothing is written unless the operator then chooses to import only the good rows.
class TfrmDr : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmDr(AppContext &ctx, QWidget *parent = nullptr);

    // Rows the preview shows at most.
    static constexpr int kPreviewRows = 200;

    // "打开Excel文件" with the file already chosen (an empty path: the choice was cancelled).
    void openFile(const QString &path);
    // Choosing a table (-1: none).
    void chooseTable(int index);
    // "预览Excel数据".
    void showPreview();
    // "导入到数据库".
    void importToDatabase();

    const tushu::Sheet &sheet() const { return m_sheet; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void chooseFile();
    void showMapping();
    std::optional<tushu::SheetTarget> target() const;
    bool run(tushu::SheetImportMode mode, const QString &caption, tushu::SheetImportResult &result);
    void showProblems(const QList<tushu::SheetProblem> &problems);

    AppContext &m_ctx;
    tushu::Sheet m_sheet;
    bool m_open = false;

    QLineEdit *m_path;
    QComboBox *m_table;
    QListWidget *m_columns;
    QListWidget *m_fields;
    QTableWidget *m_preview;
    QLabel *m_previewCount;
    QTableWidget *m_problems;
    QLabel *m_problemCount;
};

} // namespace tushu::ui
