// 添加新书 / 修改书籍资料: catalogues a new book or edits one.
#pragma once

#include "book_records.h"

#include "screen_dialog.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QGroupBox;
class QRadioButton;
class QSpinBox;

namespace tushu::catalogue {
class CoverLabel;
}

namespace tushu::lookup {
struct LookupRecord;
}

namespace tushu::ui {

class AppContext;
class BookLookupGroup;
class EntryForm;

// 添加修改书籍资料: enters a new book (caption "添加新书籍资料") or changes one ("修改书籍资料").
// Built for the keyboard and the barcode scanner: Enter moves on and runs the look-ups
// (publisher by ISBN prefix, recall of a book with the same ISBN or title, class name and
// call number from the class code).
//
// Every input's objectName is its column name (书籍编号, 标准ISBN, ...).
class TfrmAddBook : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmAddBook(AppContext &ctx, QWidget *parent = nullptr);

    // Add mode with the defaults of a new book.
    void startAdd();
    // Edit mode over a stored book; false (with the message shown) when it is gone.
    bool startEdit(qint64 bookId);
    bool isAddMode() const;
    // A record was stored since the dialog was last started.
    bool saved() const { return m_saved; }
    const tushu::catalogue::BookRecord &record() const { return m_record; }

    QWidget *input(const QString &column) const;
    QString text(const QString &column) const;
    void setText(const QString &column, const QString &text);

    // The actions of the keys and buttons.
    void autoNumber(); // 自动编号, double click in the number
    void numberEntered(); // Enter in 书籍编号
    void isbnEntered(); // Enter in 标准ISBN
    void titleEntered(); // Enter in 书籍名称
    void classEntered(); // Enter in 中图分类
    void accessionEntered(); // Enter in 种次号
    void publisherEntered(); // Enter in 出版社名
    void pickClass();
    void pickPublisher();
    void choosePicture();
    bool setPictureFile(const QString &path);
    // The cover from JPEG bytes, named fileName in 图片; false (with the message) when it is no picture.
    bool setPicture(const QByteArray &jpeg, const QString &fileName);
    // 视频照相: the camera for this book's number; its snapshot becomes the cover.
    void openCamera();
    void clearPicture();
    void copyFromBook();
    void copyFromNumber(const QString &number);
    // The look-up group; F2 anywhere in the dialog focuses its ISBN box.
    BookLookupGroup *lookupGroup() const { return m_lookup; }
    // A record a look-up found, taken over into the pending book: 标准ISBN = isbn, the price
    // through priceInText, the call and accession numbers from the class code.
    void applyLookup(const tushu::lookup::LookupRecord &record, const QString &isbn);
    // 保存信息(&S): false when refused (message shown, focus on the input).
    bool save();
    // The copy options: at most one chosen (add mode only).
    void setCopyPlan(const tushu::catalogue::CopyPlan &plan);
    tushu::catalogue::CopyPlan copyPlan() const;

signals:
    void bookSaved(qint64 id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *line(const QString &column) const;
    QComboBox *combo(const QString &column) const;
    void buildInputs();
    void buildNavigation();
    void start(const QString &caption);
    void showRecord();
    void readInputs();
    void focus(const QString &column);
    void publisherFromIsbn(const QString &text);
    bool recall(tushu::catalogue::RecallBy by, const QString &column, const QString &value, const QString &question);
    void applyClass(const QString &code, const QString &name);
    void copyOptionToggled(QCheckBox *box, bool on);
    void nextRecord(const tushu::catalogue::SaveResult &result, bool autoNumbered);

    AppContext &m_ctx;
    tushu::catalogue::BookRecord m_record;
    EntryForm *m_form;
    QString m_proposedNumber;
    bool m_saved = false;
    bool m_filling = false;

    tushu::catalogue::CoverLabel *m_cover;
    BookLookupGroup *m_lookup;
    QCheckBox *m_recallIsbn;
    QCheckBox *m_recallTitle;
    QGroupBox *m_copyPanel;
    QCheckBox *m_copyThis;
    QCheckBox *m_copies;
    QSpinBox *m_copyCount;
    QCheckBox *m_twoVolumes;
    QCheckBox *m_threeVolumes;
    QCheckBox *m_volumes;
    QSpinBox *m_volumeCount;
    QLineEdit *m_volumeUnit;
    QRadioButton *m_accessionStep;
    QRadioButton *m_accessionKeep;
    QWidget *m_saveButton;
    QWidget *m_cancelButton;
};

} // namespace tushu::ui
