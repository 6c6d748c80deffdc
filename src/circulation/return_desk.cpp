/*
 * Runs the return desk. A reader is looked up with the return rules, and open loans are listed
 * with the rent and fine computed for today. These amounts are stored per row in fen, and the
 * footer totals the ticked rows. The returnMode setting chooses the workflow. In mode 1, a lookup
 * lists all of the reader's loans ticked, and scanning an item finds its holder and looks that
 * holder up. In mode 0, a reader must be looked up first, and each scan adds only that reader's
 * loan of the item. returnBooks hands the ticked serials to returnLoans and clears the screen.
 * Tfrmbookreturn binds the desk to books.
 */
#include "return_desk.h"

#include "app_context.h"
#include "clock.h"
#include "dates.h"
#include "desk_chooser.h"
#include "desk_reader_panel.h"
#include "reader_names.h"
#include "messages.h"
#include "screen_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::circulation;

namespace {

// A row's rent and fine in fen, stored as integers so that summing them has no rounding error.
// totalDue and updateTotals read them back.
constexpr int kRentRole = Qt::UserRole + 1;
constexpr int kFineRole = Qt::UserRole + 2;

// Each amount label starts at "0" until updateTotals sets it.
QLabel *amountLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("0"), parent);
    label->setObjectName(name);
    label->setMinimumWidth(60);
    label->setStyleSheet(QStringLiteral("QLabel { color: #B00000; font-weight: bold; }"));
    return label;
}

} // namespace

Tfrmbookreturn::Tfrmbookreturn(AppContext &ctx, QWidget *parent) : ReturnDesk(ctx, bookKind(), parent)
{
}

ReturnDesk::ReturnDesk(AppContext &ctx, const HoldingKind &kind, QWidget *parent)
    : CirculationDesk(ctx, kind.noun + QStringLiteral("归还"), parent), m_kind(kind)
{
    m_book = new QLineEdit(this);
    m_book->setObjectName(QStringLiteral("book"));
    m_book->setMinimumWidth(120);
    connect(m_book, &QLineEdit::returnPressed, this, [this] { scanBook(); });

    using Field = DeskReaderPanel::Field;
    DeskReaderPanel *panel = makeReaderPanel(4);
    // When the kind gives no caption for the return box, the caption is built from listNoun with
    // the F3 hint.
    panel->addBox(
        kind.returnBoxCaption.isEmpty() ? kind.listNoun + QStringLiteral("编号【F3】") : kind.returnBoxCaption, m_book,
        2);
    for (Field field : {Field::Name, Field::Type, Field::Sex, Field::Count})
        panel->addField(field);
    panel->setStretches({2, 2, 1, 1});

    m_list = makeBookList(QStringLiteral("loans"),
        {kind.listNoun + QStringLiteral("编号"), kind.listNoun + QStringLiteral("名称"),
            kind.listNoun + QStringLiteral("类型"), kind.listNoun + QStringLiteral("价格"), QStringLiteral("出版社"),
            QStringLiteral("借阅日期"), QStringLiteral("应还日期"), QStringLiteral("借出天数"),
            QStringLiteral("租金金额"), QStringLiteral("超期天数"), QStringLiteral("罚款金额"), QStringLiteral("ID")},
        {122, 190, 96, 66, 130, 84, 84, 62, 62, 62, 62, 1});
    // The ID column holds the item id as text and stays hidden.
    m_list->setColumnHidden(IdColumn, true);
    // A kind lent free (items) lists no rent and no fine, and has no amounts to take.
    m_list->setColumnHidden(RentColumn, !kind.charged());
    m_list->setColumnHidden(FineColumn, !kind.charged());
    // Without the rent and fine columns, the list needs less width.
    m_list->setMinimumSize(kind.charged() ? 1030 : 900, 260);
    // Every item change, including ticking or unticking a row, recomputes the totals. addLoan
    // blocks these signals while it fills a row.
    connect(m_list, &QTreeWidget::itemChanged, this, [this] { updateTotals(); });

    auto *buttons = new QHBoxLayout;
    addCommandButton(buttons, QStringLiteral("选中全部"), QStringLiteral("tickAll"), [this] { tickAll(true); });
    addCommandButton(buttons, QStringLiteral("取消选中"), QStringLiteral("untickAll"), [this] { tickAll(false); });
    buttons->addStretch(1);
    addCommandButton(buttons, QStringLiteral("归还【F5】"), QStringLiteral("return"), [this] { returnBooks(); });
    addCommandButton(buttons, QStringLiteral("清空【F7】"), QStringLiteral("clear"), [this] { clearScreen(); });
    addCommandButton(buttons, QStringLiteral("关闭ESC"), QStringLiteral("close"), [this] { close(); });

    // The amounts due sit in the footer, with the deduction from the deposit.
    auto *money = new QWidget(this);
    auto *m = new QHBoxLayout(money);
    m->setContentsMargins(0, 0, 0, 0);
    // The labels carry object names so they can be found by name.
    m_fineTotal = amountLabel(QStringLiteral("fineTotal"), money);
    m_rentTotal = amountLabel(QStringLiteral("rentTotal"), money);
    m_total = amountLabel(QStringLiteral("total"), money);
    m->addWidget(new QLabel(QStringLiteral("应收罚款："), money));
    m->addWidget(m_fineTotal);
    m->addWidget(new QLabel(QStringLiteral("应收租金："), money));
    m->addWidget(m_rentTotal);
    m->addWidget(new QLabel(QStringLiteral("合计："), money));
    m->addWidget(m_total);
    QPushButton *deduct
        = makeDeskButton(QStringLiteral("从押金里扣"), QStringLiteral("deduct"), [this] { deductFromDeposit(); });
    m->addSpacing(12);
    m->addWidget(deduct);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    // For a kind that is not charged, the amount strip is hidden and not given to the footer.
    money->setVisible(kind.charged());
    layout->addWidget(makeFooter(kind.charged() ? money : nullptr));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // F3 moves the focus to the item-number box.
    bindKey(QKeySequence(Qt::Key_F3), [this] { focusBox(m_book); });
    bindKey(QKeySequence(Qt::Key_F5), [this] { returnBooks(); });
    bindKey(QKeySequence(Qt::Key_F7), [this] { clearScreen(); });
    ui::applyInputStyle(this);
}

