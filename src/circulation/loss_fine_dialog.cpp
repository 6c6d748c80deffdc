/*
 * Dialog that records a loss fine at the desk. Enter in the number box, or the picker, runs
 * lookup. lookup fills the read-only name, gender and type boxes and lists the reader's open loans
 * in the book box. pickedLoan tells a listed loan from typed text, and the write-off box and
 * bookTitle both follow it. Both save and deductFromDeposit first pass readyToBook; only save
 * builds a LossFine and stores it. Each showing by the program, though not a restore by the window
 * system, empties the inputs.
 */
#include "loss_fine_dialog.h"

#include "app_context.h"
#include "circulation_hooks.h"
#include "clock.h"
#include "deposits.h"
#include "loans.h"
#include "loss_fines.h"
#include "messages.h"
#include "screen_style.h"

#include <QCheckBox>
#include <QComboBox>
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

// Read-only boxes also take no focus, so Tab goes from the number box straight past name, gender
// and type.
QLineEdit *readOnlyBox(const QString &name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

// The title of a picked loan's book, beside its 序号 (Qt::UserRole).
constexpr int kTitleRole = Qt::UserRole + 1;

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
    m_title = new QComboBox(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setEditable(true);
    // NoInsert keeps typed text out of the item list, so a typed title stays free text and never
    // becomes a pickable loan.
    m_title->setInsertPolicy(QComboBox::NoInsert);
    m_title->lineEdit()->setObjectName(QStringLiteral("titleText"));
    m_writeOff = new QCheckBox(QStringLiteral("注销丢失的书籍"), this);
    m_writeOff->setObjectName(QStringLiteral("writeOff"));
    m_writeOff->setEnabled(false);
    // Only a loan picked from the list can be written off; typing makes it free text.
    connect(m_title, &QComboBox::currentTextChanged, this, [this] {
        // The box's checked state follows only a change between picked and typed. Picking a loan
        // checks it, and typing over the pick unchecks and disables it. While the pick stays, the
        // user's own tick or untick is kept.
        const bool picked = pickedLoan() > 0;
        if (picked != m_writeOff->isEnabled())
            m_writeOff->setChecked(picked);
        m_writeOff->setEnabled(picked);
    });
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
    // With no reader picker hook installed, the button stays disabled; pickReader checks the hook
    // again anyway.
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
    grid->addWidget(m_writeOff, 3, 3);
    grid->addWidget(caption("备注信息"), 4, 0, 1, 4);
    grid->addWidget(m_note, 5, 0, 1, 4);

    auto *buttons = new QHBoxLayout;
    QPushButton *deduct = ui::makeButton(QStringLiteral("从押金里扣"), this);
    deduct->setObjectName(QStringLiteral("deduct"));
    m_ok = ui::makeButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    QPushButton *close = ui::makeButton(QStringLiteral("关闭ESC"), this);
    close->setObjectName(QStringLiteral("close"));
    // No button is auto-default, so Enter in a line edit runs that box's own handler (look-up, or
    // focus to 确定) instead of pressing a button.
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
        const QString typed = m_title->currentText();
        m_title->clear();
        m_title->setEditText(pickedLoan() > 0 ? QString() : typed);
    });
    // Enter in the amount box only moves focus to 确定; the user still has to press it to save.
    connect(m_amount, &QLineEdit::returnPressed, this, [this] { m_ok->setFocus(Qt::OtherFocusReason); });
    ui::applyInputStyle(this);
}

void TfrmAddFk::clearInputs()
{
    for (QLineEdit *box : {m_number, m_name, m_sex, m_type})
        box->clear();
    m_title->clear();
    m_title->setEditText(QString());
    // The amount starts as "0" rather than empty.
    m_amount->setText(QStringLiteral("0"));
    m_note->clear();
    m_date->setDate(Clock::today());
    // Focus goes back to the number box because a fine starts with finding its reader.
    m_number->setFocus(Qt::OtherFocusReason);
}

void TfrmAddFk::showEvent(QShowEvent *event)
{
    ScreenDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example a restore from minimized, and
    // keeps what was typed. Only a show by the program resets the inputs.
    if (!event->spontaneous())
        clearInputs();
}

