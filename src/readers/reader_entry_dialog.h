// 添加新读者 / 修改读者资料: registers a reader or edits one.
#pragma once

#include "readers.h"

#include <QByteArray>
#include "screen_dialog.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tushu::ui {

class AppContext;
class EntryForm;

// 添加修改读者资料: registers a new reader (caption "添加新读者") or edits one ("修改读者资料").
// Proposes the next reader number, keeps the card's expiry date, takes a photo from a
// file and writes the number to a reader card.
class TfrmAddreader : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmAddreader(AppContext &ctx, QWidget *parent = nullptr);

    // Add mode with a blank reader: registered today, 正常, deposit 0, 无限制 "是".
    void startAdd();
    // Edit mode on a stored reader; false (with a message) when there is none.
    bool startEdit(const QString &number);
    bool isAddMode() const;

    // 自动编号 (or a double click in the number input): the next number; nothing in edit mode.
    void autoNumber();
    // 写卡: writes the number of the stored reader to a card.
    void writeCard();
    // The button beside the type: the type list as a picker.
    void chooseType();
    // A choice in 无限制: "否" dates the card 365 days a year of validity from today.
    void unlimitedChosen();
    // 选择照片 with a file dialog, or a given file; false (with a message) for a file that
    // is no picture.
    void choosePhoto();
    bool loadPhotoFile(const QString &path);
    // 取消照片
    void removePhoto();
    // 视频照相: the camera for this reader's number; its snapshot becomes the photo.
    void openCamera();
    // 设置网上密码: the web password of the stored reader (edit mode only).
    void openWebPassword();
    // 保存信息(&S); false when refused or when it failed.
    bool save();

    // The reader as the inputs hold him.
    tushu::readers::Reader reader() const;
    const QByteArray &photo() const { return m_photo; }
    // The number the last successful save stored.
    const QString &savedNumber() const { return m_savedNumber; }

signals:
    void readerSaved(const QString &number);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setReader(const tushu::readers::Reader &reader);
    void showPhoto();
    void fillLists();
    void focusNumber();

    AppContext &m_ctx;
    EntryForm *m_form;
    QLineEdit *m_number;
    QLineEdit *m_name;
    QComboBox *m_type;
    QComboBox *m_sex;
    QComboBox *m_department;
    QLineEdit *m_deposit;
    QDateEdit *m_birth;
    QDateEdit *m_issue;
    QComboBox *m_unlimited;
    QDateEdit *m_expiry;
    QLineEdit *m_phone;
    QLineEdit *m_email;
    QLineEdit *m_address;
    QComboBox *m_status;
    QPlainTextEdit *m_remark;
    QLabel *m_picture;
    QPushButton *m_autoNumber;
    QPushButton *m_numberWidth;
    QPushButton *m_webPassword;

    tushu::readers::Reader m_loaded; // what the record held when editing began
    QString m_proposed; // the number 自动编号 put in
    QByteArray m_photo;
    bool m_photoChanged = false;
    QString m_savedNumber;
};

} // namespace tushu::ui
