/*
 * Dialog that takes a reader's web password twice and passes it to readers::setWebPassword. The
 * constructor builds a two-row password form with 确定 and 取消. Enter in the first field moves to the
 * confirmation, and Enter there or 确定 both call save. save checks locally that the password is
 * non-empty and matches its confirmation before any database call, and accepts the dialog only
 * after the password was set.
 */
#include "web_password_dialog.h"

#include "app_context.h"
#include "messages.h"
#include "screen_style.h"
#include "web_password.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;

TfrmReaderWebPassword::TfrmReaderWebPassword(AppContext &ctx, const QString &readerNumber, QWidget *parent)
    : ScreenDialog(ctx, {Right::BasicOperations}, parent), m_ctx(ctx), m_reader(readerNumber)
{
    setWindowTitle(QStringLiteral("设置网上密码"));
    setModal(true);
    auto *form = new QFormLayout;
    auto *reader = new QLabel(readerNumber, this);
    reader->setObjectName(QStringLiteral("reader"));
    form->addRow(QStringLiteral("读者编号："), reader);
    m_password = ui::addPasswordRow(form, QStringLiteral("password"), QStringLiteral("网上密码："), this);
    m_confirm = ui::addPasswordRow(form, QStringLiteral("confirm"), QStringLiteral("确认密码："), this);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *okButton = ui::addRowButton(buttons, QStringLiteral("ok"), QStringLiteral("确定"), this);
    QPushButton *cancelButton = ui::addRowButton(buttons, QStringLiteral("cancel"), QStringLiteral("取消"), this);
    connect(okButton, &QPushButton::clicked, this, [this] { save(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(320, sizeHint().height());

    ui::applyInputStyle(this);
    // Enter moves on to the confirmation, and there sets the password.
    connect(m_password, &QLineEdit::returnPressed, this, [this] { ui::stepInto(m_confirm); });
    connect(m_confirm, &QLineEdit::returnPressed, this, [this] { save(); });
}

bool TfrmReaderWebPassword::save()
{
    // The empty check repeats the one in setWebPassword, so an empty entry is refused without
    // reaching the database.
    if (m_password->text().isEmpty()) {
        ui::warn(QStringLiteral("请输入网上密码！"), this);
        ui::focusInput(this, m_password->objectName());
        return false;
    }
    // The comparison is exact, so trailing spaces in one field make the entries differ.
    if (m_confirm->text() != m_password->text()) {
        ui::warn(QStringLiteral("两次输入的密码不一致！"), this);
        ui::focusInput(this, m_confirm->objectName());
        return false;
    }
    // When attempt yields false the dialog is not accepted and stays open with the typed text, so
    // the operator can try again.
    if (!ui::attempt(this, [&] { readers::setWebPassword(m_ctx.db(), m_ctx.op(), m_reader, m_password->text()); }))
        return false;
    ui::info(QStringLiteral("设置成功！"), this);
    accept();
    return true;
}

} // namespace tushu::ui
