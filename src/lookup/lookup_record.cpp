/*
 * Turns a MARC record into the column values of a book or periodical row, and cleans values for
 * storage. reportedValues reads each subfield in kReported straight from a CNMARC record. For MARC
 * 21 it reads the first non-empty mapped field instead, with trailing ISBD punctuation removed.
 * bookValues or periodicalValues then map those subfield values onto columns, and recordFromMarc
 * picks between them by key. cleanValue and columnLimit also serve the database look-ups, and
 * normalizedIdentifier strips an identifier down to digits and X.
 */
#include "lookup_record.h"

#include "book_rules.h"
#include "money.h"

#include <QRegularExpression>

namespace tushu::lookup {

namespace {

// The reported subfields, in the order the services give them.
const QStringList kReported = {QStringLiteral("010d"), QStringLiteral("011d"), QStringLiteral("091a"),
    QStringLiteral("101a"), QStringLiteral("200a"), QStringLiteral("200d"), QStringLiteral("200f"),
    QStringLiteral("200h"), QStringLiteral("205a"), QStringLiteral("210a"), QStringLiteral("210c"),
    QStringLiteral("210d"), QStringLiteral("215a"), QStringLiteral("215d"), QStringLiteral("330a"),
    QStringLiteral("606a"), QStringLiteral("610a"), QStringLiteral("690a")};

// Where a MARC 21 record keeps what a CNMARC subfield holds; the first that has a value wins.
const QHash<QString, QStringList> kMarc21 = {
    {QStringLiteral("010d"), {QStringLiteral("020c")}},
    {QStringLiteral("011d"), {QStringLiteral("022c"), QStringLiteral("020c")}},
    {QStringLiteral("101a"), {QStringLiteral("041a")}},
    {QStringLiteral("200a"), {QStringLiteral("245a")}},
    {QStringLiteral("200d"), {QStringLiteral("245b")}},
    {QStringLiteral("200f"), {QStringLiteral("245c"), QStringLiteral("100a"), QStringLiteral("110a")}},
    {QStringLiteral("200h"), {QStringLiteral("245n")}},
    {QStringLiteral("205a"), {QStringLiteral("250a")}},
    {QStringLiteral("210a"), {QStringLiteral("260a"), QStringLiteral("264a")}},
    {QStringLiteral("210c"), {QStringLiteral("260b"), QStringLiteral("264b")}},
    {QStringLiteral("210d"), {QStringLiteral("260c"), QStringLiteral("264c")}},
    {QStringLiteral("215a"), {QStringLiteral("300a")}},
    {QStringLiteral("215d"), {QStringLiteral("300c")}},
    {QStringLiteral("330a"), {QStringLiteral("520a")}},
    {QStringLiteral("606a"), {QStringLiteral("650a")}},
    {QStringLiteral("610a"), {QStringLiteral("653a")}},
    {QStringLiteral("690a"), {QStringLiteral("084a"), QStringLiteral("082a"), QStringLiteral("050a")}},
};

QString firstValue(const TMarc &record, const QString &tagCode)
{
    // The code is split into a three-character tag and the subfield letter after it, so "200a"
    // reads tag 200, subfield a. The first occurrence wins, and no occurrence gives an empty
    // string.
    const TStrArr values = record.GetSubFieldData(tagCode.left(3), tagCode.at(3));
    return values.isEmpty() ? QString() : values.first();
}

// MARC 21 values end in the punctuation that joined them to the next subfield.
QString withoutIsbdPunctuation(QString text)
{
    text = text.trimmed();
    // Repeats until no joining mark is left at the end, so "London ; :" becomes "London".
    while (!text.isEmpty()
        && (text.endsWith(QLatin1Char('/')) || text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char(';'))
            || text.endsWith(QLatin1Char(',')) || text.endsWith(QLatin1Char('='))))
        text = text.chopped(1).trimmed();
    return text;
}

QString joined(const QStringList &parts)
{
    // Blank parts are dropped so no double spaces appear; a title "数学" with an empty 200d gives
    // just "数学".
    QStringList kept;
    for (const QString &p : parts) {
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    }
    return kept.join(QLatin1Char(' '));
}

void put(QHash<QString, QString> &out, const QString &column, const QString &value)
{
    out.insert(column, cleanValue(value, columnLimit(column)));
}

} // namespace

QStringList reportedSubfields()
{
    return kReported;
}

QString cleanValue(const QString &text, int maxLength)
{
    QString out;
    // Reserves at most the limit plus a margin, in line with the early stop below.
    out.reserve(qMin<qsizetype>(text.size(), maxLength + 16));
    for (const QChar c : text) {
        // Line breaks and tabs become spaces; other control and format characters are dropped.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            out += QLatin1Char(' ');
        else if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            out += c;
        // Scanning stops once the output passes maxLength + 64, which bounds the work on long
        // input; the cut to maxLength follows the trim. For example, a 1000-character abstract
        // with limit 4000 is kept whole, while a 1000-character title is scanned to 320 characters
        // and cut to 255.
        if (out.size() > maxLength + 64)
            break;
    }
    out = out.trimmed();
    if (out.size() > maxLength)
        out = out.left(maxLength).trimmed();
    return out;
}

int columnLimit(const QString &column)
{
    // 内容简介 allows 4000 characters and every other column 255, the same limits reportedValues uses
    // for 330a and the rest.
    return column == QStringLiteral("内容简介") ? 4000 : 255;
}

