/*
 * Shared screen for the five borrowing rankings. Each subclass fixes a RankingKind, which picks a
 * design from rankingDesign and a column layout from columnLooks. The constructor lays out the
 * time-range choice, the top-N count, buttons, chart and grid. showEvent resets both dates to
 * today on each non-spontaneous show. run parses the count, builds a date range if one is chosen,
 * queries ranking, and fills the bar chart and the grid from the same rows. Printing and export
 * use whatever the last successful run left.
 */
#include "ranking_screen.h"

#include "app_context.h"
#include "clock.h"
#include "error.h"
#include "list_grid.h"
#include "messages.h"
#include "screen_style.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::query;
using namespace tushu::statistics;

namespace {

// Display settings for one ranking column: the field it shows, an optional title and a width.
struct ColumnLook {
    const char *field;
    const char *title; // empty: the field's name
    int width;
};

// The grid's columns after the label's and the count's, as each ranking shows them.
QList<ColumnLook> columnLooks(RankingKind kind)
{
    // The order of the entries is the column order, with the count column inserted after the first
    // entry.
    switch (kind) {
    case RankingKind::Books:
        return {{"书籍名称", "", 200}, {"标准ISBN", "ISBN", 120}, {"作者信息", "", 100}, {"中图分类", "分类号", 60},
            {"分类名称", "", 100}, {"出版社名", "", 120}};
    case RankingKind::Periodicals:
        return {{"期刊名称", "", 200}, {"标准ISSN", "", 100}, {"主编信息", "", 100}, {"中图分类", "", 80},
            {"分类名称", "", 80}, {"出版社名", "", 80}};
    case RankingKind::Readers:
        return {{"读者姓名", "", 100}, {"读者编号", "", 100}, {"读者类型", "", 120}, {"单位部门", "", 120}};
    case RankingKind::ReaderTypes:
        return {{"读者类型", "", 120}};
    case RankingKind::Departments:
        return {{"单位部门", "", 120}};
    }
    // An empty list gives a grid with no columns at all, since the count column is only inserted
    // after the first look.
    return {};
}

bool countsReaders(RankingKind kind)
{
    // These kinds rank readers or their groupings, and they get the note that ranged counts use
    // only book return records.
    return kind == RankingKind::Readers || kind == RankingKind::ReaderTypes || kind == RankingKind::Departments;
}

} // namespace

RankingScreen::RankingScreen(AppContext &ctx, RankingKind kind, QWidget *parent)
    : ScreenDialog(ctx, {Right::Statistics}, parent), m_ctx(ctx), m_kind(kind)
{
    const RankingDesign &design = rankingDesign(kind);
    setWindowTitle(design.caption);
    resize(900, 640);

    m_allTime = new QRadioButton(QStringLiteral("统计所有时间段借阅排名"), this);
    m_allTime->setObjectName(QStringLiteral("allTime"));
    m_allTime->setChecked(true);
    m_byRange = new QRadioButton(QStringLiteral("按时段统计借阅排名"), this);
    m_byRange->setObjectName(QStringLiteral("byRange"));
    m_from = makeDateEdit(QStringLiteral("from"), this);
    m_to = makeDateEdit(QStringLiteral("to"), this);
    // The count starts as the text "5"; run parses it with parseTopCount, and a refused count ends
    // the run with a warning.
    m_count = new QLineEdit(QStringLiteral("5"), this);
    m_count->setObjectName(QStringLiteral("count"));
    m_count->setMaximumWidth(60);

    auto *options = new QHBoxLayout;
    options->addWidget(m_allTime);
    options->addSpacing(12);
    options->addWidget(m_byRange);
    options->addWidget(m_from);
    options->addWidget(new QLabel(QStringLiteral("到"), this));
    options->addWidget(m_to);
    options->addSpacing(12);
    options->addWidget(new QLabel(QStringLiteral("统计前"), this));
    options->addWidget(m_count);
    options->addStretch(1);

    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name, const QString &text, auto slot) {
        connect(addRowButton(buttons, QString::fromLatin1(name), text, this), &QPushButton::clicked, this, slot);
    };
    button("start", QStringLiteral("开始统计"), [this] { run(); });
    button("printChart", QStringLiteral("打印图形"), [this] { printChart(); });
    button("printTable", QStringLiteral("打印表格"), [this] { printTable(); });
    button("export", QStringLiteral("导出Excel"), [this] { exportTable(); });
    buttons->addStretch(1);
    button("close", QStringLiteral("关闭"), [this] { reject(); });

    m_chart = new StatisticsChart(this);
    m_chart->setObjectName(QStringLiteral("chart"));

    m_grid = new ListGrid(ctx.db(), this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setReportTitle(design.caption);
    GridColumns columns;
    const QList<ColumnLook> looks = columnLooks(kind);
    const bool footerText = kind == RankingKind::Books || kind == RankingKind::Readers;
    for (int i = 0; i < looks.size(); ++i) {
        const ColumnLook &look = looks.at(i);
        const QString field = QString::fromUtf8(look.field);
        // An empty title (first character is the terminating zero) falls back to the field name,
        // so 标准ISBN shows as ISBN while 书籍名称 keeps its own name.
        GridColumn column(field, *look.title ? QString::fromUtf8(look.title) : field, look.width);
        // Only Books and Readers put 合计 under their first column.
        if (i == 0 && footerText)
            column.withFooter(FooterKind::Text, QStringLiteral("合计"));
        columns << column;
        // The count goes right after the first look; for Books the order is 书籍名称, the count
        // column, 标准ISBN, 作者信息, and so on.
        if (i == 0) {
            GridColumn count(design.countColumn, design.countColumn, 80, ColumnFormat::Integer);
            if (kind == RankingKind::Books)
                count.width = 65;
            // The count is summed in the footer and drawn with emphasisBlue.
            count.withFooter(FooterKind::Sum).withEmphasis(emphasisBlue(), false);
            columns << count;
        }
    }
    m_grid->setRowNumbers(false);
    m_grid->setColumns(columns);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_chart);
    split->addWidget(m_grid);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(options);
    if (countsReaders(kind)) {
        auto *note = new QLabel(QStringLiteral("按时段统计只计算书籍的归还记录，不含期刊。"), this);
        note->setObjectName(QStringLiteral("rangeNote"));
        layout->addWidget(note);
    }
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
}

