/*
 * Turns label templates and record rows into painted labels: each template item is filled from the
 * row's fields and drawn at millimetre positions scaled to the device's dots. renderLabels reads
 * one sheet of rows at a time, lays them into the template's cells and starts a new page between
 * sheets, collecting counts, missing photos and bad codes in a RenderSummary. pagesWithText
 * repeats the same paging to find text, and writeLabelsPdf runs renderLabels on a 600 dpi PDF
 * writer inside writePdfFile.
 */
#include "label_rendering.h"

#include "barcode_symbol.h"
#include "chinese_fonts.h"
#include "error.h"
#include "pdf_output.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>

namespace tushu::printing {

namespace {

// A point is 1/72 inch, so 9 pt is about 3.18 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;
const QString kDefaultFamily = QStringLiteral("DejaVu Sans");

QFont labelFont(const LabelFont &f)
{
    QFont font;
    // Chinese characters the template's face lacks come from the Simplified Chinese face,
    // not from the one the system's language would pick.
    font.setFamilies(withChineseFace(f.family.isEmpty() ? kDefaultFamily : f.family));
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    return font;
}

// Null gives an empty text; dates and date-times print as yyyy-MM-dd with the time dropped;
// everything else uses QVariant's own text.
QString valueText(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(Qt::ISODate);
    return v.toString();
}

QString recordNumber(const LabelRow &row)
{
    // The first of these keys present in the row wins, so a reader row is named by 读者编号.
    for (const char *key : {"读者编号", "书籍编号", "期刊编号", "编号", "条形码"}) {
        const auto it = row.constFind(QString::fromUtf8(key));
        if (it != row.constEnd())
            return valueText(*it);
    }
    return {};
}

} // namespace

QPageLayout templatePageLayout(const LabelTemplate &t)
{
    // Example: a 100×60 mm page is given as a 60×100 portrait size turned landscape, with zero
    // margins.
    const bool landscape = t.pageSize.width() > t.pageSize.height();
    const QSizeF portrait = landscape ? t.pageSize.transposed() : t.pageSize;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
        landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QString fillFields(const QString &text, const LabelRow &row)
{
    // [^{}] keeps each match inside the innermost braces: in {a{b}} only {b} is replaced, and an
    // unclosed { stays as typed. A field the row lacks gives an invalid value and so an empty
    // text. Example: A{ x }B with x = 7 gives A7B.
    static const QRegularExpression field(QStringLiteral("\\{([^{}]+)\\}"));
    QString out;
    qsizetype last = 0;
    auto it = field.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        out += valueText(row.value(m.captured(1).trimmed())).trimmed();
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

void drawLabel(QPainter &painter, const LabelTemplate &t, const LabelRow &row, const QPointF &topLeftMm,
    double dotsPerMm, RenderSummary &summary)
{
    // Converts a rectangle in millimetres from the label's corner to device dots. Example: label
    // at (10, 20), item at (2, 3, 40, 10), 23.62 dots/mm give about (283.5, 543.3, 944.9, 236.2).
    const auto dev = [&](const QRectF &mm) {
        return QRectF((topLeftMm.x() + mm.x()) * dotsPerMm, (topLeftMm.y() + mm.y()) * dotsPerMm,
            mm.width() * dotsPerMm, mm.height() * dotsPerMm);
    };
    // 0.15 mm but at least one dot: about 3.5 dots at 600 dpi, one dot at 72 dpi.
    const QPen thin(Qt::black, qMax(1.0, 0.15 * dotsPerMm));
    painter.save();
    if (t.labelFrame) {
        painter.setPen(thin);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(dev(QRectF(QPointF(0, 0), t.labelSize)));
    }
    for (const LabelItem &item : t.items) {
        const QRectF box = dev(item.rect);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        switch (item.kind) {
        case LabelItem::Kind::Text:
            painter.setFont(labelFont(item.font));
            painter.drawText(box, int(item.align) | Qt::TextWordWrap, fillFields(item.text, row));
            break;
        case LabelItem::Kind::Barcode: {
            const QString data = fillFields(item.text, row);
            // Room for the caption under the bars: for a 9 pt font, 9 × 0.353 × 1.4 ≈ 4.4 mm.
            const double textMm = item.showText ? item.font.size * kMmPerPoint * 1.4 : 0;
            QRectF bars = box;
            // The bars keep at least 30% of the box: a 10 mm box leaves about 5.6 mm of bars,
            // while a 5 mm box keeps 1.5 mm.
            bars.setHeight(qMax(box.height() * 0.3, box.height() - textMm * dotsPerMm));
            // Set before the try so that the placeholder text and the caption both use the item's
            // font.
            painter.setFont(labelFont(item.font));
            try {
                drawBarcode(painter, bars, encodeBarcode(item.symbology, data));
            } catch (const Error &e) {
                // An empty code is named by its record, never as an empty text before the colon.
                const QString what = data.isEmpty() ? recordNumber(row) : data;
                summary.badCodes << (what.isEmpty() ? e.message() : QStringLiteral("%1：%2").arg(what, e.message()));
                painter.drawText(bars, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("条码无法生成"));
            }
            // The caption shows the filled text even when the bars could not be made.
            if (item.showText)
                painter.drawText(QRectF(box.left(), bars.bottom(), box.width(), box.bottom() - bars.bottom()),
                    Qt::AlignHCenter | Qt::AlignTop, data);
            break;
        }
        case LabelItem::Kind::Photo: {
            const QByteArray bytes = row.value(item.field).toByteArray();
            QImage image;
            if (!bytes.isEmpty())
                image.loadFromData(bytes);
            // Empty bytes and bytes that QImage cannot decode both count as a missing photo.
            if (image.isNull()) {
                summary.withoutPhoto << recordNumber(row);
            } else {
                // Scaled to fit and centred: a 300×400 image in a 200×200 box becomes 150×200, 25
                // dots in from each side.
                const QSizeF fitted = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
                const QRectF target(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                    fitted.width(), fitted.height());
                painter.drawImage(target, image);
            }
            // The photo box is framed in every case, so an empty one still shows its place.
            painter.setPen(thin);
            painter.drawRect(box);
            break;
        }
        }
        if (item.frame) {
            painter.setPen(thin);
            painter.drawRect(box);
        }
    }
    painter.restore();
}

RenderSummary renderLabels(const LabelTemplate &t, LabelRecords &records, QPainter &painter, QPagedPaintDevice &device,
    const std::function<bool()> &stop)
{
    // Labels beyond the page's edge would be counted as printed.
    t.checkFitsPage();
    RenderSummary summary;
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    // Where the device's painting origin lies on the page, for a printer that keeps margins.
    const QPointF origin = device.pageLayout().paintRect(QPageLayout::Millimeter).topLeft();
    const int perPage = t.labelsPerPage();
    const int total = records.count();
    // Example: 25 records at 12 per sheet take offsets 0, 12 and 24, giving three pages with one
    // label on the last.
    for (int offset = 0; offset < total; offset += perPage) {
        if (stop && stop()) {
            summary.stopped = true;
            break;
        }
        const QList<LabelRow> rows = records.rows(offset, perPage);
        // Getting fewer rows than count promised ends the run instead of printing blank pages.
        if (rows.isEmpty())
            break;
        // The device starts on its first page, so newPage is called only before the second and
        // later sheets.
        if (summary.pages > 0)
            device.newPage();
        ++summary.pages;
        for (int i = 0; i < rows.size(); ++i) {
            const QRectF cell = t.labelRect(i);
            // Subtracting origin turns page millimetres into the painter's coordinates; with the
            // template's zero margins it is (0, 0).
            drawLabel(painter, t, rows.at(i), cell.topLeft() - origin, dotsPerMm, summary);
            ++summary.labels;
        }
    }
    return summary;
}

QList<int> pagesWithText(const LabelTemplate &t, LabelRecords &records, const QString &text)
{
    QList<int> pages;
    const int perPage = t.labelsPerPage();
    const int total = records.count();
    // Pages with the same per-sheet paging as renderLabels, so the numbers match the printed run.
    for (int offset = 0; offset < total; offset += perPage) {
        const QList<LabelRow> rows = records.rows(offset, perPage);
        const bool found = std::any_of(rows.begin(), rows.end(), [&](const LabelRow &row) {
            return std::any_of(t.items.begin(), t.items.end(), [&](const LabelItem &item) {
                // Photo items hold no text; barcode items are searched by their filled data. An
                // empty text matches every page that has any other item.
                return item.kind != LabelItem::Kind::Photo
                    && fillFields(item.text, row).contains(text, Qt::CaseInsensitive);
            });
        });
        if (found)
            pages << offset / perPage + 1;
    }
    return pages;
}

RenderSummary writeLabelsPdf(
    const LabelTemplate &t, LabelRecords &records, const QString &path, const QStringList &libraryHomes)
{
    // Checked before writePdfFile, so an oversized layout never reaches the file.
    t.checkFitsPage();
    RenderSummary summary;
    writePdfFile(path, libraryHomes, [&](const QString &temp) {
        QPdfWriter pdf(temp);
        // 600 dots per inch gives about 23.6 dots per millimetre for drawLabel.
        pdf.setResolution(600);
        pdf.setCreator(QStringLiteral("tushu"));
        pdf.setTitle(t.title);
        pdf.setPageLayout(templatePageLayout(t));
        QPainter painter;
        if (!painter.begin(&pdf))
            throw Error(QStringLiteral("无法写入文件：%1").arg(QDir::toNativeSeparators(path)));
        try {
            summary = renderLabels(t, records, painter, pdf);
        } catch (...) {
            painter.end();
            throw;
        }
        painter.end();
    });
    return summary;
}

} // namespace tushu::printing