QHash<QString, QString> reportedValues(const TMarc &record)
{
    QHash<QString, QString> out;
    // MARC 21 is recognized by MarcType; every other type is read as CNMARC subfields directly.
    const bool marc21 = record.MarcType() == mcUSMarc;
    for (const QString &key : kReported) {
        QString value;
        if (marc21) {
            for (const QString &source : kMarc21.value(key)) {
                value = withoutIsbdPunctuation(firstValue(record, source));
                if (!value.isEmpty())
                    break;
            }
            // The language of a MARC 21 record without 041 is in 008/35-37.
            if (value.isEmpty() && key == QStringLiteral("101a")) {
                const TStrArr f008 = record.GetFieldData(QStringLiteral("008"));
                // The 008 field must be at least 38 characters long so that positions 35 to 37
                // exist.
                if (!f008.isEmpty() && f008.first().size() >= 38)
                    value = f008.first().mid(35, 3).trimmed();
            }
        } else {
            value = firstValue(record, key);
        }
        // Each reported subfield gets an entry, possibly empty.
        out.insert(key, cleanValue(value, key == QStringLiteral("330a") ? 4000 : 255));
    }
    return out;
}

QHash<QString, QString> bookValues(const QHash<QString, QString> &s)
{
    QHash<QString, QString> out;
    // The title joins 200a and 200d with a space.
    put(out, QStringLiteral("书籍名称"), joined({s.value(QStringLiteral("200a")), s.value(QStringLiteral("200d"))}));
    put(out, QStringLiteral("出版社名"), s.value(QStringLiteral("210c")));
    put(out, QStringLiteral("作者信息"), s.value(QStringLiteral("200f")));
    put(out, QStringLiteral("出版地点"), s.value(QStringLiteral("210a")));
    put(out, QStringLiteral("出版日期"), s.value(QStringLiteral("210d")));
    // An empty 010d gives "0"; otherwise the price is read out of the text. This value is inserted
    // directly rather than through put.
    const QString price = s.value(QStringLiteral("010d")).trimmed();
    out.insert(QStringLiteral("书籍价格"), price.isEmpty() ? QStringLiteral("0") : priceInText(price).toString());
    put(out, QStringLiteral("书籍页码"), s.value(QStringLiteral("215a")));
    put(out, QStringLiteral("书籍开本"), s.value(QStringLiteral("215d")));
    put(out, QStringLiteral("所属语种"), s.value(QStringLiteral("101a")));
    put(out, QStringLiteral("书籍版次"), s.value(QStringLiteral("205a")));
    put(out, QStringLiteral("中图分类"), s.value(QStringLiteral("690a")));
    put(out, QStringLiteral("分类名称"), s.value(QStringLiteral("606a")));
    put(out, QStringLiteral("内容简介"), s.value(QStringLiteral("330a")));
    put(out, QStringLiteral("当前本数"), s.value(QStringLiteral("200h")));
    return out;
}

QHash<QString, QString> periodicalValues(const QHash<QString, QString> &s)
{
    QHash<QString, QString> out;
    put(out, QStringLiteral("期刊名称"),
        joined({s.value(QStringLiteral("200a")), s.value(QStringLiteral("200d")), s.value(QStringLiteral("200h"))}));
    put(out, QStringLiteral("出版社名"), s.value(QStringLiteral("210c")));
    put(out, QStringLiteral("主编信息"), s.value(QStringLiteral("200f")));
    put(out, QStringLiteral("出版地点"), s.value(QStringLiteral("210a")));
    // The price: the digits and points of 011$d read as a number, one decimal.
    QString digits;
    // For example, "CNY12.50" keeps "12.50" and stores "12.5". A text with no digits, or with two
    // points as in "1.2.3", fails to parse and stores "0".
    for (const QChar c : s.value(QStringLiteral("011d"))) {
        if (c.isDigit() || c == QLatin1Char('.'))
            digits += c;
    }
    bool ok = false;
    const double price = digits.toDouble(&ok);
    out.insert(QStringLiteral("期刊价格"), ok ? QString::number(price, 'f', 1) : QStringLiteral("0"));
    put(out, QStringLiteral("期刊页数"), s.value(QStringLiteral("215a")));
    put(out, QStringLiteral("期刊开本"), s.value(QStringLiteral("215d")));
    put(out, QStringLiteral("所属语种"), s.value(QStringLiteral("101a")));
    put(out, QStringLiteral("中图分类"), s.value(QStringLiteral("690a")));
    put(out, QStringLiteral("分类名称"), s.value(QStringLiteral("606a")));
    put(out, QStringLiteral("出版日期"), s.value(QStringLiteral("210d")));
    put(out, QStringLiteral("书籍版次"), s.value(QStringLiteral("205a")));
    put(out, QStringLiteral("内容简介"), s.value(QStringLiteral("330a")));
    put(out, QStringLiteral("当前本数"), s.value(QStringLiteral("200h")));
    return out;
}

LookupRecord recordFromMarc(const TMarc &marc, LookupKey key, const QString &identifier, const QString &source)
{
    LookupRecord r;
    r.identifier = identifier;
    r.source = source;
    const QHash<QString, QString> reported = reportedValues(marc);
    // An ISSN key builds periodical columns; every other key builds book columns.
    r.values = key == LookupKey::Issn ? periodicalValues(reported) : bookValues(reported);
    return r;
}

QString normalizedIdentifier(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        // Hyphens and spaces are skipped and x becomes X; any other character rejects the whole
        // text.
        if (c == QLatin1Char('-') || c.isSpace())
            continue;
        if (c == QLatin1Char('x') || c == QLatin1Char('X'))
            out += QLatin1Char('X');
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
        else
            return {};
    }
    // The result must be 8 to 13 characters, with X allowed only last. So "978-7-111-12345-6"
    // gives "9787111123456", while "X1234567" is rejected.
    static const QRegularExpression shape(QStringLiteral("^[0-9]{7,12}[0-9X]$"));
    return shape.match(out).hasMatch() ? out : QString();
}

} // namespace tushu::lookup
