// 管理员密码修改: the operator changes his own password.
#pragma once

#include "screen_dialog.h"

#include <QDialog>

class QLineEdit;

namespace tushu::ui {

class AppContext;

// 管理员密码修改: the operator who logged in changes his own password.
class TfrmChangePassword : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmChangePassword(AppContext &ctx, QWidget *parent = nullptr);

private:
    void save();

    AppContext &m_ctx;
    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_confirm;
};

} // namespace tushu::ui
