/*
 * Creates the first operator, holding every right, from a name and a password typed twice.
 * create() checks the inputs in order and stops at the first problem before calling
 * createOperator. Failures from the checks and from createOperator share one Error path: the
 * message is shown, the field that caused it is selected and focused, and the dialog stays open.
 */
#include "first_operator_dialog.h"

#include "app_context.h"
#include "messages.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;

TfrmFirstOperator::TfrmFirstOperator(AppContext &ctx, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("创建管理员"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(12);
    auto *intro
        = new QLabel(QStringLiteral("这是一个新的图书馆，还没有管理员。\n请创建第一个管理员，他拥有全部权限。"), this);
    layout->addWidget(intro);

    auto *form = new QFormLayout;
    form->setHorizontalSpacing(10);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setMaxLength(20);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_confirmation = new QLineEdit(this);
    m_confirmation->setObjectName(QStringLiteral("confirmation"));
    m_confirmation->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("用户名："), m_name);
    form->addRow(QStringLiteral("密码："), m_password);
    form->addRow(QStringLiteral("确认密码："), m_confirmation);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("创建(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    // Accepting runs create() instead of accept(), so the dialog closes only once the operator
    // exists.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmFirstOperator::create);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

bool TfrmFirstOperator::create()
{
    // Each check sets the field to return to just before it throws, and the catch block uses it.
    QLineEdit *focus = nullptr;
    try {
        // The name is trimmed but the password is not: " abc " is stored as "abc".
        const QString name = m_name->text().trimmed();
        if (name.isEmpty()) {
            focus = m_name;
            throw Error(QStringLiteral("请输入用户名！"));
        }
        if (m_password->text().isEmpty()) {
            focus = m_password;
            throw Error(QStringLiteral("请输入密码！"));
        }
        if (m_password->text() != m_confirmation->text()) {
            focus = m_confirmation;
            throw Error(QStringLiteral("两次输入的密码不一致！"));
        }
        // If createOperator refuses, focus returns to the name.
        focus = m_name;
        createOperator(m_ctx.db(), name, m_password->text(), allRights());
    } catch (const Error &e) {
        ui::warn(e.message(), this);
        if (focus) {
            focus->selectAll();
            focus->setFocus();
        }
        return false;
    }
    accept();
    return true;
}

} // namespace tushu::ui