void RankingScreen::showEvent(QShowEvent *event)
{
    ScreenDialog::showEvent(event);
    // Only application-triggered shows reset the dates, so the screen opens at today each time it
    // is shown. Show events from the window system leave the operator's dates alone.
    if (!event->spontaneous()) {
        m_from->setDate(Clock::today());
        m_to->setDate(Clock::today());
    }
}

bool RankingScreen::run()
{
    m_chart->clear();
    QList<RankingRow> rows;
    try {
        // parseTopCount can throw Error, which is handled like a database error below; the chart
        // has already been cleared by then.
        const int top = parseTopCount(m_count->text());
        std::optional<DateRange> range;
        if (m_byRange->isChecked())
            range = DateRange {m_from->date(), m_to->date()};
        rows = ranking(m_ctx.db(), m_kind, top, range);
    } catch (const Error &e) {
        warn(e.message(), this);
        return false;
    }
    const RankingDesign &design = rankingDesign(m_kind);
    QStringList labels;
    QList<qreal> values;
    // Grid rows are keyed by these names: the count first, then the design's fields, in the same
    // order as each row's count followed by r.fields.
    QStringList fields {design.countColumn};
    fields << design.fields;
    QList<QVariantList> table;
    for (const RankingRow &r : rows) {
        labels << r.label;
        values << qreal(r.count);
        QVariantList cells {r.count};
        for (const QString &f : r.fields)
            cells << f;
        table << cells;
    }
    // Every ranking's chart carries the book ranking's title.
    m_chart->showBars(rankingDesign(RankingKind::Books).caption, labels, values);
    m_grid->setRows(fields, table);
    return true;
}

ChartReport RankingScreen::chartReport() const
{
    // The report is titled with this kind's own caption, unlike the chart.
    return ChartReport {rankingDesign(m_kind).caption, {m_chart}, {}, m_grid};
}

void RankingScreen::printChart()
{
    // Previews the chart and grid together through the chart report.
    previewChartReport(chartReport(), this);
}

void RankingScreen::printTable()
{
    // Prints the grid's own report under the title set in the constructor.
    m_grid->printReport();
}

void RankingScreen::exportTable()
{
    m_grid->exportData();
}

TfrmBookSort::TfrmBookSort(AppContext &ctx, QWidget *parent) : RankingScreen(ctx, RankingKind::Books, parent)
{
}

Tfrmqikansort::Tfrmqikansort(AppContext &ctx, QWidget *parent) : RankingScreen(ctx, RankingKind::Periodicals, parent)
{
}

TfrmReaderSort::TfrmReaderSort(AppContext &ctx, QWidget *parent) : RankingScreen(ctx, RankingKind::Readers, parent)
{
}

TfrmReaderSortType::TfrmReaderSortType(AppContext &ctx, QWidget *parent)
    : RankingScreen(ctx, RankingKind::ReaderTypes, parent)
{
}

TfrmReaderSortDep::TfrmReaderSortDep(AppContext &ctx, QWidget *parent)
    : RankingScreen(ctx, RankingKind::Departments, parent)
{
}

} // namespace tushu::ui
