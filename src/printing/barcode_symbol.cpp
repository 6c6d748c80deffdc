/*
 * Turns text into bar rectangles through libzint's vector output, and draws them with QPainter
 * stretched over a target rectangle. encodeBarcode checks the input first. It then has zint lay
 * out the symbol with a quiet zone and no human-readable text, and keeps only the dark rectangles.
 * drawBarcode maps those rectangles from the symbol's own units onto the target.
 */
#include "barcode_symbol.h"

#include "error.h"

#include <QPainter>

#include <memory>
#include <zint.h>

namespace tushu::printing {

namespace {

// The quiet zone on either side, in modules: scanners need ten.
constexpr int kQuietModules = 10;

// Code 128, and any value outside the enum, falls through to BARCODE_CODE128; EAN-13 uses zint's
// BARCODE_EANX.
int zintSymbology(Symbology s)
{
    switch (s) {
    case Symbology::Code39:
        return BARCODE_CODE39;
    case Symbology::Ean13:
        return BARCODE_EANX;
    case Symbology::Code128:
        break;
    }
    return BARCODE_CODE128;
}

// Frees the zint symbol on every way out of encodeBarcode, thrown Errors included.
struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

} // namespace

BarcodeBars encodeBarcode(Symbology symbology, const QString &data)
{
    if (data.isEmpty())
        throw Error(QStringLiteral("条码内容为空"));
    if (symbology == Symbology::Ean13) {
        for (QChar c : data) {
            // QChar::isDigit also accepts non-ASCII digits such as full-width ones, so the code
            // point test keeps only ASCII 0–9.
            if (!c.isDigit() || c.unicode() > 127)
                throw Error(QStringLiteral("EAN-13 条码只能是数字：%1").arg(data));
        }
        if (data.size() != 12 && data.size() != 13)
            throw Error(QStringLiteral("EAN-13 条码应为 12 或 13 位数字：%1").arg(data));
    }
    // unique_ptr with the deleter frees the symbol on every return and throw from here on.
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        throw Error(QStringLiteral("条码无法生成：内存不足"));
    symbol->symbology = zintSymbology(symbology);
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    // The quiet zone is counted in modules on each side, and it is part of the vector's width.
    symbol->whitespace_width = kQuietModules;
    symbol->height = 50;
    const QByteArray bytes = data.toUtf8();
    // The final 0 is the rotation angle; the input is the UTF-8 bytes, to match UNICODE_MODE.
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()), 0);
    // Return codes below ZINT_ERROR are warnings and still give bars; errors and a missing vector
    // throw with zint's own errtxt.
    if (rc >= ZINT_ERROR || !symbol->vector)
        throw Error(QStringLiteral("条码无法生成：%1（%2）").arg(data, QString::fromUtf8(symbol->errtxt)));
    BarcodeBars out;
    out.size = QSizeF(symbol->vector->width, symbol->vector->height);
    for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next) {
        // Colour 1–8 are named colours; white (8) is a gap, not a bar.
        if (r->colour == 8)
            continue;
        out.bars.append(QRectF(r->x, r->y, r->width, r->height));
    }
    return out;
}

void drawBarcode(QPainter &painter, const QRectF &target, const BarcodeBars &bars)
{
    // An empty symbol size would make the scale factors divide by zero, so nothing is drawn.
    if (bars.size.isEmpty())
        return;
    // The x and y scales are separate, so the bars stretch to the target's shape: a 100×50 unit
    // symbol drawn into 50×20 gives sx 0.5 and sy 0.4.
    const double sx = target.width() / bars.size.width();
    const double sy = target.height() / bars.size.height();
    // save/restore keeps the pen, brush and antialiasing change from leaking into the caller's
    // painter.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // With antialiasing off, the bar edges stay hard and do not blur into grey.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const QRectF &r : bars.bars) {
        painter.drawRect(
            QRectF(target.left() + r.x() * sx, target.top() + r.y() * sy, r.width() * sx, r.height() * sy));
    }
    painter.restore();
}

} // namespace tushu::printing
