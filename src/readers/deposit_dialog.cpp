/*
 * Builds the 读者充扣押金 form: a reader lookup block, then amount with a charge or deduct choice, date,
 * read-only operator and remark, and books one deposit movement through bookDeposit. The lookup,
 * picker and reader accessors forward to ReaderLookupFields, which holds the current reader.
 * book() checks in order: a reader must be found, the amount text must parse, the operator must
 * confirm; only then is a DepositRequest filled from the inputs and booked. Success sets m_booked,
 * clears the inputs and accepts the dialog, so callers read booked() after exec().
 */
#include "deposit_dialog.h"

#include "app_context.h"
#include "clock.h"
#include "deposits.h"
#include "messages.h"
#include "reader_lookup_fields.h"
#include "screen_style.h"

#include <QShowEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::readers;

TfrmReaderCz::TfrmReaderCz(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::BasicOperations, Right::SystemAdministration}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("读者充扣押金"));

    m_lookup = new ReaderLookupFields(ctx, this, QStringLiteral("读者押金："), QStringLiteral("balance"));
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("amount"));
    m_amount->setAlignment(Qt::AlignRight);
    ui::markRequired(m_amount);
    m_charge = new QRadioButton(QStringLiteral("充押金"), this);
    m_charge->setObjectName(QStringLiteral("charge"));
    m_deduct = new QRadioButton(QStringLiteral("扣押金"), this);
    m_deduct->setObjectName(QStringLiteral("deduct"));
    m_charge->setChecked(true);
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("date"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_operator = new QLineEdit(this);
    m_operator->setObjectName(QStringLiteral("operator"));
    m_operator->setReadOnly(true);
    m_remark = new QPlainTextEdit(this);
    m_remark->setObjectName(QStringLiteral("remark"));
    m_remark->setTabChangesFocus(true);
    m_remark->setFixedHeight(60);

    // After a reader is found, focus moves to the amount so keyboard entry runs from number to
    // amount.
    connect(m_lookup, &ReaderLookupFields::readerEntered, this, [this] { m_amount->setFocus(); });

    auto *group = new QGroupBox(QStringLiteral("读者信息"), this);
    auto *grid = new QGridLayout(group);
    constexpr Qt::Alignment kCaptionAlignment = Qt::AlignRight | Qt::AlignTop;
    // addRows returns the next free row, so the amount, date, operator and remark rows continue
    // below the lookup rows with the same caption alignment.
    int row = m_lookup->addRows(grid, 0, kCaptionAlignment);
    auto addRow = [&](const QString &caption, QWidget *input) {
        grid->addWidget(new QLabel(caption, group), row, 0, kCaptionAlignment);
        grid->addWidget(input, row, 1);
        ++row;
    };
    auto *amountRow = new QWidget(group);
    auto *amountLayout = new QHBoxLayout(amountRow);
    amountLayout->setContentsMargins(0, 0, 0, 0);
    // Stretch factor 1 gives the amount field the spare width; the two radio buttons keep their
    // natural size to its right.
    amountLayout->addWidget(m_amount, 1);
    amountLayout->addWidget(m_charge);
    amountLayout->addWidget(m_deduct);
    addRow(QStringLiteral("充扣金额："), amountRow);
    addRow(QStringLiteral("充扣日期："), m_date);
    addRow(QStringLiteral("操 作 员："), m_operator);
    addRow(QStringLiteral("备    注："), m_remark);

    auto *okButton = ui::makeButton(QStringLiteral("确定(&E)"), this);
    okButton->setObjectName(QStringLiteral("ok"));
    auto *closeButton = ui::makeButton(QStringLiteral("关闭(&C)"), this);
    closeButton->setObjectName(QStringLiteral("close"));
    connect(okButton, &QPushButton::clicked, this, [this] { book(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // Width is set to 460; height follows the layout's size hint.
    resize(460, sizeHint().height());

    ui::applyInputStyle(this);
    ui::chainEnter(this, {m_amount, m_date});
    // Sets the charge option and the operator name before the first show.
    clearInputs();
}

void TfrmReaderCz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // only the dialog's own show refreshes operator and date, so restoring keeps the inputs.
    if (event->spontaneous())
        return;
    m_operator->setText(m_ctx.op().name);
    m_date->setDate(Clock::today());
    // A reader preset before exec, as presetDeduction does, puts focus straight in the amount.
    if (m_lookup->reader())
        m_amount->setFocus();
    else
        m_lookup->numberBox()->setFocus();
}

void TfrmReaderCz::clearInputs()
{
    m_lookup->clear();
    m_amount->clear();
    m_remark->clear();
    m_charge->setChecked(true);
    m_operator->setText(m_ctx.op().name);
}

bool TfrmReaderCz::lookup(const QString &number)
{
    return m_lookup->lookup(number);
}

bool TfrmReaderCz::lookup()
{
    return m_lookup->lookup();
}

void TfrmReaderCz::pickReader()
{
    m_lookup->pickReader();
}

const std::optional<Reader> &TfrmReaderCz::reader() const
{
    return m_lookup->reader();
}

void TfrmReaderCz::presetDeduction(const QString &number, Money amount, const QString &remark)
{
    lookup(number);
    setDeduct(true);
    // The amount is shown as its magnitude, since 扣押金 already carries the direction: -12.50 is
    // shown as 12.50.
    setAmountText((amount < Money() ? Money() - amount : amount).toString());
    setRemark(remark);
}

void TfrmReaderCz::setAmountText(const QString &text)
{
    m_amount->setText(text);
}

void TfrmReaderCz::setDeduct(bool deduct)
{
    (deduct ? m_deduct : m_charge)->setChecked(true);
}

void TfrmReaderCz::setRemark(const QString &remark)
{
    m_remark->setPlainText(remark);
}

bool TfrmReaderCz::book()
{
    if (!m_lookup->requireReader())
        return false;
    // The parsed value is dropped; this only rejects a bad amount before the question, and
    // bookDeposit receives the raw text.
    if (!ui::attempt(this, [&] { parseDepositAmount(m_amount->text()); }))
        return false;
    const bool deduct = m_deduct->isChecked();
    if (!ui::ask(QStringLiteral("提示"),
            deduct ? QStringLiteral("是否确定扣押金？") : QStringLiteral("是否确定充押金？"), this, true,
            ui::MessageKind::WarningQuestion))
        return false;
    DepositRequest request;
    // reader() holds a value here because requireReader passed.
    request.number = m_lookup->reader()->number;
    request.amount = m_amount->text();
    request.kind = deduct ? DepositKind::Deduct : DepositKind::Charge;
    request.date = m_date->date();
    request.remark = m_remark->toPlainText();
    if (!ui::attempt(this, [&] { bookDeposit(m_ctx.db(), m_ctx.op(), request); })) {
        // The reader may have changed at another desk: show him as he is now.
        lookup();
        return false;
    }
    // Stays true for the dialog's lifetime, even if later bookings fail.
    m_booked = true;
    ui::info(QStringLiteral("操作成功！"), this);
    // Cleared before accept, so a dialog shown again starts empty.
    clearInputs();
    accept();
    return true;
}

} // namespace tushu::ui
