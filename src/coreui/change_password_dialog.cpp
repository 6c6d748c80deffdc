/*
 * Builds a dialog with three password rows and save and close buttons. Saving passes the logged-in
 * operator's name and the three texts to changeOwnPassword. On success it reports 保存成功！ and closes
 * as accepted. On a refusal the dialog stays open with what was typed.
 */
#include "change_password_dialog.h"

#include "app_context.h"
#include "messages.h"
#include "operators.h"
#include "screen_style.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;

// Unlike the data dictionary screen, this one passes ScreenDialog an empty rights list.
TfrmChangePassword::TfrmChangePassword(AppContext &ctx, QWidget *parent) : ScreenDialog(ctx, {}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("管理员密码修改"));
    auto *form = new QFormLayout;
    // The object names are the fields the check names in its refusals.
    m_old = ui::addPasswordRow(form, QStringLiteral("old"), QStringLiteral("旧密码："), this);
    m_new = ui::addPasswordRow(form, QStringLiteral("new"), QStringLiteral("新密码："), this);
    m_confirm = ui::addPasswordRow(form, QStringLiteral("confirm"), QStringLiteral("确认新密码："), this);

    auto *saveButton = ui::makeButton(QStringLiteral("保存(&E)"), this);
    saveButton->setObjectName(QStringLiteral("save"));
    auto *closeButton = ui::makeButton(QStringLiteral("关闭(&C)"), this);
    closeButton->setObjectName(QStringLiteral("close"));
    connect(saveButton, &QPushButton::clicked, this, &TfrmChangePassword::save);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    ui::applyInputStyle(this);
    ui::chainEnter(this, {m_old, m_new, m_confirm});
}

void TfrmChangePassword::save()
{
    // The name comes from the context's logged-in operator, so only that operator's own password
    // is changed. attempt yields false when the change does not go through.
    const bool saved = ui::attempt(
        this, [&] { changeOwnPassword(m_ctx.db(), m_ctx.op().name, m_old->text(), m_new->text(), m_confirm->text()); });
    if (!saved)
        return;
    // The confirmation shows only after a stored change; accept then closes the dialog with the
    // Accepted result.
    ui::info(QStringLiteral("保存成功！"), this);
    accept();
}

} // namespace tushu::ui
