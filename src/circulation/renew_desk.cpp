/*
 * Runs the renewal desk. Enter in the reader box calls lookupReader, which checks the reader with
 * the lending rules and lists that reader's open loans of the kind, unticked. renew sends the
 * serials of the ticked rows to renewLoans and clears the screen when it succeeds. The reader
 * shown (m_reader) and m_list must describe the same reader, so any edit of the reader box drops
 * both together. Tfrmbookxulend binds the desk to books.
 */
#include "renew_desk.h"

#include "app_context.h"
#include "clock.h"
#include "dates.h"
#include "desk_reader_panel.h"
#include "messages.h"
#include "screen_style.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::circulation;

Tfrmbookxulend::Tfrmbookxulend(AppContext &ctx, QWidget *parent) : RenewDesk(ctx, bookKind(), parent)
{
}

RenewDesk::RenewDesk(AppContext &ctx, const HoldingKind &kind, QWidget *parent)
    : CirculationDesk(ctx, kind.noun + QStringLiteral("续借"), parent), m_kind(kind)
{
    using Field = DeskReaderPanel::Field;
    DeskReaderPanel *panel = makeReaderPanel(3);
    for (Field field : {Field::Name, Field::Sex, Field::Type, Field::Limit, Field::Days, Field::Open})
        panel->addField(field);

    // The widths follow the header order. The ID column is only 1 wide and is hidden at the next
    // step.
    m_list = makeBookList(QStringLiteral("loans"),
        {kind.noun + QStringLiteral("编号"), kind.noun + QStringLiteral("名称"), kind.noun + QStringLiteral("类型"),
            kind.noun + QStringLiteral("价格"), QStringLiteral("出版社"), QStringLiteral("应还日期"),
            QStringLiteral("ID"), QStringLiteral("借阅日期")},
        {122, 230, 100, 70, 150, 90, 1, 90});
    // The ID column holds the item id as text and is not meant for display.
    m_list->setColumnHidden(IdColumn, true);
    m_list->setMinimumSize(860, 240);

    auto *buttons = new QHBoxLayout;
    addCommandButton(buttons, QStringLiteral("选中全部"), QStringLiteral("tickAll"), [this] { tickAll(true); });
    addCommandButton(buttons, QStringLiteral("取消选中"), QStringLiteral("untickAll"), [this] { tickAll(false); });
    buttons->addStretch(1);
    addCommandButton(buttons, QStringLiteral("续借【F5】"), QStringLiteral("renew"), [this] { renew(); });
    addCommandButton(buttons, QStringLiteral("清空【F7】"), QStringLiteral("clear"), [this] { clearScreen(); });
    addCommandButton(buttons, QStringLiteral("关闭ESC"), QStringLiteral("close"), [this] { close(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    layout->addWidget(makeFooter());
    // The window takes the size its contents ask for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    bindKey(QKeySequence(Qt::Key_F5), [this] { renew(); });
    bindKey(QKeySequence(Qt::Key_F7), [this] { clearScreen(); });
    ui::applyInputStyle(this);
}

void RenewDesk::showEvent(QShowEvent *event)
{
    CirculationDesk::showEvent(event);
    // A desk shown again by the application starts empty, with no reader and no loans left from
    // its last use.
    if (!event->spontaneous())
        clearScreen();
}

QList<qint64> RenewDesk::tickedLoans() const
{
    return CirculationDesk::tickedLoans(m_list);
}

void RenewDesk::clearReaderPanel()
{
    forgetReader();
    m_list->clear();
}

void RenewDesk::readerEdited()
{
    // After a lookup, any edit of the reader number clears the reader and the list, so loans are
    // never renewed for a number other than the one in the box.
    if (m_reader || m_list->topLevelItemCount() > 0)
        clearReaderPanel();
}

void RenewDesk::clearScreen()
{
    clearReaderPanel();
    m_readerBox->clear();
    refreshFooter();
    m_readerBox->setFocus(Qt::OtherFocusReason);
}

bool RenewDesk::lookupReader()
{
    DeskReader found;
    QList<OpenLoan> loans;
    // Both reads run inside one attempt. If either one throws, ok is false and no reader or loan
    // is shown.
    const bool ok = attempt([&] {
        found = circulation::lookupReader(m_ctx.db(), m_readerBox->text(), ReaderCheck::Lend, Clock::today(), m_kind);
        loans = openLoansOfReader(m_ctx.db(), found.number, m_kind);
    });
    // The panel is cleared whether or not the lookup succeeded, so a failed lookup leaves no stale
    // reader on screen.
    clearReaderPanel();
    if (!ok)
        return false;
    showFoundReader(found);
    for (const OpenLoan &loan : loans) {
        // Each row starts unticked. Its loan serial is stored under kSerialRole, which is where
        // tickedLoans reads it from.
        auto *item = new QTreeWidgetItem(m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, kSerialRole, loan.serial);
        item->setText(NumberColumn, loan.book.number);
        item->setText(TitleColumn, loan.book.displayTitle());
        item->setText(ClassColumn, loan.book.className);
        item->setText(PriceColumn, deskPrice(loan.book.price));
        item->setTextAlignment(PriceColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(PublisherColumn, loan.book.publisher);
        item->setText(DueColumn, formatDate(loan.due));
        item->setText(IdColumn, QString::number(loan.book.id));
        item->setText(LentColumn, formatDate(loan.lent));
        // Only a valid due date earlier than today is shown in red. A loan with no due date is
        // never marked.
        if (loan.due.isValid() && loan.due < Clock::today())
            item->setForeground(DueColumn, QColor(0xB0, 0, 0));
    }
    return true;
}

void RenewDesk::tickAll(bool ticked)
{
    tickAllLoans(m_list, ticked);
}

bool RenewDesk::renew()
{
    // The three messages cover, in order, no reader looked up, an empty list and no row ticked. A
    // nullopt result stops the renewal.
    const std::optional<QList<qint64>> serials = tickedLoansToAct(
        m_list, {QStringLiteral("请先输入读者编号！"), m_kind.noLoansToRenew, m_kind.noneTickedToRenew});
    if (!serials)
        return false;
    // This relies on tickedLoansToAct rejecting the case where no reader is looked up, which is
    // the first message passed to it.
    const QString number = m_reader->number;
    if (!attempt([&] { renewLoans(m_ctx.db(), m_ctx.op(), number, *serials, Clock::today(), m_kind); }))
        return false;
    ui::info(m_kind.renewed, this);
    // After a successful renewal the screen is cleared, so the old due dates are not left on view.
    clearScreen();
    return true;
}

} // namespace tushu::ui
