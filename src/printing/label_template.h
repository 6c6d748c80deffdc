#pragma once

#include "library.h"

#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace tushu::printing {

// What the rows of a template come from.
enum class LabelSource { Books, Periodicals, Readers, Items, Custom };

// The bar code kinds a template can choose.
enum class Symbology { Code128, Code39, Ean13 };

QString symbologyName(Symbology s); // "code128", "code39", "ean13"
// The kind of a name as written in a template; nullopt for an unknown one.
std::optional<Symbology> symbologyFromName(const QString &name);

struct LabelFont {
    QString family;
    double size = 9; // points
    bool bold = false;
};

// One thing drawn on every label. Measures in millimetres from the label's top-left corner.
struct LabelItem {
    enum class Kind { Text, Barcode, Photo };
    Kind kind = Kind::Text;
    QRectF rect;
    // Text: fixed text with {字段} replaced by the row's value of that field.
    // Barcode: the data, with the same replacement ("{书籍编号}").
    QString text;
    LabelFont font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    Symbology symbology = Symbology::Code128;
    bool showText = true; // barcode: the code printed below the bars
    QString field; // photo: the picture column ("image")
    bool frame = false; // a thin frame round the item
};

// A sheet of labels: the page, its margins, the label grid and the label's items.
// Measures in millimetres.
struct LabelTemplate {
    QString name; // base name under report/, e.g. "bookCode"
    QString title; // what it prints, e.g. "书籍条形码"
    LabelSource source = LabelSource::Books;
    QSizeF pageSize {210, 297};
    double marginLeft = 10, marginTop = 10;
    int columns = 3, rows = 10;
    QSizeF labelSize {63, 27};
    double gapX = 0, gapY = 0;
    bool labelFrame = false; // a thin frame round every label
    QList<LabelItem> items;

    int labelsPerPage() const { return qMax(1, columns) * qMax(1, rows); }
    // The label's rectangle on its page for a 0-based index within the page.
    QRectF labelRect(int indexOnPage) const;
    // Throws Error when the grid of labels with its margins and gaps does not fit on the
    // page: the labels beyond its edge would be counted but not printed.
    void checkFitsPage() const;

    QJsonObject toJson() const;
    // Reads the JSON of a template file; throws Error saying what is wrong.
    static LabelTemplate fromJson(const QJsonObject &json);
};

// The templates the program knows, by their base names under report/.
const QStringList &templateNames();
// The known name for a name in any letter case; empty when none matches.
QString canonicalTemplateName(const QString &name);
// The record kind a known template prints.
LabelSource templateSource(const QString &name);

// The template shipped with the program (a resource), for a known name.
LabelTemplate shippedTemplate(const QString &name);

// The library's template report/NAME.json (file name matched without regard to case). A
// missing or unreadable file, or only an old binary NAME.frf, gives the shipped template and
// a warning in `warnings`. Throws Error for a name the program does not know.
LabelTemplate loadTemplate(const Library &library, const QString &name, QStringList *warnings = nullptr);
// Writes report/NAME.json (through a temporary file). Throws Error when it cannot.
void saveTemplate(const Library &library, const LabelTemplate &t);
// Copies every shipped template the library's report/ folder lacks; returns the names copied.
QStringList installDefaultTemplates(const Library &library);

} // namespace tushu::printing
