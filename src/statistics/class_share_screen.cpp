/*
 * Screen for per-class book statistics: a choice between all books and a date range of entry, a
 * bar chart and a grid with footer totals. 开始统计 calls run, which gets rows from classShares using
 * the one-to-one setting and the title columns from the settings. It then fills the chart and the
 * grid from those same rows. Printing builds a ChartReport from the current chart and grid, so it
 * shows whatever the last successful run left; export takes the grid alone.
 */
#include "class_share_screen.h"

#include "app_context.h"
#include "error.h"
#include "list_grid.h"
#include "messages.h"
#include "money.h"
#include "screen_style.h"
#include "statistics.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::query;
using namespace tushu::statistics;

TfrmBookZL::TfrmBookZL(AppContext &ctx, QWidget *parent) : ScreenDialog(ctx, {Right::Statistics}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("书籍分类统计"));
    resize(960, 660);
    m_all = new QRadioButton(QStringLiteral("统计全部"), this);
    m_all->setObjectName(QStringLiteral("all"));
    m_all->setChecked(true);
    m_byRange = new QRadioButton(QStringLiteral("按入库时间段统计"), this);
    m_byRange->setObjectName(QStringLiteral("byRange"));
    // Both dates start on the same fixed day; they are read only while 按入库时间段统计 is checked.
    m_from = makeDateEdit(QStringLiteral("from"), this, QDate(2010, 11, 23));
    m_to = makeDateEdit(QStringLiteral("to"), this, QDate(2010, 11, 23));
    auto *options = new QHBoxLayout;
    options->addWidget(m_all);
    options->addSpacing(12);
    options->addWidget(m_byRange);
    options->addWidget(m_from);
    options->addWidget(new QLabel(QStringLiteral("到"), this));
    options->addWidget(m_to);
    options->addStretch(1);

    m_chart = new StatisticsChart(this);
    m_chart->setObjectName(QStringLiteral("chart"));

    m_grid = new ListGrid(ctx.db(), this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setReportTitle(QStringLiteral("书籍分类统计"));
    m_grid->setRowNumbers(false);
    // These field names are the same strings run passes to setRows. 比例 alone has no footer, while
    // the count, copy and money columns are summed.
    m_grid->setColumns({
        GridColumn(QStringLiteral("书籍类型"), QStringLiteral("书籍类型"), 350)
            .withFooter(FooterKind::Text, QStringLiteral("合计")),
        GridColumn(QStringLiteral("种类"), QStringLiteral("种类"), 60, ColumnFormat::Integer)
            .withFooter(FooterKind::Sum),
        GridColumn(QStringLiteral("总数量"), QStringLiteral("总数量"), 100, ColumnFormat::Integer)
            .withFooter(FooterKind::Sum),
        GridColumn(QStringLiteral("比例"), QStringLiteral("比例"), 70, ColumnFormat::Percent),
        GridColumn(QStringLiteral("总价格"), QStringLiteral("总价格"), 120, ColumnFormat::Money)
            .withFooter(FooterKind::Sum),
        GridColumn(QStringLiteral("在馆数量"), QStringLiteral("在馆数量"), 80, ColumnFormat::Integer)
            .withFooter(FooterKind::Sum),
        GridColumn(QStringLiteral("借出数量"), QStringLiteral("借出数量"), 80, ColumnFormat::Integer)
            .withFooter(FooterKind::Sum),
    });

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_chart);
    split->addWidget(m_grid);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    auto *buttons = new QHBoxLayout;
    // Makes a named button in the bottom bar and connects its click to the given slot.
    auto button = [&](const char *name, const QString &text, auto slot) {
        connect(addRowButton(buttons, QString::fromLatin1(name), text, this), &QPushButton::clicked, this, slot);
    };
    button("start", QStringLiteral("开始统计"), [this] { run(); });
    buttons->addStretch(1);
    button("print", QStringLiteral("报表打印(&P)"), [this] { previewChartReport(chartReport(), this); });
    button("export", QStringLiteral("导出Excel(&E)"), [this] { m_grid->exportData(); });
    button("close", QStringLiteral("关闭返回(&C)"), [this] { reject(); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
}

bool TfrmBookZL::run()
{
    // The chart is cleared before the query, so a failing query leaves the chart empty while the
    // grid keeps its previous rows.
    m_chart->clear();
    QList<ClassShareRow> rows;
    try {
        std::optional<DateRange> range;
        // With 统计全部 checked, range stays empty and classShares gets no date filter.
        if (m_byRange->isChecked())
            range = DateRange {m_from->date(), m_to->date()};
        rows = classShares(m_ctx.db(), m_ctx.settings().isOneToOne(), m_ctx.settings().titleColumns, range);
    } catch (const Error &e) {
        warn(e.message(), this);
        return false;
    }
    QStringList labels;
    QList<qreal> copies;
    QList<QVariantList> table;
    for (const ClassShareRow &r : rows) {
        labels << r.type;
        // Each bar is a class's total copies, the same number as its 总数量 cell.
        copies << qreal(r.total());
        // shareBasisPoints counts hundredths of a percent, so 1234 becomes "12.34" with two
        // decimals. The value goes in through toDb for the money column.
        table << QVariantList {r.type, r.kinds, r.total(), QString::number(r.shareBasisPoints / 100.0, 'f', 2),
            r.value.toDb(), r.onShelf, r.lent};
    }
    m_chart->showBars(QStringLiteral("书籍分类统计"), labels, copies);
    m_grid->setRows(
        {QStringLiteral("书籍类型"), QStringLiteral("种类"), QStringLiteral("总数量"), QStringLiteral("比例"),
            QStringLiteral("总价格"), QStringLiteral("在馆数量"), QStringLiteral("借出数量")},
        table);
    return true;
}

ChartReport TfrmBookZL::chartReport() const
{
    // Built from the live chart and grid, not from stored rows.
    return ChartReport {QStringLiteral("书籍分类统计"), {m_chart}, {}, m_grid};
}

} // namespace tushu::ui