bool TfrmAddFk::lookup()
{
    FineReader reader;
    // If the look-up throws, attempt gives false and the name, gender and type boxes keep their
    // previous contents.
    if (!ui::attempt(this, [&] { reader = lookupFineReader(m_ctx.db(), m_number->text()); }))
        return false;
    m_name->setText(reader.name);
    m_sex->setText(reader.sex);
    m_type->setText(reader.type);
    // The reader's open loans to pick the lost book from; what was typed stays.
    QList<OpenLoan> loans;
    // attempt's result is not checked here. If loading the loans fails, the list stays empty but
    // the reader still counts as looked up.
    ui::attempt(this, [&] { loans = openLoansOfReader(m_ctx.db(), reader.number); });
    const QString typed = m_title->currentText();
    m_title->clear();
    for (const OpenLoan &loan : std::as_const(loans)) {
        // The label shows 【number】title; the loan's 序号 goes in as the item's user data under
        // Qt::UserRole, and the plain title under kTitleRole.
        m_title->addItem(
            QStringLiteral("【%1】%2").arg(loan.book.number.trimmed(), loan.book.displayTitle()), loan.serial);
        m_title->setItemData(m_title->count() - 1, loan.book.displayTitle(), kTitleRole);
    }
    // Index -1 means a look-up alone never picks a loan; the typed text put back next stays free
    // text.
    m_title->setCurrentIndex(-1);
    m_title->setEditText(typed);
    ui::focusInput(this, QStringLiteral("amount"));
    return true;
}

void TfrmAddFk::pickReader()
{
    if (!circulationHooks().pickReader)
        return;
    // The hook receives the number box, and a returned number is trimmed and looked up as if Enter
    // had been pressed.
    const std::optional<QString> number = circulationHooks().pickReader(m_number);
    if (!number)
        return;
    m_number->setText(number->trimmed());
    lookup();
}

bool TfrmAddFk::readyToBook()
{
    // An empty name means no successful look-up since the number was last edited. A number that
    // was typed but never confirmed with Enter is refused here.
    if (m_number->text().trimmed().isEmpty() || m_name->text().isEmpty()) {
        ui::warn(QStringLiteral("请先输入读者编号！"), this);
        m_number->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The amount is parsed only to check it; save and deductFromDeposit hand on the text or parse
    // it again.
    return ui::attempt(this, [&] { parseFineAmount(m_amount->text()); });
}

bool TfrmAddFk::save()
{
    if (!readyToBook())
        return false;
    // A loan is only written off when the box is both enabled (a loan is picked) and ticked;
    // otherwise 0 means none.
    const qint64 loan = m_writeOff->isEnabled() && m_writeOff->isChecked() ? pickedLoan() : 0;
    // Raw texts are passed on; saveLossFine looks the reader up again and parses the amount
    // itself.
    const LossFine fine {m_number->text(), m_amount->text(), bookTitle(), m_date->date(), m_note->toPlainText(), loan,
        m_ctx.settings().isOneToOne()};
    if (!ui::attempt(this, [&] { saveLossFine(m_ctx.db(), m_ctx.op(), fine); }))
        return false;
    ui::warn(QStringLiteral("操作成功！"), this);
    // Accepting closes the dialog after a save; on any refusal it stays open with the inputs
    // intact.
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
    // Only the amount and a remark built from the book title go to the deposit screen; no fine row
    // is written here.
    circulationHooks().deductDeposit(
        this, m_number->text().trimmed(), parseFineAmount(m_amount->text()), readers::lossFineRemark(bookTitle()));
}

QLineEdit *TfrmAddFk::titleBox() const
{
    return m_title->lineEdit();
}

QString TfrmAddFk::bookTitle() const
{
    // For a picked loan this gives the stored plain title, not the 【number】title label shown in
    // the box.
    return pickedLoan() > 0 ? m_title->currentData(kTitleRole).toString() : titleBox()->text();
}

qint64 TfrmAddFk::pickedLoan() const
{
    const int i = m_title->currentIndex();
    // A pick counts only while the edit text still equals the item's label. If item 0 reads 【A1】X
    // with 序号 17, choosing it gives 17. Typing one more letter leaves the index at 0 but the text
    // differs, so this gives 0.
    return i >= 0 && m_title->currentText() == m_title->itemText(i) ? m_title->itemData(i).toLongLong() : 0;
}

} // namespace tushu::ui
