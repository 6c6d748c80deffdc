/*
 * Shows the statistics charts in a chart view and prints them with figures and a grid as a report.
 * Each show call first clears the chart, then builds its series and axes; rankings use a stacked
 * series of one set per bar so every bar has its own colour, and the view paints their values
 * above the bars from m_marked and m_marks in drawForeground. seriesValues and categories read
 * back what is currently shown. renderChartReport paints onto a printer page by page, moving a y
 * cursor down through title, charts, figures and grid rows, and previewChartReport hands that
 * rendering to a preview dialog.
 */
#include "statistics_chart.h"

#include "chinese_fonts.h"
#include "clock.h"
#include "error.h"
#include "list_grid.h"
#include "print_preview.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFontMetrics>
#include <QLegend>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrinter>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <cmath>

namespace tushu::ui {

namespace {

// The colours the bars of a ranking take in turn.
const QList<QColor> &barColours()
{
    // Used by index modulo the list size, so the eleventh bar takes the first colour again.
    static const QList<QColor> colours = {QColor(0xe5, 0x39, 0x35), QColor(0x1e, 0x88, 0xe5), QColor(0x43, 0xa0, 0x47),
        QColor(0xfb, 0x8c, 0x00), QColor(0x8e, 0x24, 0xaa), QColor(0x00, 0xac, 0xc1), QColor(0xfd, 0xd8, 0x35),
        QColor(0x6d, 0x4c, 0x41), QColor(0xd8, 0x1b, 0x60), QColor(0x54, 0x6e, 0x7a)};
    return colours;
}

// The chart's texts in the Simplified Chinese face (the chart themes name a Latin one).
QFont chineseFont(QFont font)
{
    font.setFamilies({tushu::chineseSansFamily()});
    return font;
}

void addCategoryAxes(
    QChart *chart, const QList<QAbstractSeries *> &series, const QStringList &labels, qreal highest, int width)
{
    auto *x = new QBarCategoryAxis(chart);
    x->append(labels);
    // A label is never cut short: when the labels would not sit side by side they slant.
    x->setTruncateLabels(false);
    const QFont labelFont = chineseFont(x->labelsFont());
    x->setLabelsFont(labelFont);
    const QFontMetrics fm(labelFont);
    int widest = 0;
    for (const QString &label : labels)
        widest = qMax(widest, fm.horizontalAdvance(label));
    // The room under each bar: the chart less its value axis, shared among the labels.
    const int room = labels.isEmpty() ? 0 : (width - 60) / int(labels.size());
    if (widest > room - 8)
        x->setLabelsAngle(-40);
    chart->addAxis(x, Qt::AlignBottom);
    auto *y = new QValueAxis(chart);
    // The value axis top and tick count come from countAxis, so ticks fall on round steps.
    const CountAxis axis = countAxis(highest);
    y->setRange(0, axis.top);
    y->setTickCount(axis.intervals + 1);
    y->setLabelFormat(QStringLiteral("%.0f"));
    y->setLabelsFont(chineseFont(y->labelsFont()));
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries *s : series) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
}

// Never below 0, and 0 for an empty list.
qreal highest(const QList<qreal> &values)
{
    qreal top = 0;
    for (qreal v : values)
        top = qMax(top, v);
    return top;
}

} // namespace

// Example: highest 37 wants max(40.7, 38) = 40.7; steps 1, 2 and 5 need 41, 21 and 9 intervals,
// step 10 needs 5, so the axis runs to 50 in 5 intervals. Highest 0 gives a 0 to 1 axis.
CountAxis countAxis(qreal highest)
{
    // Room above the highest bar for the value written over it.
    const qreal wanted = highest <= 0 ? 1 : qMax(highest * 1.1, std::floor(highest) + 1);
    constexpr int kMostIntervals = 6;
    for (qreal power = 1;; power *= 10) {
        for (int factor : {1, 2, 5}) {
            const qreal step = factor * power;
            // The small subtraction keeps a quotient that is a hair above a whole number from
            // rounding up one interval too many.
            const int intervals = int(std::ceil(wanted / step - 1e-9));
            if (intervals <= kMostIntervals)
                return {intervals * step, qMax(1, intervals)};
        }
    }
}

