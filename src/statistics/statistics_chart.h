// (no caption of its own): the charts of the statistics screens and their chart reports.
#pragma once

#include "preview_base.h"

#include <QChartView>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QStringList>

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

// The value axis of a chart of counts: from 0 to `top` in `intervals` steps of whole
// numbers (1, 2 or 5 times a power of ten), with room above the highest bar for its value.
struct CountAxis {
    qreal top = 1;
    int intervals = 1;
    qreal step() const { return top / intervals; }
};
CountAxis countAxis(qreal highest);

// A chart view of a statistics screen: flat, antialiased, without the chart's margins
// eating the bars.
class StatisticsChart : public QChartView {
    Q_OBJECT
public:
    explicit StatisticsChart(QWidget *parent = nullptr);

    // One bar per label, each in its own colour, its value above it; no legend. The labels
    // under the bars are never shortened: long ones are written slanting.
    void showBars(const QString &title, const QStringList &labels, const QList<qreal> &values);
    // Two bars per label: the first series red, the second green, values on the bars;
    // no title, no legend (the screen's labels name the colours).
    void showPairs(const QStringList &labels, const QList<qreal> &red, const QList<qreal> &green);
    // A pie with one slice per label; the legend names each slice with its value.
    void showPie(const QString &title, const QList<QPair<QString, qreal>> &slices);
    // Removes every series: an empty chart.
    void clear();

    // What the chart shows, for tests: each series' name and its values.
    QList<QPair<QString, QList<qreal>>> seriesValues() const;
    QStringList categories() const;
    // The values showBars() writes above its bars: each text with its box in the chart.
    QList<QPair<QRectF, QString>> valueMarks() const;

protected:
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    QFont markFont() const;

    QAbstractSeries *m_marked = nullptr;
    QList<qreal> m_marks;
};

// A chart report: the title, "打印日期：" and today's date, the charts one under the
// other, then the figures (label and value lines) and the grid's rows as a table.
struct ChartReport {
    QString title;
    QList<const StatisticsChart *> charts;
    QList<QPair<QString, QString>> figures;
    const tushu::query::ListGrid *grid = nullptr;
};

// Draws the report on the printer's pages (A4 portrait). Throws tushu::Error when the
// printer cannot be drawn on.
void renderChartReport(QPrinter *printer, const ChartReport &report);

// The report in 打印预览 (TfrmYulan), from where it is printed or saved as PDF.
void previewChartReport(const ChartReport &report, QWidget *parent);

} // namespace tushu::ui
