/*
 * Prints a list's visible columns and rows as a paged table on a QPrinter, for both PDF output and
 * the preview dialog. preparePrinter sets A4 with 12 mm margins and turns the page to landscape
 * when the columns' screen widths exceed a portrait page. renderGrid keeps the visible columns and
 * their footer texts, builds a GridPainter, and passes the model's rows through it one at a time.
 * GridPainter works out a PageGeometry once, draws the title, date and column titles when a page
 * starts, and the page number when a page ends. makeRoom must come before every row so that full
 * pages are closed; the optional stop callback is asked only between pages.
 */
#include "grid_print.h"

#include "clock.h"
#include "error.h"
#include "paged_model.h"
#include "list_print_preview.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <cmath>

using namespace tushu::ui;

namespace tushu::query {

namespace {

// Column widths are held in screen pixels at this density and become printer dots through dpi /
// kScreenDpi.
constexpr double kScreenDpi = 96.0;
constexpr double kBodyPoints = 9.0;
constexpr double kTitlePoints = 14.0;

// The geometry of one report on one printer, worked out before the first page.
struct PageGeometry {
    QRectF page;
    QList<double> widths; // of the printed columns
    QFont body;
    QFont bold;
    QFont title;
    double rowHeight = 0;
    double headerHeight = 0; // title line and the gap under it
    double footerHeight = 0; // page number line
    double pad = 0;
    // Never below 1, so the page count in GridPainter never divides by zero.
    int rowsPerPage = 1;
};

// Each width is floored at 10 screen pixels before conversion; e.g. widths 80 and 5 at 1200 dpi
// give (80 + 10) * 1200 / 96 = 1125 dots.
double naturalWidth(const GridColumns &columns, double dpi)
{
    double total = 0;
    for (const GridColumn &c : columns)
        total += qMax(10, c.width) * dpi / kScreenDpi;
    return total;
}

PageGeometry geometryFor(QPrinter *printer, const GridColumns &columns)
{
    PageGeometry g;
    g.page = QRectF(0, 0, printer->width(), printer->height());
    const double dpi = printer->resolution();
    const double natural = naturalWidth(columns, dpi);
    // Columns are only ever narrowed, all in the same proportion: a natural 12000 dots on a
    // 9000-dot page gives fit 0.75. The natural > 0 test keeps an empty column list at 1.0.
    const double fit = natural > g.page.width() && natural > 0 ? g.page.width() / natural : 1.0;
    for (const GridColumn &c : columns)
        g.widths << qMax(10, c.width) * dpi / kScreenDpi * fit;
    // Narrowed columns get a smaller type, down to two thirds of the usual.
    g.body.setPointSizeF(kBodyPoints * qMax(0.66, qMin(1.0, fit)));
    g.bold = g.body;
    g.bold.setBold(true);
    g.title.setPointSizeF(kTitlePoints);
    g.title.setBold(true);
    const QFontMetricsF fm(g.body, printer);
    g.rowHeight = std::ceil(fm.height() * 1.45);
    g.pad = fm.height() * 0.25;
    g.headerHeight = std::ceil(QFontMetricsF(g.title, printer).height() * 1.8);
    g.footerHeight = std::ceil(fm.height() * 2.0);
    // One more row height is taken off because the column titles sit below the header band at y =
    // headerHeight. For example, page 13000, header 300, footer 200 and row 150 leave 12350, which
    // is 82 rows.
    const double body = g.page.height() - g.headerHeight - g.footerHeight - g.rowHeight;
    g.rowsPerPage = qMax(1, int(body / g.rowHeight));
    return g;
}

class GridPainter {
public:
    // Building the painter begins painting and draws the first page's header, so the document
    // starts here. It throws Error when QPainter cannot begin on the printer.
    GridPainter(QPrinter *printer, const GridReport &report, const GridColumns &columns, qint64 rows, bool withFooter)
        : m_printer(printer), m_report(report), m_columns(columns), m_g(geometryFor(printer, columns))
    {
        if (!m_p.begin(printer))
            throw Error(QStringLiteral("无法打印：打印机不能使用！"));
        const qint64 lines = rows + (withFooter ? 1 : 0);
        // The ceiling of lines / rowsPerPage feeds the page footer's total: 165 rows plus a footer
        // row at 82 per page make 3 pages. Zero rows still make one page.
        m_pages = qMax<qint64>(1, (lines + m_g.rowsPerPage - 1) / m_g.rowsPerPage);
        m_date = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
        startPage();
    }

    // Moves to a new page when this one is full; false when stop() asks to end.
    bool makeRoom(const std::function<bool()> &stop)
    {
        // Pages change only here, just before a row is drawn. stop is asked after the full page
        // has its number and before newPage, so a stopped document ends on a finished page.
        if (m_line < m_g.rowsPerPage)
            return true;
        endPage();
        if (stop && stop())
            return false;
        m_printer->newPage();
        ++m_pageNo;
        startPage();
        return true;
    }

    void row(const QStringList &cells, bool bold)
    {
        const double y = m_g.headerHeight + m_g.rowHeight * (m_line + 1);
        drawCells(y, cells, bold, false);
        ++m_line;
    }

    // Draws the last page's number and ends the painter; it is called once, after all rows.
    void finish()
    {
        endPage();
        m_p.end();
    }

private:
    void startPage()
    {
        m_line = 0;
        m_p.setPen(Qt::black);
        m_p.setFont(m_g.title);
        const QRectF top(m_g.page.left(), m_g.page.top(), m_g.page.width(), m_g.headerHeight * 0.8);
        m_p.drawText(top, Qt::AlignHCenter | Qt::AlignVCenter, m_report.title);
        m_p.setFont(m_g.body);
        m_p.drawText(top, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("打印日期：") + m_date);
        QStringList titles;
        for (const GridColumn &c : m_columns)
            titles << c.title;
        // The titles are drawn bold and shaded at the top of every page.
        drawCells(m_g.headerHeight, titles, true, true);
    }