StatisticsChart::StatisticsChart(QWidget *parent) : QChartView(new QChart(), parent)
{
    setRenderHint(QPainter::Antialiasing);
    // Without animation the chart is drawn at its final state, also when rendered to a printer.
    chart()->setAnimationOptions(QChart::NoAnimation);
    chart()->legend()->hide();
    chart()->setMargins(QMargins(4, 4, 4, 4));
    chart()->setTitleFont(chineseFont(chart()->titleFont()));
    chart()->legend()->setFont(chineseFont(chart()->legend()->font()));
    setMinimumHeight(220);
}

// Resets the chart for the next show call; axes are deleted here after removal, and clearing
// m_marked stops drawForeground writing stale values.
void StatisticsChart::clear()
{
    QChart *c = chart();
    c->removeAllSeries();
    for (QAbstractAxis *axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    c->setTitle(QString());
    c->legend()->hide();
    m_marked = nullptr;
    m_marks.clear();
}

// Each value's box is centred over the top of its bar, mapped from (index, value) in chart
// coordinates, with a 2-pixel gap; nothing is returned once the marked series is gone.
QList<QPair<QRectF, QString>> StatisticsChart::valueMarks() const
{
    QList<QPair<QRectF, QString>> out;
    if (!m_marked || chart()->series().indexOf(m_marked) < 0)
        return out;
    const QFontMetricsF fm(markFont());
    for (int i = 0; i < m_marks.size(); ++i) {
        const QString text = QString::number(m_marks.at(i));
        const QPointF top = chart()->mapToPosition(QPointF(i, m_marks.at(i)), m_marked);
        const QSizeF size(fm.horizontalAdvance(text) + 2, fm.height());
        out.append({QRectF(QPointF(top.x() - size.width() / 2, top.y() - size.height() - 2), size), text});
    }
    return out;
}

QFont StatisticsChart::markFont() const
{
    return chineseFont(chart()->font());
}

void StatisticsChart::drawForeground(QPainter *painter, const QRectF &rect)
{
    QChartView::drawForeground(painter, rect);
    const QList<QPair<QRectF, QString>> marks = valueMarks();
    if (marks.isEmpty())
        return;
    painter->save();
    painter->setFont(markFont());
    painter->setPen(Qt::black);
    for (const auto &[box, text] : marks)
        painter->drawText(chart()->mapToScene(box).boundingRect(), Qt::AlignCenter, text);
    painter->restore();
}

// Values past the labels are ignored and missing ones count as 0; three labels give sets [v0,0,0],
// [0,v1,0] and [0,0,v2].
void StatisticsChart::showBars(const QString &title, const QStringList &labels, const QList<qreal> &values)
{
    clear();
    QChart *c = chart();
    c->setTitle(title);
    // One set per bar, each holding its value at its own place only: every bar gets a
    // colour of its own, and stacking keeps the bars at full width.
    auto *series = new QStackedBarSeries();
    for (int i = 0; i < labels.size(); ++i) {
        auto *set = new QBarSet(labels.at(i));
        for (int k = 0; k < labels.size(); ++k)
            set->append(k == i ? values.value(i) : 0.0);
        set->setColor(barColours().at(i % barColours().size()));
        series->append(set);
    }
    series->setBarWidth(0.6);
    c->addSeries(series);
    addCategoryAxes(c, {series}, labels, highest(values), width());
    // Stacked bars write their values only inside the bars: the view writes them above.
    m_marked = series;
    m_marks = values.mid(0, labels.size());
    // The marks live outside the chart's items, so the viewport is repainted to draw them.
    viewport()->update();
}

// Red and green stand side by side per label, with the library's own value labels outside the bar
// ends; no title is set and no marks are painted.
void StatisticsChart::showPairs(const QStringList &labels, const QList<qreal> &red, const QList<qreal> &green)
{
    clear();
    QChart *c = chart();
    auto *series = new QBarSeries();
    auto *redSet = new QBarSet(QStringLiteral("红色"));
    redSet->append(red);
    redSet->setColor(QColor(0xe5, 0x39, 0x35));
    auto *greenSet = new QBarSet(QStringLiteral("绿色"));
    greenSet->append(green);
    greenSet->setColor(QColor(0x43, 0xa0, 0x47));
    for (QBarSet *set : {redSet, greenSet}) {
        set->setLabelColor(Qt::black);
        set->setLabelFont(chineseFont(set->labelFont()));
        series->append(set);
    }
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value"));
    c->addSeries(series);
    addCategoryAxes(c, {series}, labels, qMax(highest(red), highest(green)), width());
}

void StatisticsChart::showPie(const QString &title, const QList<QPair<QString, qreal>> &slices)
{
    clear();
    QChart *c = chart();
    c->setTitle(title);
    auto *series = new QPieSeries();
    for (int i = 0; i < slices.size(); ++i) {
        QPieSlice *slice = series->append(slices.at(i).first, slices.at(i).second);
        slice->setColor(barColours().at(i % barColours().size()));
        // The label carries the value to two decimals, since the legend, not the slice, shows it.
        slice->setLabel(QStringLiteral("%1 %2").arg(slices.at(i).first, QString::number(slices.at(i).second, 'f', 2)));
        slice->setLabelVisible(false); // the legend names each slice with its value
    }
    series->setPieSize(0.75);
    c->addSeries(series);
    c->legend()->show();
    c->legend()->setAlignment(Qt::AlignBottom);
}

// One entry per bar set and one per pie; a stacked ranking is read along its diagonal, set i at
// place i, giving one list of bar values.
QList<QPair<QString, QList<qreal>>> StatisticsChart::seriesValues() const
{
    QList<QPair<QString, QList<qreal>>> out;
    for (QAbstractSeries *s : chart()->series()) {
        if (auto *bars = qobject_cast<QAbstractBarSeries *>(s)) {
            // The stacked sets of a ranking are one bar each: read them as one row.
            if (qobject_cast<QStackedBarSeries *>(s)) {
                QList<qreal> values;
                const QList<QBarSet *> sets = bars->barSets();
                for (int i = 0; i < sets.size(); ++i)
                    values << sets.at(i)->at(i);
                out.append({QStringLiteral("bars"), values});
                continue;
            }
            for (QBarSet *set : bars->barSets()) {
                QList<qreal> values;
                for (int i = 0; i < set->count(); ++i)
                    values << set->at(i);
                out.append({set->label(), values});
            }
        } else if (auto *pie = qobject_cast<QPieSeries *>(s)) {
            QList<qreal> values;
            for (QPieSlice *slice : pie->slices())
                values << slice->value();
            out.append({chart()->title(), values});
        }
    }
    return out;
}

// The labels of the first category axis along the bottom, or none when nothing is shown.
QStringList StatisticsChart::categories() const
{
    for (QAbstractAxis *axis : chart()->axes(Qt::Horizontal))
        if (auto *c = qobject_cast<QBarCategoryAxis *>(axis))
            return c->categories();
    return {};
}

void renderChartReport(QPrinter *printer, const ChartReport &report)
{
    printer->setPageOrientation(QPageLayout::Portrait);
    QPainter p;
    if (!p.begin(printer))
        throw Error(QStringLiteral("无法使用打印机。"));
    // The paintable area moved to start at (0,0), so the y cursor runs from 0 to page.height().
    const QRectF page = printer->pageLayout()
                            .paintRectPixels(printer->resolution())
                            .translated(-printer->pageLayout().paintRectPixels(printer->resolution()).topLeft());
    // Device pixels per millimetre at the printer's resolution.
    const qreal mm = printer->resolution() / 25.4;
    qreal y = 0;

    auto newPage = [&] {
        printer->newPage();
        y = 0;
    };
    // Sets the font as well, and returns 1.3 times its height as the line step.
    auto lineHeight = [&](const QFont &f) {
        p.setFont(f);
        return p.fontMetrics().height() * 1.3;
    };

    QFont titleFont(chineseSansFamily());
    titleFont.setPointSizeF(16);
    titleFont.setBold(true);
    QFont bodyFont(chineseSansFamily());
    bodyFont.setPointSizeF(9.5);
    QFont boldFont = bodyFont;
    boldFont.setBold(true);

    qreal h = lineHeight(titleFont);
    p.drawText(QRectF(0, y, page.width(), h), Qt::AlignCenter, report.title);
    y += h;
    h = lineHeight(bodyFont);
    p.drawText(QRectF(0, y, page.width(), h), Qt::AlignRight | Qt::AlignVCenter,
        QStringLiteral("打印日期：") + Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
    y += h + 2 * mm;

    for (const StatisticsChart *chart : report.charts) {
        // At most 42% of the page height or 62% of its width; a chart that would pass the page
        // bottom starts a new page.
        const qreal chartHeight = qMin(page.height() * 0.42, page.width() * 0.62);
        if (y + chartHeight > page.height())
            newPage();
        const QRectF target(0, y, page.width(), chartHeight);
        // The view draws its scene as vectors, so the chart stays sharp on any printer.
        const_cast<StatisticsChart *>(chart)->render(&p, target, chart->viewport()->rect());
        y += chartHeight + 4 * mm;
    }

    if (!report.figures.isEmpty()) {
        h = lineHeight(bodyFont);
        for (const auto &[label, value] : report.figures) {
            if (y + h > page.height())
                newPage();
            p.setFont(bodyFont);
            // Each figure's label is right-aligned in the left 40%, its value bold and
            // left-aligned from 42% across.
            p.drawText(QRectF(0, y, page.width() * 0.4, h), Qt::AlignRight | Qt::AlignVCenter, label);
            p.setFont(boldFont);
            p.drawText(QRectF(page.width() * 0.42, y, page.width() * 0.58, h), Qt::AlignLeft | Qt::AlignVCenter, value);
            y += h;
        }
        y += 3 * mm;
    }

    if (const tushu::query::ListGrid *grid = report.grid) {
        using namespace tushu::query;
        QList<int> shown;
        int designWidth = 0;
        const GridColumns &cols = grid->columns();
        for (int i = 0; i < cols.size(); ++i)
            if (cols.at(i).visible) {
                shown << i;
                designWidth += qMax(20, cols.at(i).width);
            }
        if (!shown.isEmpty()) {
            QList<qreal> widths;
            for (int i : shown)
                widths << page.width() * qMax(20, cols.at(i).width) / designWidth;
            const qreal rowHeight = lineHeight(bodyFont);
            // Each row checks the page bottom itself, so a long grid breaks across pages row by
            // row.
            auto drawRow = [&](const QStringList &cells, const QFont &font, bool shade) {
                if (y + rowHeight > page.height())
                    newPage();
                p.setFont(font);
                qreal x = 0;
                for (int k = 0; k < shown.size(); ++k) {
                    const QRectF cell(x, y, widths.at(k), rowHeight);
                    if (shade)
                        p.fillRect(cell, QColor(225, 238, 250));
                    p.setPen(QColor(150, 150, 150));
                    p.drawRect(cell);
                    p.setPen(Qt::black);
                    const QRectF inner = cell.adjusted(1 * mm, 0, -1 * mm, 0);
                    // Text is elided to the cell less 1 mm padding on each side, in the column's
                    // own alignment.
                    p.drawText(inner, int(cols.at(shown.at(k)).alignment | Qt::AlignVCenter),
                        p.fontMetrics().elidedText(cells.value(k), Qt::ElideRight, int(inner.width())));
                    x += widths.at(k);
                }
                y += rowHeight;
            };
            QStringList titles;
            for (int i : shown)
                titles << cols.at(i).title;
            drawRow(titles, boldFont, true);
            grid->model()->forEachRow([&](const GridRow &row) {
                QStringList cells;
                for (int i : shown)
                    cells << cellText(cols.at(i), row);
                drawRow(cells, bodyFont, false);
                return true;
            });
            // The footer row is drawn only when some shown column has footer text.
            const QStringList footer = grid->footerTexts();
            QStringList footerCells;
            bool any = false;
            for (int i : shown) {
                footerCells << footer.value(i);
                any = any || !footer.value(i).isEmpty();
            }
            if (any)
                drawRow(footerCells, boldFont, true);
        }
    }
    p.end();
}

void previewChartReport(const ChartReport &report, QWidget *parent)
{
    // The report is copied into the lambda, but its chart and grid pointers must still point to
    // live objects while the modal preview runs.
    TfrmYulan preview([report](QPrinter *printer) { renderChartReport(printer, report); }, parent);
    preview.exec();
}

} // namespace tushu::ui