int ReturnDesk::returnMode() const
{
    // Any setting other than 0 is treated as mode 1.
    return m_ctx.settings().returnMode == 0 ? 0 : 1;
}

void ReturnDesk::showEvent(QShowEvent *event)
{
    CirculationDesk::showEvent(event);
    // A desk shown again by the application starts empty.
    if (!event->spontaneous())
        clearScreen();
}

// The serials are in row order, so an index into this list is also a row index, which scanBook
// relies on.
QList<qint64> ReturnDesk::listedLoans() const
{
    QList<qint64> out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        out << m_list->topLevelItem(i)->data(0, kSerialRole).toLongLong();
    return out;
}

QList<qint64> ReturnDesk::tickedLoans() const
{
    return CirculationDesk::tickedLoans(m_list);
}

// Only ticked rows count. This gives the same value as the 合计 label, but as Money, for the deposit
// deduction.
Money ReturnDesk::totalDue() const
{
    Money sum;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            sum += Money::fromFen(item->data(0, kRentRole).toLongLong() + item->data(0, kFineRole).toLongLong());
    }
    return sum;
}

void ReturnDesk::updateTotals()
{
    // For example, two ticked rows with rent 150 and 0 fen and fine 0 and 200 fen give rent 150,
    // fine 200 and a total of 350 fen.
    Money fine, rent;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        rent += Money::fromFen(item->data(0, kRentRole).toLongLong());
        fine += Money::fromFen(item->data(0, kFineRole).toLongLong());
    }
    m_fineTotal->setText(fine.toString());
    m_rentTotal->setText(rent.toString());
    m_total->setText((fine + rent).toString());
}

void ReturnDesk::clearReaderPanel()
{
    forgetReader();
    m_list->clear();
    // Recomputing after the clear resets all three labels to zero.
    updateTotals();
}

void ReturnDesk::readerEdited()
{
    // After a lookup, editing the reader number drops the reader and the list, so nothing is
    // returned for a number other than the one in the box.
    if (m_reader || m_list->topLevelItemCount() > 0)
        clearReaderPanel();
}

void ReturnDesk::clearScreen()
{
    clearReaderPanel();
    m_readerBox->clear();
    m_book->clear();
    refreshFooter();
    m_readerBox->setFocus(Qt::OtherFocusReason);
}

