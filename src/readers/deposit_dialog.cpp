#include "deposit_dialog.h"

#include "app_context.h"
#include "clock.h"
#include "deposits.h"
#include "messages.h"
#include "screen_style.h"
#include "reader_picker.h"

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

TfrmReaderCz::TfrmReaderCz(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("读者充扣押金"));

    auto readOnly = [this](const QString &name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        return edit;
    };
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("number"));
    ui::markRequired(m_number);
    m_name = readOnly(QStringLiteral("name"));
    m_type = readOnly(QStringLiteral("type"));
    m_balance = readOnly(QStringLiteral("balance"));
    m_balance->setAlignment(Qt::AlignRight);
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
    m_operator = readOnly(QStringLiteral("operator"));
    m_remark = new QPlainTextEdit(this);
    m_remark->setObjectName(QStringLiteral("remark"));
    m_remark->setTabChangesFocus(true);
    m_remark->setFixedHeight(60);

    auto *pickButton = ui::makeButton(QStringLiteral("…"), this);
    pickButton->setObjectName(QStringLiteral("pick"));
    pickButton->setToolTip(QStringLiteral("选择读者"));
    pickButton->setFixedWidth(32);
    auto *lookupButton = ui::makeButton(QStringLiteral("查询"), this);
    lookupButton->setObjectName(QStringLiteral("lookup"));
    connect(pickButton, &QPushButton::clicked, this, &TfrmReaderCz::pickReader);
    connect(lookupButton, &QPushButton::clicked, this, [this] { lookup(); });
    connect(m_number, &QLineEdit::returnPressed, this, [this] {
        if (lookup())
            m_amount->setFocus();
    });
    // A changed number is no longer the reader looked up.
    connect(m_number, &QLineEdit::textEdited, this, [this] {
        if (m_reader) {
            m_reader.reset();
            showReader();
        }
    });

    auto *group = new QGroupBox(QStringLiteral("读者信息"), this);
    auto *grid = new QGridLayout(group);
    int row = 0;
    auto addRow = [&](const QString &caption, QWidget *input) {
        grid->addWidget(new QLabel(caption, group), row, 0, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(input, row, 1);
        ++row;
    };
    auto *numberRow = new QWidget(group);
    auto *numberLayout = new QHBoxLayout(numberRow);
    numberLayout->setContentsMargins(0, 0, 0, 0);
    numberLayout->addWidget(m_number, 1);
    numberLayout->addWidget(pickButton);
    numberLayout->addWidget(lookupButton);
    addRow(QStringLiteral("读者编号："), numberRow);
    addRow(QStringLiteral("读者姓名："), m_name);
    addRow(QStringLiteral("读者类型："), m_type);
    addRow(QStringLiteral("读者押金："), m_balance);
    auto *amountRow = new QWidget(group);
    auto *amountLayout = new QHBoxLayout(amountRow);
    amountLayout->setContentsMargins(0, 0, 0, 0);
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
    resize(460, sizeHint().height());

    ui::applyInputStyle(this);
    ui::chainEnter(this, {m_amount, m_date});
    clearInputs();
}

void TfrmReaderCz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    m_operator->setText(m_ctx.op().name);
    m_date->setDate(Clock::today());
    if (m_reader)
        m_amount->setFocus();
    else
        m_number->setFocus();
}

void TfrmReaderCz::clearInputs()
{
    m_reader.reset();
    m_number->clear();
    m_amount->clear();
    m_remark->clear();
    m_charge->setChecked(true);
    m_operator->setText(m_ctx.op().name);
    showReader();
}

void TfrmReaderCz::showReader()
{
    m_name->setText(m_reader ? m_reader->name : QString());
    m_type->setText(m_reader ? m_reader->type : QString());
    m_balance->setText(m_reader ? m_reader->deposit.toString() : QStringLiteral("0"));
}

bool TfrmReaderCz::lookup(const QString &number)
{
    m_number->setText(number);
    return lookup();
}

bool TfrmReaderCz::lookup()
{
    std::optional<Reader> found;
    if (!ui::attempt(this, [&] { found = findReader(m_ctx.db(), m_number->text()); }))
        return false;
    m_reader = found;
    showReader();
    if (!found) {
        ui::warn(QStringLiteral("没有找到该读者，请重新输入读者编号！"), this);
        m_number->setFocus();
        m_number->selectAll();
        return false;
    }
    m_number->setText(found->number);
    return true;
}

void TfrmReaderCz::pickReader()
{
    if (const std::optional<QString> number = TfrmSelReader::pickReader(m_ctx, m_number))
        lookup(*number);
}

void TfrmReaderCz::presetDeduction(const QString &number, Money amount, const QString &remark)
{
    lookup(number);
    setDeduct(true);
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
    if (!m_reader || m_reader->number.trimmed().isEmpty() || m_reader->name.trimmed().isEmpty()
        || m_reader->type.trimmed().isEmpty()) {
        ui::warn(QStringLiteral("请先输入读者编号！"), this);
        m_number->setFocus();
        return false;
    }
    if (!ui::attempt(this, [&] { parseDepositAmount(m_amount->text()); }))
        return false;
    const bool deduct = m_deduct->isChecked();
    if (!ui::ask(QStringLiteral("提示"), deduct ? QStringLiteral("是否确定扣押金？") : QStringLiteral("是否确定充押金？"), this))
        return false;
    DepositRequest request;
    request.number = m_reader->number;
    request.amount = m_amount->text();
    request.kind = deduct ? DepositKind::Deduct : DepositKind::Charge;
    request.date = m_date->date();
    request.remark = m_remark->toPlainText();
    if (!ui::attempt(this, [&] { bookDeposit(m_ctx.db(), m_ctx.op(), request); })) {
        // The reader may have changed at another desk: show him as he is now.
        lookup();
        return false;
    }
    m_booked = true;
    ui::info(QStringLiteral("操作成功！"), this);
    clearInputs();
    accept();
    return true;
}

} // namespace tushu::ui
