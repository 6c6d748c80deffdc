#include "loss_fine_dialog.h"

#include "app_context.h"
#include "circulation_hooks.h"
#include "clock.h"
#include "deposits.h"
#include "loss_fines.h"
#include "messages.h"
#include "screen_style.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::circulation;

namespace {

QLineEdit *readOnlyBox(const QString &name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

} // namespace

TfrmAddFk::TfrmAddFk(AppContext &ctx, QWidget *parent) : ScreenDialog(ctx, {Right::BasicOperations}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("丢失罚款"));
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("reader"));
    m_name = readOnlyBox(QStringLiteral("name"), this);
    m_sex = readOnlyBox(QStringLiteral("sex"), this);
    m_type = readOnlyBox(QStringLiteral("type"), this);
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("amount"));
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("date"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setMaximumHeight(80);
    ui::markRequired(m_number);
    ui::markRequired(m_amount);

    QPushButton *picker = ui::makeButton(QStringLiteral("..."), this);
    picker->setObjectName(QStringLiteral("pickReader"));
    picker->setFocusPolicy(Qt::NoFocus);
    picker->setEnabled(bool(circulationHooks().pickReader));
    connect(picker, &QPushButton::clicked, this, [this] { pickReader(); });

    auto *grid = new QGridLayout;
    auto caption = [this](const char *text) { return new QLabel(QString::fromUtf8(text), this); };
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(m_number, 1);
    numberRow->addWidget(picker);
    grid->addWidget(caption("读者编号："), 0, 0);
    grid->addLayout(numberRow, 0, 1);
    grid->addWidget(caption("读者姓名："), 0, 2);
    grid->addWidget(m_name, 0, 3);
    grid->addWidget(caption("读者性别："), 1, 0);
    grid->addWidget(m_sex, 1, 1);
    grid->addWidget(caption("读者类型："), 1, 2);
    grid->addWidget(m_type, 1, 3);
    grid->addWidget(caption("罚款金额："), 2, 0);
    grid->addWidget(m_amount, 2, 1);
    grid->addWidget(caption("书籍名称："), 2, 2);
    grid->addWidget(m_title, 2, 3);
    grid->addWidget(caption("罚款日期："), 3, 0);
    grid->addWidget(m_date, 3, 1);
    grid->addWidget(caption("备注信息"), 4, 0, 1, 4);
    grid->addWidget(m_note, 5, 0, 1, 4);

    auto *buttons = new QHBoxLayout;
    QPushButton *deduct = ui::makeButton(QStringLiteral("从押金里扣"), this);
    deduct->setObjectName(QStringLiteral("deduct"));
    m_ok = ui::makeButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    QPushButton *close = ui::makeButton(QStringLiteral("关闭ESC"), this);
    close->setObjectName(QStringLiteral("close"));
    for (QPushButton *b : {deduct, m_ok, close})
        b->setAutoDefault(false);
    connect(deduct, &QPushButton::clicked, this, [this] { deductFromDeposit(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { save(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(deduct);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(m_number, &QLineEdit::returnPressed, this, [this] { lookup(); });
    // The fine belongs to the reader looked up: a changed number is not his any more.
    connect(m_number, &QLineEdit::textEdited, this, [this] {
        m_name->clear();
        m_sex->clear();
        m_type->clear();
    });
    connect(m_amount, &QLineEdit::returnPressed, this, [this] { m_ok->setFocus(Qt::OtherFocusReason); });
    ui::applyInputStyle(this);
}

void TfrmAddFk::clearInputs()
{
    for (QLineEdit *box : {m_number, m_name, m_sex, m_type, m_title})
        box->clear();
    m_amount->setText(QStringLiteral("0"));
    m_note->clear();
    m_date->setDate(Clock::today());
    m_number->setFocus(Qt::OtherFocusReason);
}

void TfrmAddFk::showEvent(QShowEvent *event)
{
    ScreenDialog::showEvent(event);
    if (!event->spontaneous())
        clearInputs();
}

bool TfrmAddFk::lookup()
{
    FineReader reader;
    if (!ui::attempt(this, [&] { reader = lookupFineReader(m_ctx.db(), m_number->text()); }))
        return false;
    m_name->setText(reader.name);
    m_sex->setText(reader.sex);
    m_type->setText(reader.type);
    ui::focusInput(this, QStringLiteral("amount"));
    return true;
}

void TfrmAddFk::pickReader()
{
    if (!circulationHooks().pickReader)
        return;
    const std::optional<QString> number = circulationHooks().pickReader(m_number);
    if (!number)
        return;
    m_number->setText(number->trimmed());
    lookup();
}

bool TfrmAddFk::readyToBook()
{
    if (m_number->text().trimmed().isEmpty() || m_name->text().isEmpty()) {
        ui::warn(QStringLiteral("请先输入读者编号！"), this);
        m_number->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return ui::attempt(this, [&] { parseFineAmount(m_amount->text()); });
}

bool TfrmAddFk::save()
{
    if (!readyToBook())
        return false;
    const LossFine fine {m_number->text(), m_amount->text(), m_title->text(), m_date->date(), m_note->toPlainText()};
    if (!ui::attempt(this, [&] { saveLossFine(m_ctx.db(), m_ctx.op(), fine); }))
        return false;
    ui::warn(QStringLiteral("操作成功！"), this);
    accept();
    return true;
}

void TfrmAddFk::deductFromDeposit()
{
    if (!readyToBook())
        return;
    if (!circulationHooks().deductDeposit) {
        ui::warn(QStringLiteral("没有可用的充扣押金窗口！"), this);
        return;
    }
    circulationHooks().deductDeposit(
        this, m_number->text().trimmed(), parseFineAmount(m_amount->text()), readers::lossFineRemark(m_title->text()));
}

} // namespace tushu::ui