void ReturnDesk::addLoan(const OpenLoan &loan, bool ticked)
{
    // The amounts use the current reader's daily rates, so a row can only be added after a reader
    // is shown.
    const ReturnAmounts a
        = computeReturn(loan.lent, loan.due, Clock::today(), m_reader->dailyRent, m_reader->dailyFine);
    // Filling the row would fire itemChanged on every call. Callers instead run updateTotals once
    // after adding their rows.
    const QSignalBlocker quiet(m_list);
    auto *item = new QTreeWidgetItem(m_list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    item->setData(0, kSerialRole, loan.serial);
    item->setData(0, kRentRole, a.rent.fen());
    item->setData(0, kFineRole, a.fine.fen());
    item->setText(NumberColumn, loan.book.number);
    item->setText(TitleColumn, loan.book.displayTitle());
    item->setText(ClassColumn, loan.book.className);
    item->setText(PriceColumn, deskPrice(loan.book.price));
    item->setText(PublisherColumn, loan.book.publisher);
    item->setText(LentColumn, formatDate(loan.lent));
    item->setText(DueColumn, formatDate(loan.due));
    item->setText(DaysColumn, QString::number(a.days));
    item->setText(RentColumn, a.rent.toString());
    item->setText(OverdueColumn, a.overdueText());
    item->setText(FineColumn, a.fine.toString());
    item->setText(IdColumn, QString::number(loan.book.id));
    for (int c : {PriceColumn, DaysColumn, RentColumn, OverdueColumn, FineColumn})
        item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    // Only a loan with overdue days shows its overdue days and fine in red.
    if (a.overdueDays)
        for (int c : {OverdueColumn, FineColumn})
            item->setForeground(c, QColor(0xB0, 0, 0));
}

// Selects and scrolls to the row with this serial. If no row has it, nothing happens.
void ReturnDesk::showLoanRow(qint64 serial)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->data(0, kSerialRole).toLongLong() == serial) {
            m_list->setCurrentItem(item);
            m_list->scrollToItem(item);
            return;
        }
    }
}

bool ReturnDesk::lookupReader()
{
    DeskReader found;
    // If the lookup throws, the panel is cleared and nothing is listed.
    if (!attempt([&] {
            found = circulation::lookupReader(
                m_ctx.db(), m_readerBox->text(), ReaderCheck::Return, Clock::today(), m_kind);
        })) {
        clearReaderPanel();
        return false;
    }
    // A lookup starts the list afresh.
    clearReaderPanel();
    showFoundReader(found);
    // A reader with no open loans of the kind is still shown, but the focus goes back to the
    // reader box.
    if (found.openLoans == 0) {
        ui::info(m_kind.neverBorrowed, this);
        focusBox(m_readerBox);
        return true;
    }
    // In mode 0 the list stays empty until items are scanned.
    if (returnMode() == 1) {
        QList<OpenLoan> loans;
        // If the loans cannot be read, the reader stays shown with an empty list.
        if (!attempt([&] { loans = openLoansOfReader(m_ctx.db(), found.number, m_kind); }))
            return false;
        for (const OpenLoan &loan : loans)
            addLoan(loan, true);
        updateTotals();
    }
    focusBox(m_book);
    return true;
}

std::optional<OpenLoan> ReturnDesk::chooseHolder(const QList<OpenLoan> &loans)
{
    std::optional<int> index;
    // When the chooseHolder hook is set, it takes the place of the selection dialog.
    if (hooks().chooseHolder) {
        index = hooks().chooseHolder(m_book, loans);
    } else {
        QList<QStringList> rows;
        for (const OpenLoan &l : loans) {
            QString name;
            // If a name cannot be read, its cell is left blank and the rest of the chooser still
            // works.
            try {
                name = readerNameOf(m_ctx.db(), l.reader);
            } catch (const Error &) {
            }
            rows << QStringList {l.reader, name, l.book.displayTitle(), formatDate(l.lent), formatDate(l.due)};
        }
        index = chooseRow(m_book, QStringLiteral("选择读者"),
            {QStringLiteral("读者编号"), QStringLiteral("读者姓名"), m_kind.title, QStringLiteral("借阅日期"),
                QStringLiteral("应还日期")},
            rows);
    }
    // A cancelled choice, or an index outside the list, selects nothing.
    if (!index || *index < 0 || *index >= loans.size())
        return std::nullopt;
    return loans.at(*index);
}

