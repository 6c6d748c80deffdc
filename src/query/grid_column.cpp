/*
 * GridColumn describes one list column: its field, title, width, alignment, format, visibility,
 * footer and emphasis. The constructor derives the alignment from the format, and the with...
 * setters return the column so they can be chained. formatValue turns a cell value into display
 * text according to the format. The name tables convert formats, horizontal alignments and footer
 * kinds to and from lower-case names. visibleColumns keeps the shown columns in their order.
 */
#include "grid_column.h"

#include "database.h"
#include "dates.h"
#include "money.h"

#include <cmath>

namespace tushu::query {

GridColumn::GridColumn(QString field_, QString title_, int width_, ColumnFormat format_)
    : field(std::move(field_)),
      title(std::move(title_)),
      width(width_),
      alignment(defaultAlignment(format_)),
      format(format_)
{
}

GridColumn GridColumn::rowNumber(const QString &title, int width)
{
    // A row number column has an empty field and Integer format, but it is centred instead of
    // right-aligned.
    GridColumn c(QString(), title, width, ColumnFormat::Integer);
    c.alignment = Qt::AlignHCenter;
    return c;
}

// Returning *this lets calls chain, as in GridColumn(...).withFooter(...).hidden().
GridColumn &GridColumn::withFooter(FooterKind kind, const QString &text)
{
    footer = kind;
    footerText = text;
    return *this;
}

GridColumn &GridColumn::withAlignment(Qt::Alignment a)
{
    alignment = a;
    return *this;
}

GridColumn &GridColumn::hidden()
{
    visible = false;
    return *this;
}

GridColumn &GridColumn::withEmphasis(const QColor &textColour, bool boldFont)
{
    colour = textColour;
    bold = boldFont;
    return *this;
}

QColor emphasisRed()
{
    return QColor(Qt::red);
}

QColor emphasisBlue()
{
    return QColor(Qt::blue);
}

Qt::Alignment defaultAlignment(ColumnFormat format)
{
    switch (format) {
    case ColumnFormat::Money:
    case ColumnFormat::Integer:
    case ColumnFormat::Percent:
        return Qt::AlignRight;
    case ColumnFormat::Date:
        return Qt::AlignHCenter;
    case ColumnFormat::Text:
        break;
    }
    return Qt::AlignLeft;
}

QString formatMoneyText(qint64 fen)
{
    const bool negative = fen < 0;
    // The magnitude of the smallest qint64 does not fit; amounts never come near it.
    const quint64 magnitude = negative ? quint64(0) - quint64(fen) : quint64(fen);
    // For example, -123456789 fen gives the magnitude 123456789, whole "1234567", grouped
    // "1,234,567" and cents "89", so the result is "-￥1,234,567.89".
    const QString whole = QString::number(magnitude / 100);
    QString grouped;
    grouped.reserve(whole.size() + whole.size() / 3);
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A comma goes before position i when the number of digits left from i is a multiple of 3:
        // in "1234567" that happens at i = 1 and i = 4.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += whole.at(i);
    }
    // Cents are padded to two digits, so 5 fen becomes "￥0.05".
    const QString cents = QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-￥") : QStringLiteral("￥")) + grouped + QLatin1Char('.') + cents;
}

QString formatValue(const QVariant &value, ColumnFormat format)
{
    // A null or invalid value gives empty text whatever the format.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (format) {
    case ColumnFormat::Text:
        break;
    case ColumnFormat::Money:
        return formatMoneyText(Money::fromVariant(value).fen());
    case ColumnFormat::Date: {
        const QDate d = dateFromDb(value);
        // A value that cannot be read as a date is shown as it is.
        return d.isValid() ? formatDate(d) : value.toString();
    }
    case ColumnFormat::Integer: {
        bool ok = false;
        // A whole number is tried first. A text such as "12.6" fails here, then reads as a double
        // and rounds to 13. NaN and infinity fail the finite check and fall through to toString.
        const qlonglong n = value.toLongLong(&ok);
        if (ok)
            return QString::number(n);
        const double x = value.toDouble(&ok);
        if (ok && std::isfinite(x))
            return QString::number(std::llround(x));
        break;
    }
    case ColumnFormat::Percent: {
        bool ok = false;
        const double x = value.toDouble(&ok);
        // The value is already the percentage, not a fraction, so 12.5 gives "12.50%".
        if (ok && std::isfinite(x))
            return QString::number(x, 'f', 2) + QLatin1Char('%');
        break;
    }
    }
    // Text, and any value whose conversion failed, is shown through toString.
    return value.toString();
}

namespace {

struct NamePair {
    const char *name;
    int value;
};

// An unknown value gives the table's first name ("text", "left" or "none"), so the result is never
// empty.
template<std::size_t N> QString nameOf(const NamePair (&table)[N], int value)
{
    for (const NamePair &p : table)
        if (p.value == value)
            return QString::fromLatin1(p.name);
    return QString::fromLatin1(table[0].name);
}

// The name must match exactly, case included; on failure *value is left untouched.
template<std::size_t N> bool valueOf(const NamePair (&table)[N], const QString &name, int *value)
{
    for (const NamePair &p : table) {
        if (name == QLatin1String(p.name)) {
            *value = p.value;
            return true;
        }
    }
    return false;
}

const NamePair kFormats[] = {
    {"text", int(ColumnFormat::Text)},
    {"money", int(ColumnFormat::Money)},
    {"date", int(ColumnFormat::Date)},
    {"integer", int(ColumnFormat::Integer)},
    {"percent", int(ColumnFormat::Percent)},
};

const NamePair kAlignments[] = {
    {"left", int(Qt::AlignLeft)},
    {"center", int(Qt::AlignHCenter)},
    {"right", int(Qt::AlignRight)},
};

const NamePair kFooters[] = {
    {"none", int(FooterKind::None)},
    {"text", int(FooterKind::Text)},
    {"count", int(FooterKind::Count)},
    {"sum", int(FooterKind::Sum)},
};

} // namespace

QString formatName(ColumnFormat format)
{
    return nameOf(kFormats, int(format));
}

bool formatFromName(const QString &name, ColumnFormat *format)
{
    int v = 0;
    if (!valueOf(kFormats, name, &v))
        return false;
    *format = ColumnFormat(v);
    return true;
}

QString alignmentName(Qt::Alignment alignment)
{
    // Vertical bits are masked off, so AlignRight | AlignVCenter gives "right". A horizontal value
    // that is not in the table, such as AlignJustify, gives "left".
    return nameOf(kAlignments, int(alignment & Qt::AlignHorizontal_Mask));
}

bool alignmentFromName(const QString &name, Qt::Alignment *alignment)
{
    int v = 0;
    if (!valueOf(kAlignments, name, &v))
        return false;
    *alignment = Qt::Alignment(v);
    return true;
}

QString footerName(FooterKind kind)
{
    return nameOf(kFooters, int(kind));
}

bool footerFromName(const QString &name, FooterKind *kind)
{
    int v = 0;
    if (!valueOf(kFooters, name, &v))
        return false;
    *kind = FooterKind(v);
    return true;
}

// The columns keep their order, and hidden ones are dropped.
GridColumns visibleColumns(const GridColumns &columns)
{
    GridColumns out;
    for (const GridColumn &c : columns)
        if (c.visible)
            out.append(c);
    return out;
}

} // namespace tushu::query
