#pragma once

#include "label_records.h"
#include "label_template.h"

#include <QPageLayout>
#include <QStringList>
#include <functional>

class QPainter;
class QPagedPaintDevice;

namespace tushu::printing {

// What a run printed, and what it could not print as it should.
struct RenderSummary {
    int labels = 0;
    int pages = 0;
    bool stopped = false;
    // Record numbers whose photo was missing or could not be read: their cards have an empty photo box.
    QStringList withoutPhoto;
    // "code：reason" for the codes that cannot be put in the template's bar code kind.
    QStringList badCodes;
};

// The template's page, without printer margins (the template places everything itself).
QPageLayout templatePageLayout(const LabelTemplate &t);

// A text of the template with every {字段} replaced by the row's value of that field.
QString fillFields(const QString &text, const LabelRow &row);

// Draws one label with its top-left corner at topLeft (millimetres on the painter's
// device, whose dots per millimetre are dotsPerMm).
void drawLabel(QPainter &painter, const LabelTemplate &t, const LabelRow &row, const QPointF &topLeftMm,
    double dotsPerMm, RenderSummary &summary);

// Draws the labels of the records on the pages of the device the painter is active on
// (a printer, the preview's printer or a PDF writer), whose page layout is the template's.
// Reads the records one sheet at a time. `stop` is asked between sheets; true ends the run.
RenderSummary renderLabels(const LabelTemplate &t, LabelRecords &records, QPainter &painter, QPagedPaintDevice &device,
    const std::function<bool()> &stop = {});

// The pages (from 1) whose labels show the text (without regard to case), as the run lays them out.
QList<int> pagesWithText(const LabelTemplate &t, LabelRecords &records, const QString &text);

// The labels as a PDF file, written as writePdfFile writes (libraryHomes: the library folders
// whose database, settings, backups and logs it may not replace). Throws Error when the
// labels do not fit on the page, the file may not or cannot be written or the records
// cannot be read.
RenderSummary writeLabelsPdf(
    const LabelTemplate &t, LabelRecords &records, const QString &path, const QStringList &libraryHomes = {});

} // namespace tushu::printing
