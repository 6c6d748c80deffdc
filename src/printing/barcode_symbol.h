#pragma once

#include "label_template.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace tushu::printing {

// A bar code as libzint lays it out: the dark bars as rectangles, in units of the
// symbol's own size (the quiet zones on both sides included).
struct BarcodeBars {
    QList<QRectF> bars;
    QSizeF size;
};

// Encodes data in a bar code of the kind. Throws Error with the reason when the data
// cannot be put in that kind (a character Code 39 lacks, an EAN-13 that is not 12 or 13
// digits or has a wrong check digit, an empty text).
BarcodeBars encodeBarcode(Symbology symbology, const QString &data);

// Draws the bars stretched over target (painter units) as filled rectangles: vectors that
// stay sharp at any printer resolution.
void drawBarcode(QPainter &painter, const QRectF &target, const BarcodeBars &bars);

} // namespace tushu::printing
