// 添加修改期刊资料: enters a new periodical (添加新期刊资料) or changes one (修改期刊资料).
#pragma once

#include "lookup_chain.h"
#include "periodical_records.h"

#include "screen_dialog.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QLabel;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tushu::catalogue {
class CoverLabel;
}

namespace tushu::ui {

class AppContext;
class EntryForm;
class TfrmFindCqbQikan;

// The entry dialog of the periodical list and of the main window's 新增期刊: the number from
// the periodical counter, the class and publisher from their pickers, the data of an existing
// periodical or of the extended catalogue, and a cover from a file. The Down and Up arrows
// move along the inputs. Every input's objectName is its column name.
class TfrmAddqikan : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmAddqikan(AppContext &ctx, QWidget *parent = nullptr);
    ~TfrmAddqikan() override;

    // Add mode with the defaults of a new periodical.
    void startAdd();
    // Edit mode over a stored periodical; false (with the message shown) when it is gone.
    bool startEdit(qint64 id);
    bool isAddMode() const;
    // A record was stored since the dialog was last started.
    bool saved() const { return m_saved; }
    const tushu::periodicals::PeriodicalRecord &record() const { return m_record; }

    QWidget *input(const QString &column) const;
    QString text(const QString &column) const;
    void setText(const QString &column, const QString &text);
    QCheckBox *copyLastBox() const { return m_copyLast; }
    QPushButton *extendedButton() const { return m_extended; }

    // 自动编号, or a double click in 期刊编号.
    void autoNumber();
    void pickClass();
    // Enter in 中图分类: the class's name into 分类名称 (the class tree for an empty code).
    void classEntered();
    void pickPublisher();
    // 选择图片: a picture file as the cover; false (with the message) when it is no picture.
    void choosePicture();
    bool setPictureFile(const QString &path);
    bool setPicture(const QByteArray &jpeg);
    // 视频照相: the camera for this periodical's number; its snapshot becomes the cover.
    void openCamera();
    // 取消图片
    void clearPicture();
    // The copy button: an existing periodical through the periodical picker.
    void copyFromPeriodical();
    bool copyFromNumber(const QString &number);
    // The extended catalogue button (shown when cqb is 1).
    void searchExtendedCatalogue();
    void applyExtendedRow(const QHash<QString, QVariant> &row);
    // The ISSN look-up (Enter in ISSN号码： or its button): the national catalogue, then the
    // backup services for what it does not find; one record fills the periodical, several
    // open the result picker. It runs without blocking the dialog.
    void lookUpIssn();
    bool isLookingUp() const;
    QLineEdit *issnBox() const { return m_issn; }
    void applyIssnRecord(const tushu::lookup::LookupRecord &record, const QString &issn);
    // 保存信息(&S): false when refused (message shown, focus on the input).
    bool save();

signals:
    void periodicalSaved(qint64 id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildInputs();
    void start(const QString &caption);
    void showRecord();
    void readInputs();
    void focus(const QString &column);
    void showCover(const QByteArray &bytes);

    AppContext &m_ctx;
    tushu::periodicals::PeriodicalRecord m_record;
    EntryForm *m_form;
    QString m_proposedNumber;
    bool m_saved = false;
    bool m_filling = false;

    tushu::catalogue::CoverLabel *m_cover;
    QCheckBox *m_copyLast;
    QPushButton *m_extended;
    TfrmFindCqbQikan *m_extendedSearch = nullptr;
    QLineEdit *m_issn = nullptr;
    QLabel *m_issnStatus = nullptr;
    std::unique_ptr<tushu::lookup::LookupChain> m_issnChain;
};

} // namespace tushu::ui