    void endPage()
    {
        m_p.setFont(m_g.body);
        m_p.setPen(Qt::black);
        const QRectF bottom(m_g.page.left(), m_g.page.bottom() - m_g.footerHeight, m_g.page.width(), m_g.footerHeight);
        m_p.drawText(bottom, Qt::AlignHCenter | Qt::AlignBottom,
            QStringLiteral("第 %1 页 / 共 %2 页").arg(m_pageNo).arg(qMax<qint64>(m_pages, m_pageNo)));
    }

    void drawCells(double y, const QStringList &cells, bool bold, bool shaded)
    {
        const QFont &font = bold ? m_g.bold : m_g.body;
        m_p.setFont(font);
        const QFontMetricsF fm(font, m_printer);
        QPen line(QColor(96, 96, 96));
        // Grid lines are resolution / 200 dots wide, at least one: 6 dots at 1200 dpi.
        line.setWidthF(qMax(1.0, m_printer->resolution() / 200.0));
        double x = m_g.page.left();
        for (int i = 0; i < m_columns.size(); ++i) {
            const QRectF cell(x, y, m_g.widths.at(i), m_g.rowHeight);
            if (shaded)
                m_p.fillRect(cell, QColor(225, 235, 245));
            m_p.setPen(line);
            m_p.drawRect(cell);
            const QRectF inner = cell.adjusted(m_g.pad, 0, -m_g.pad, 0);
            // cells.value(i) yields an empty string when there are fewer cells than columns; the
            // text is cut with an ellipsis to the padded width.
            const QString text = fm.elidedText(cells.value(i), Qt::ElideRight, inner.width());
            m_p.setPen(Qt::black);
            const Qt::Alignment align
                = shaded ? Qt::AlignHCenter : (m_columns.at(i).alignment & Qt::AlignHorizontal_Mask);
            m_p.drawText(inner, int(align | Qt::AlignVCenter), text);
            x += m_g.widths.at(i);
        }
    }

    QPrinter *m_printer;
    // Held by reference, so the report and columns must outlive the painter, as they do within
    // renderGrid.
    const GridReport &m_report;
    const GridColumns &m_columns;
    PageGeometry m_g;
    QPainter m_p;
    QString m_date;
    qint64 m_pages = 1;
    qint64 m_pageNo = 1;
    int m_line = 0;
};

} // namespace

void preparePrinter(QPrinter *printer, const GridReport &report)
{
    printer->setDocName(report.title.isEmpty() ? QStringLiteral("报表打印") : report.title);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    printer->setPageOrientation(QPageLayout::Portrait);
    // The portrait paint width in inches times 96 gives screen pixels to compare with the columns
    // at screen density. A4 minus 24 mm of margins is 186 mm, about 7.32 in or 703 px.
    const double portraitWidth = printer->pageLayout().paintRect(QPageLayout::Inch).width() * kScreenDpi;
    if (naturalWidth(visibleColumns(report.columns), kScreenDpi) > portraitWidth)
        printer->setPageOrientation(QPageLayout::Landscape);
}

void renderGrid(
    QPrinter *printer, const PagedQueryModel &model, const GridReport &report, const std::function<bool()> &stop)
{
    // Hidden columns are dropped, and each footer text keeps its column's original index; a short
    // footer list yields empty texts.
    GridColumns columns;
    QStringList footer;
    bool hasFooter = false;
    for (int i = 0; i < report.columns.size(); ++i) {
        if (!report.columns.at(i).visible)
            continue;
        columns << report.columns.at(i);
        footer << report.footer.value(i);
        // A footer row is printed and counted in the page total only when some visible column has
        // footer text.
        hasFooter = hasFooter || !report.footer.value(i).isEmpty();
    }
    if (columns.isEmpty())
        throw Error(QStringLiteral("列表出错可能是没有项目！"));

    GridPainter painter(printer, report, columns, model.totalRows(), hasFooter);
    bool stopped = false;
    // The callback returns false once stop ends the document and true to go on to the next row.
    model.forEachRow(
        [&](const GridRow &row) {
            if (!painter.makeRoom(stop)) {
                stopped = true;
                return false;
            }
            QStringList cells;
            cells.reserve(columns.size());
            for (const GridColumn &c : columns)
                cells << cellText(c, row);
            painter.row(cells, false);
            return true;
        },
        500);
    // The footer row also needs room and may start a page of its own; it is skipped when the rows
    // were stopped.
    if (!stopped && hasFooter && painter.makeRoom(stop))
        painter.row(footer, true);
    painter.finish();
}

void printGridToPdf(const PagedQueryModel &model, const GridReport &report, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    preparePrinter(&printer, report);
    renderGrid(&printer, model, report);
}

void previewGrid(const PagedQueryModel &model, const GridReport &report, QWidget *parent)
{
    // The dialog must exist before the render callback can ask it about 停止, so the pointer starts
    // null and is set once the dialog is built.
    TfrmYulan2 *preview = nullptr;
    TfrmYulan2 dialog(
        [&](QPrinter *printer) {
            renderGrid(printer, model, report, [&preview] {
                // Lets 停止 be pressed between pages; the preview keeps every other button
                // off while it draws.
                QCoreApplication::processEvents();
                return preview && preview->stopRequested();
            });
        },
        parent);
    preview = &dialog;
    // The dialog's printer gets its page size and orientation before exec, so the first render
    // already uses them.
    preparePrinter(dialog.printer(), report);
    dialog.exec();
}

} // namespace tushu::query
