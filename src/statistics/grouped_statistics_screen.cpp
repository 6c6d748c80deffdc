/*
 * Shared screen for the four grouped statistics. Each small subclass fixes a GroupedKind, which
 * selects a design from groupedDesign giving the caption, grouping fields, legend texts, report
 * title and value columns. Each grouping field becomes a radio button whose click calls runBy.
 * runBy queries grouped, draws the first two values as red and green bars, puts all values in the
 * grid and retitles the first column. showEvent hides the in-library and lent columns for books
 * under one-to-one lending. Print and export work on the current chart and grid.
 */
#include "grouped_statistics_screen.h"

#include "app_context.h"
#include "error.h"
#include "list_grid.h"
#include "messages.h"
#include "money.h"
#include "screen_style.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::query;
using namespace tushu::statistics;

GroupedStatisticsScreen::GroupedStatisticsScreen(AppContext &ctx, GroupedKind kind, QWidget *parent)
    : ScreenDialog(ctx, {Right::Statistics}, parent), m_ctx(ctx), m_kind(kind)
{
    const GroupedDesign &design = groupedDesign(kind);
    setWindowTitle(design.caption);
    resize(960, 660);

    auto *choices = new QGridLayout;
    auto *group = new QButtonGroup(this);
    // Buttons fill a four-column grid row by row: the sixth grouping (at = 5) lands in row 1,
    // column 1.
    int at = 0;
    for (const auto &[caption, field] : design.groupings) {
        auto *b = new QRadioButton(caption, this);
        b->setObjectName(field);
        group->addButton(b);
        // m_buttons maps each field to its button, so runBy can check the matching one when it is
        // called from code rather than by a click.
        m_buttons.insert(field, b);
        choices->addWidget(b, at / 4, at % 4);
        ++at;
        // The field is captured by value, so each button runs its own grouping.
        connect(b, &QRadioButton::clicked, this, [this, f = field] { runBy(f); });
    }

    m_chart = new StatisticsChart(this);
    m_chart->setObjectName(QStringLiteral("chart"));
    // The two legend labels name the red and green series that runBy fills from values 0 and 1.
    auto *red = new QLabel(design.redLabel, this);
    red->setStyleSheet(QStringLiteral("color: #e53935;"));
    auto *green = new QLabel(design.greenLabel, this);
    green->setStyleSheet(QStringLiteral("color: #43a047;"));
    auto *legend = new QHBoxLayout;
    legend->addWidget(red);
    legend->addSpacing(20);
    legend->addWidget(green);
    legend->addStretch(1);

    m_grid = new ListGrid(ctx.db(), this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setReportTitle(design.reportTitle);
    GridColumns columns;
    const bool readers = kind == GroupedKind::Readers;
    const bool twoValues = kind == GroupedKind::Items;
    // The label column's footer counts rows, which is the number of distinct values.
    columns << GridColumn(QStringLiteral("统计名"), QStringLiteral("统计名"), readers ? 250 : 350)
                   .withFooter(FooterKind::Count);
    for (const GroupedValue &v : design.values) {
        // 总价格 is always 120 wide. Otherwise Readers, 总数量 and every Items column get 100, and the
        // rest get 80; for example 借出数量 in the Books kind gets 80.
        const int width = v.column == QStringLiteral("总价格")               ? 120
            : (readers || v.column == QStringLiteral("总数量") || twoValues) ? 100
                                                                             : 80;
        columns << GridColumn(v.column, v.column, width, v.money ? ColumnFormat::Money : ColumnFormat::Integer)
                       .withFooter(FooterKind::Sum);
    }
    m_grid->setRowNumbers(false);
    m_grid->setColumns(columns);

    auto *chartBox = new QWidget(this);
    auto *chartLayout = new QVBoxLayout(chartBox);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(m_chart, 1);
    chartLayout->addLayout(legend);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(chartBox);
    split->addWidget(m_grid);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name, const QString &text, auto slot) {
        connect(addRowButton(buttons, QString::fromLatin1(name), text, this), &QPushButton::clicked, this, slot);
    };
    buttons->addStretch(1);
    button("print", QStringLiteral("报表打印(&P)"), [this] { printReport(); });
    button("export", QStringLiteral("导出Excel(&E)"), [this] { exportTable(); });
    button("close", QStringLiteral("关闭返回(&C)"), [this] { reject(); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
}

void GroupedStatisticsScreen::showEvent(QShowEvent *event)
{
    ScreenDialog::showEvent(event);
    // Only application-triggered shows re-read the setting, and only the Books kind is changed.
    if (event->spontaneous() || m_kind != GroupedKind::Books)
        return;
    // In one-to-one lending a book row is one copy: what is in and what is out shows
    // on the lending lists, not here.
    const bool counting = !m_ctx.settings().isOneToOne();
    // The setting is read on each show, so a screen kept for the run and shown again follows the
    // current setting.
    GridColumns columns = m_grid->columns();
    for (GridColumn &c : columns)
        if (c.field == QStringLiteral("馆内数量") || c.field == QStringLiteral("借出数量"))
            c.visible = counting;
    m_grid->applyColumns(columns);
}

bool GroupedStatisticsScreen::runBy(const QString &field)
{
    // Checks the button so a call from code shows the same state as a click. A field without a
    // button is skipped here, but the query still runs.
    if (QRadioButton *b = m_buttons.value(field))
        b->setChecked(true);
    // Cleared before querying: on failure the chart is empty, while the grid and m_field keep the
    // previous run's values.
    m_chart->clear();
    QList<GroupedRow> rows;
    try {
        rows = grouped(m_ctx.db(), m_kind, field);
    } catch (const Error &e) {
        warn(e.message(), this);
        return false;
    }
    // m_field changes only after the query succeeded.
    m_field = field;
    const GroupedDesign &design = groupedDesign(m_kind);
    QStringList fields {QStringLiteral("统计名")};
    for (const GroupedValue &v : design.values)
        fields << v.column;
    QStringList labels;
    QList<qreal> red;
    QList<qreal> green;
    QList<QVariantList> table;
    // Money values arrive in fen. The chart plots them in yuan, so 12345 becomes 123.45, while the
    // grid cell goes through Money::fromFen.
    auto chartValue
        = [&](int i, qint64 value) { return design.values.at(i).money ? qreal(value) / 100.0 : qreal(value); };
    for (const GroupedRow &r : rows) {
        labels << r.label();
        red << chartValue(0, r.values.value(0));
        green << chartValue(1, r.values.value(1));
        QVariantList cells {r.name};
        for (int i = 0; i < design.values.size(); ++i)
            cells << (design.values.at(i).money ? Money::fromFen(r.values.value(i)).toDb()
                                                : QVariant(r.values.value(i)));
        table << cells;
    }
    m_chart->showPairs(labels, red, green);
    m_grid->setRows(fields, table);
    GridColumns columns = m_grid->columns();
    if (!columns.isEmpty()) {
        // The label column is retitled with the chosen grouping field's name, so the grid's
        // heading says what the rows were grouped by.
        columns.first().title = field;
        m_grid->applyColumns(columns);
    }
    return true;
}

ChartReport GroupedStatisticsScreen::chartReport() const
{
    return ChartReport {groupedDesign(m_kind).reportTitle, {m_chart}, {}, m_grid};
}

void GroupedStatisticsScreen::printReport()
{
    previewChartReport(chartReport(), this);
}

void GroupedStatisticsScreen::exportTable()
{
    m_grid->exportData();
}

Tfrmbookfenlei::Tfrmbookfenlei(AppContext &ctx, QWidget *parent)
    : GroupedStatisticsScreen(ctx, GroupedKind::Books, parent)
{
}

TfrmQikanFenLei::TfrmQikanFenLei(AppContext &ctx, QWidget *parent)
    : GroupedStatisticsScreen(ctx, GroupedKind::Periodicals, parent)
{
}

TfrmReaderFenlei::TfrmReaderFenlei(AppContext &ctx, QWidget *parent)
    : GroupedStatisticsScreen(ctx, GroupedKind::Readers, parent)
{
}

TfrmYinXiangFenlei::TfrmYinXiangFenlei(AppContext &ctx, QWidget *parent)
    : GroupedStatisticsScreen(ctx, GroupedKind::Items, parent)
{
}

} // namespace tushu::ui
