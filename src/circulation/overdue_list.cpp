/*
 * Builds the read-only overdue grid for one holding kind and fills it from overdueQuery with the
 * current day. The constructor turns each OverdueColumn into a grid column with its width, format
 * and footer, then adds the grid commands and lays the grid out. The list is read again each time
 * the application shows the window. TfrmShowCq binds the list to books and TfrmshowqkCq binds it
 * to periodicals.
 */
#include "overdue_list.h"

#include "app_context.h"
#include "clock.h"
#include "list_grid.h"
#include "overdue.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::circulation;
using namespace tushu::query;

OverdueList::OverdueList(AppContext &ctx, const HoldingKind &kind, QWidget *parent)
    : CirculationList(ctx, {Right::SystemQuery}, kind.noun + QStringLiteral("未还超期查询"), parent), m_kind(kind)
{
    m_grid->setObjectName(QStringLiteral("overdue"));
    m_grid->setReportTitle(QStringLiteral(" %1借阅超期报表").arg(kind.noun));

    GridColumns columns;
    for (const OverdueColumn &c : overdueColumns(kind)) {
        // The kind's title column is 200 wide and every other column is 90. When a column is
        // flagged as both money and date, the money format wins.
        GridColumn column(c.column, c.title, c.column == kind.title ? 200 : 90,
            c.money      ? ColumnFormat::Money
                : c.date ? ColumnFormat::Date
                         : ColumnFormat::Text);
        // The reader-number column shows the "合计" label, the item-number column counts the rows,
        // and each money column sums its amounts.
        if (c.column == QStringLiteral("读者编号"))
            column.withFooter(FooterKind::Text, QStringLiteral("合计"));
        else if (c.column == kind.number)
            column.withFooter(FooterKind::Count);
        else if (c.money)
            column.withFooter(FooterKind::Sum);
        columns << column;
    }
    m_grid->setColumns(columns);

    addGridCommands(false, true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
}

void OverdueList::refresh()
{
    // The day is read on every refresh, so a window left open overnight uses the new day the next
    // time it is shown.
    load(overdueQuery(m_kind, Clock::today()));
}

void OverdueList::showEvent(QShowEvent *event)
{
    CirculationList::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; only a show made by the application re-reads the list.
    if (!event->spontaneous())
        refresh();
}

TfrmShowCq::TfrmShowCq(AppContext &ctx, QWidget *parent) : OverdueList(ctx, bookKind(), parent)
{
}

TfrmshowqkCq::TfrmshowqkCq(AppContext &ctx, QWidget *parent) : OverdueList(ctx, periodicalKind(), parent)
{
}

} // namespace tushu::ui
