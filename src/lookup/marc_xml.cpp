/*
 * Parses MARCXML into TMarc records with a streaming QXmlStreamReader. Inside each record element,
 * the leader, control fields, data fields and subfields are gathered into XmlField values. At each
 * record's end, buildRecord chooses between CNMARC and MARC 21, replays the fields into a TMarc
 * and lets Rebuild check it. Input larger than kMaxXmlBytes, or any DTD or entity reference, gives
 * an empty list. A parse error before maxRecords records also gives an empty list, but a document
 * cut off early keeps the records already completed.
 */
#include "marc_xml.h"

#include "error.h"

#include <QXmlStreamReader>

namespace tushu::lookup {

namespace {

struct XmlField {
    QString tag;
    QChar ind1 = QLatin1Char(' ');
    QChar ind2 = QLatin1Char(' ');
    QString control; // a control field's value
    bool isControl = false;
    QList<QPair<QChar, QString>> subfields;
};

// An indicator must be a single letter or digit; anything else, such as an empty value, "#" or two
// characters, becomes a blank.
QChar indicator(const QString &text)
{
    return text.size() == 1 && (text.at(0).isDigit() || text.at(0).isLetter()) ? text.at(0) : QLatin1Char(' ');
}

bool isTag(const QString &tag)
{
    // A tag must be three ASCII letters or digits, like "245"; tags such as "24" or "2455" are
    // skipped along with their subfields.
    if (tag.size() != 3)
        return false;
    for (const QChar c : tag) {
        if (!c.isLetterOrNumber() || c.unicode() > 127)
            return false;
    }
    return true;
}

// One record's fields into a TMarc; false when it makes no record.
bool buildRecord(const QString &leader, const QList<XmlField> &fields, TMarc &out)
{
    // The first of 245 or 200 decides the format: 245 first means MARC 21, while 200 first, or
    // neither, means CNMARC.
    TMarcCategory type = mcCNMarc;
    for (const XmlField &f : fields) {
        if (f.tag == QLatin1String("245")) {
            type = mcUSMarc;
            break;
        }
        if (f.tag == QLatin1String("200"))
            break;
    }
    Q_UNUSED(leader);
    out.NewRecord(type);
    int kept = 0;
    for (const XmlField &f : fields) {
        // Fields 001 and 005 are dropped.
        if (f.tag == QLatin1String("001") || f.tag == QLatin1String("005"))
            continue;
        if (f.isControl || TMarc::isControlTag(f.tag, type)) {
            out.AddField(f.tag, f.control.trimmed());
            ++kept;
            continue;
        }
        out.AddEmptyField(f.tag, f.ind1, f.ind2);
        for (const auto &[code, value] : f.subfields)
            out.AddSubField(code, value);
        ++kept;
    }
    // A record left with no fields, such as one holding only 001 and 005, is not kept.
    if (kept == 0)
        return false;
    try {
        // When Rebuild throws, only that one record is dropped, not the whole document.
        out.Rebuild(true);
    } catch (const Error &) {
        return false;
    }
    return true;
}

} // namespace

QList<TMarc> recordsFromMarcXml(const QByteArray &xml, int maxRecords)
{
    QList<TMarc> out;
    if (xml.size() > kMaxXmlBytes)
        return out;
    QXmlStreamReader r(xml);
    // Entities are not ours to expand: a document that declares any is refused below.
    r.setEntityExpansionLimit(0);
    QString leader;
    QList<XmlField> fields;
    XmlField *current = nullptr;
    bool inRecord = false;
    // Reading stops once maxRecords records are built, and the rest of the document is left
    // unread.
    while (!r.atEnd() && out.size() < maxRecords) {
        const QXmlStreamReader::TokenType t = r.readNext();
        if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference)
            return {};
        if (t == QXmlStreamReader::StartElement) {
            const QStringView name = r.name();
            if (name == QLatin1String("record")) {
                inRecord = true;
                leader.clear();
                fields.clear();
                current = nullptr;
            } else if (!inRecord) {
                continue;
            } else if (name == QLatin1String("leader")) {
                leader = r.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (name == QLatin1String("controlfield")) {
                const QString tag = r.attributes().value(QLatin1String("tag")).toString();
                const QString value = r.readElementText(QXmlStreamReader::SkipChildElements);
                if (isTag(tag)) {
                    XmlField f;
                    f.tag = tag;
                    f.isControl = true;
                    f.control = value;
                    fields << f;
                }
                // A control field clears current, so stray subfields after it are not attached to
                // an earlier data field.
                current = nullptr;
            } else if (name == QLatin1String("datafield")) {
                const QString tag = r.attributes().value(QLatin1String("tag")).toString();
                current = nullptr;
                if (isTag(tag)) {
                    XmlField f;
                    f.tag = tag;
                    f.ind1 = indicator(r.attributes().value(QLatin1String("ind1")).toString());
                    f.ind2 = indicator(r.attributes().value(QLatin1String("ind2")).toString());
                    fields << f;
                    // current points into fields; it is reset whenever fields grows, since
                    // appending may move the elements.
                    current = &fields.last();
                }
            } else if (name == QLatin1String("subfield")) {
                const QString code = r.attributes().value(QLatin1String("code")).toString();
                const QString value = r.readElementText(QXmlStreamReader::SkipChildElements);
                // Only a single ASCII letter or digit code inside a kept data field is taken, with
                // its value trimmed.
                if (current && code.size() == 1 && code.at(0).unicode() < 128 && code.at(0).isLetterOrNumber())
                    current->subfields.append({code.at(0), value.trimmed()});
            }
        } else if (t == QXmlStreamReader::EndElement && r.name() == QLatin1String("record") && inRecord) {
            // The record is built when it closes, and the gathered fields are cleared for the next
            // record.
            inRecord = false;
            TMarc m;
            if (buildRecord(leader, fields, m))
                out << m;
            fields.clear();
            current = nullptr;
        }
    }
    // A truncated document keeps its completed records; any other error empties the result unless
    // maxRecords records were already collected.
    if (r.hasError() && r.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return out.size() >= maxRecords ? out : QList<TMarc> {};
    return out;
}

} // namespace tushu::lookup