bool ReturnDesk::scanBook()
{
    const QString number = m_book->text().trimmed();
    if (returnMode() == 1) {
        QList<DeskBook> books;
        QList<OpenLoan> loans;
        if (!attempt([&] {
                // Both reads share one attempt, so if either fails nothing is shown.
                books = findBooks(m_ctx.db(), BookSearch::Number, number, m_kind);
                loans = openLoansOfBook(m_ctx.db(), number, m_kind);
            }))
            return false;
        // A periodical number that matches no periodical is "not lent" as well.
        if (books.isEmpty() && m_kind.isBook()) {
            ui::warn(m_kind.notFoundNumber, this);
            focusBox(m_book);
            return false;
        }
        if (loans.isEmpty()) {
            ui::warn(m_kind.notLent, this);
            focusBox(m_book);
            return false;
        }
        // One-to-many mode: copies of one title may be out with several readers.
        QList<OpenLoan> holders;
        // Only the first loan of each reader is kept. For example, loans held by A, A and B give
        // the holders A and B, so the chooser shows two rows.
        for (const OpenLoan &l : loans) {
            if (std::none_of(holders.cbegin(), holders.cend(), [&](const OpenLoan &h) { return h.reader == l.reader; }))
                holders << l;
        }
        // With a single holder, the chooser is skipped.
        const std::optional<OpenLoan> loan
            = holders.size() == 1 ? std::optional<OpenLoan>(holders.first()) : chooseHolder(holders);
        if (!loan) {
            focusBox(m_book);
            return false;
        }
        // The holder's number goes into the reader box and lookupReader is reused, which rebuilds
        // the list with all of that reader's loans ticked.
        m_readerBox->setText(loan->reader);
        const bool found = lookupReader();
        if (found) {
            // The reader's loans are all listed; the one scanned is the row in view.
            showLoanRow(loan->serial);
            focusBox(m_book);
        }
        return found;
    }

    // Mode 0 needs a reader to be looked up before any scan.
    if (!requireReader())
        return false;
    QList<OpenLoan> loans;
    if (!attempt([&] { loans = openLoansOfBook(m_ctx.db(), number, m_kind); }))
        return false;
    const QList<qint64> listed = listedLoans();
    bool added = false;
    // Loans of the item held by other readers are skipped. If none belongs to this reader, the
    // result is false and no message is shown.
    for (const OpenLoan &loan : loans) {
        if (loan.reader != m_reader->number)
            continue;
        // A book scanned twice is listed once; scanning it again ticks it again.
        const int at = int(listed.indexOf(loan.serial));
        // Changing the tick here is not signal-blocked, so itemChanged fires. updateTotals
        // afterwards also covers rows that addLoan added without signals.
        if (at >= 0)
            m_list->topLevelItem(at)->setCheckState(0, Qt::Checked);
        else
            addLoan(loan, true);
        showLoanRow(loan.serial);
        added = true;
    }
    updateTotals();
    focusBox(m_book);
    return added;
}

void ReturnDesk::tickAll(bool ticked)
{
    tickAllLoans(m_list, ticked);
    updateTotals();
}

bool ReturnDesk::returnBooks()
{
    // A number typed but not looked up yet is listed first, so the amounts are seen before anything is returned.
    const std::optional<QList<qint64>> serials
        = tickedLoansToAct(m_list, {m_kind.noReaderToReturn, m_kind.noLoansToReturn, m_kind.noneTickedToReturn});
    if (!serials)
        return false;
    const QString number = m_reader->number;
    // The one-to-one setting and today's date are passed to returnLoans together with the ticked
    // serials.
    if (!attempt([&] {
            returnLoans(
                m_ctx.db(), m_ctx.op(), number, *serials, m_ctx.settings().isOneToOne(), Clock::today(), m_kind);
        }))
        return false;
    ui::info(m_kind.returned, this);
    clearScreen();
    return true;
}

void ReturnDesk::deductFromDeposit()
{
    // Nothing can be deducted without a reader and a listed loan.
    if (!m_reader || m_list->topLevelItemCount() == 0)
        return;
    const Money amount = totalDue();
    // A zero total of the ticked rows deducts nothing.
    if (amount.isZero())
        return;
    // The deduction is done only by the deductDeposit hook. Without the hook the desk just warns.
    if (!hooks().deductDeposit) {
        ui::warn(QStringLiteral("没有可用的充扣押金窗口！"), this);
        return;
    }
    // The desk passes the reader, the total of the ticked rows and the kind's note, and changes
    // nothing on its own screen.
    hooks().deductDeposit(this, m_reader->number, amount, m_kind.depositNote);
}

} // namespace tushu::ui
