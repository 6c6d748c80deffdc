#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>
#include <Qt>

namespace tushu::query {

// How a column shows its values.
enum class ColumnFormat {
    Text, // as stored
    Money, // "￥1,234.50": yuan with a thousands separator and two decimals
    Date, // yyyy-MM-dd
    Integer, // a whole number
    Percent, // a share in per cent with two decimals: "12.50%"
};

// What the footer band shows under a column.
enum class FooterKind {
    None,
    Text, // footerText as it stands, e.g. "合计" or "本页合计"
    Count, // the number of rows of the whole result
    Sum, // the sum of the column over the whole result, in the column's format
};

// One column of a list: which field of the result it shows and how. A list screen
// designs its columns in display order; the operator's choices (titles, widths,
// visibility, order) come back from the layout file in the same form.
struct GridColumn {
    QString field; // the column's name in the result; empty for the row-number column
    QString title;
    int width = 80; // pixels on the screen
    bool visible = true;
    Qt::Alignment alignment = Qt::AlignLeft;
    ColumnFormat format = ColumnFormat::Text;
    FooterKind footer = FooterKind::None;
    QString footerText; // for FooterKind::Text
    // Emphasis of the cells, from the list's design: a text colour (invalid: the grid's
    // own) and a bold font.
    QColor colour;
    bool bold = false;

    GridColumn() = default;
    // A column with the usual alignment of its format (numbers right, dates centred).
    GridColumn(QString field, QString title, int width = 80, ColumnFormat format = ColumnFormat::Text);

    // The "序号" column: the 1-based number of the row.
    static GridColumn rowNumber(const QString &title = QStringLiteral("序号"), int width = 40);
    bool isRowNumber() const { return field.isEmpty(); }

    // Builder-style setters for designing columns in one expression.
    GridColumn &withFooter(FooterKind kind, const QString &text = QString());
    GridColumn &withAlignment(Qt::Alignment a);
    GridColumn &hidden();
    GridColumn &withEmphasis(const QColor &textColour, bool boldFont);

    friend bool operator==(const GridColumn &, const GridColumn &) = default;
};

using GridColumns = QList<GridColumn>;

// The emphasis colours of the lists: figures that matter in red, states and what is left in blue.
QColor emphasisRed();
QColor emphasisBlue();

// The usual alignment of a format: Money and Integer right, Date centred, Text left.
Qt::Alignment defaultAlignment(ColumnFormat format);

// "￥1,234.50", "-￥0.05": the grid's money text.
QString formatMoneyText(qint64 fen);
// A value of the result as a column of the given format shows it; null gives "".
QString formatValue(const QVariant &value, ColumnFormat format);

// The names the layout file uses for formats, alignments and footers.
QString formatName(ColumnFormat format);
bool formatFromName(const QString &name, ColumnFormat *format);
QString alignmentName(Qt::Alignment alignment);
bool alignmentFromName(const QString &name, Qt::Alignment *alignment);
QString footerName(FooterKind kind);
bool footerFromName(const QString &name, FooterKind *kind);

// The visible columns, in order.
GridColumns visibleColumns(const GridColumns &columns);

} // namespace tushu::query
