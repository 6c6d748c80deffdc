#include "overdue_list.h"

#include "app_context.h"
#include "clock.h"
#include "grid_loading.h"
#include "list_grid.h"
#include "messages.h"
#include "overdue.h"
#include "screen_style.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::circulation;
using namespace tushu::query;

OverdueList::OverdueList(AppContext &ctx, const HoldingKind &kind, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemQuery}, parent), m_ctx(ctx), m_kind(kind), m_grid(new ListGrid(ctx.db(), this))
{
    setWindowTitle(kind.noun + QStringLiteral("未还超期查询"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1100, 640);
    m_grid->setObjectName(QStringLiteral("overdue"));
    m_grid->setSelection(ListGrid::Selection::Rows);
    m_grid->setReportTitle(QStringLiteral(" %1借阅超期报表").arg(kind.noun));

    GridColumns columns;
    for (const OverdueColumn &c : overdueColumns(kind)) {
        GridColumn column(c.column, c.title, c.column == kind.title ? 200 : 90,
            c.money      ? ColumnFormat::Money
                : c.date ? ColumnFormat::Date
                         : ColumnFormat::Text);
        column.withExpression(quoteIdentifier(c.table, c.column));
        if (c.column == QStringLiteral("读者编号"))
            column.withFooter(FooterKind::Text, QStringLiteral("合计"));
        else if (c.column == kind.number)
            column.withFooter(FooterKind::Count);
        else if (c.money)
            column.withFooter(FooterKind::Sum);
        columns << column;
    }
    m_grid->setColumns(columns);

    auto *buttons = new QHBoxLayout;
    const auto addButton = [&](const QString &text, const QString &name, auto slot) {
        QPushButton *b = ui::makeButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    addButton(QStringLiteral("报表打印"), QStringLiteral("print"), [this] { m_grid->printReport(); });
    addButton(QStringLiteral("导出数据"), QStringLiteral("export"), [this] { m_grid->exportData(); });
    buttons->addStretch(1);
    addButton(QStringLiteral("退出操作"), QStringLiteral("close"), [this] { close(); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_grid, 1);
}

void OverdueList::refresh()
{
    loadGrid(m_grid, overdueQuery(m_kind, Clock::today()), this);
}

void OverdueList::showEvent(QShowEvent *event)
{
    ScreenDialog::showEvent(event);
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
