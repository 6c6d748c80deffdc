// 第一个管理员: creates the first operator of a new library, with every right.
#pragma once

#include <QDialog>

class QLineEdit;

namespace tushu::ui {

class AppContext;

// Shown instead of the login by a library that has no operator yet: creates the first
// operator, holding every right.
class TfrmFirstOperator : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFirstOperator(AppContext &ctx, QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *passwordEdit() const { return m_password; }
    QLineEdit *confirmationEdit() const { return m_confirmation; }

    // Checks the inputs and creates the operator; on success the dialog is accepted.
    bool create();

private:
    AppContext &m_ctx;
    QLineEdit *m_name;
    QLineEdit *m_password;
    QLineEdit *m_confirmation;
};

} // namespace tushu::ui
