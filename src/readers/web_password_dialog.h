// 设置网上密码: sets a reader's password for the library's web side.
#pragma once

#include "screen_dialog.h"

#include <QDialog>

class QLineEdit;

namespace tushu::ui {

class AppContext;

// 设置网上密码: the password a reader logs in with on the library's web side, typed twice.
// Setting it ends the reader's open web sessions.
class TfrmReaderWebPassword : public ScreenDialog {
    Q_OBJECT
public:
    TfrmReaderWebPassword(AppContext &ctx, const QString &readerNumber, QWidget *parent = nullptr);

    // 确定: "请输入网上密码！" and "两次输入的密码不一致！" before the password is set; true
    // (after "设置成功！") when it was.
    bool save();

private:
    AppContext &m_ctx;
    QString m_reader;
    QLineEdit *m_password;
    QLineEdit *m_confirm;
};

} // namespace tushu::ui
