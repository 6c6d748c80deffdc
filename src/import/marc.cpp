/*
 * Reads the CNMARC and USMARC field dictionaries and holds one MARC record both as its ISO 2709
 * text (or the raw bytes it came from) and as a list of named fields. Text or bytes are decoded
 * into a marc::RawRecord, and build() turns that into TField entries. Element 0 of that list is
 * the leader under "hdr", and each field and subfield is named from the dictionary of the detected
 * variant. Editing calls (NewRecord, AddField, AddSubField) change only the field list. Rebuild()
 * and toIso2709() write the list back through rawFields() and leader(), and Rebuild() then parses
 * the result again, so text and fields agree once more.
 */
#include "marc.h"

#include "clock.h"
#include "error.h"
#include "library.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace tushu {

namespace {

// Pseudo-tag for the leader, kept as element 0 of the field list; rawFields() and toIso2709() skip
// it.
const QString kHeaderTag = QStringLiteral("hdr");
const QString kNonStandard = QStringLiteral("非标准字段");
const QChar kDelimiter = QLatin1Char(marc::kSubfieldDelimiter);

// A missing or unreadable resource gives an empty dictionary, so every tag is then named as
// non-standard.
MarcDictionary loadDictionary(const QString &resource)
{
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return MarcDictionary::parse(f.readAll());
}

// Tags that are not all digits sort as 0, for example "ABC" → 0, which puts them ahead of "001" in
// Rebuild's stable sort.
int tagNumber(const QString &tag)
{
    bool ok = false;
    const int n = tag.toInt(&ok);
    return ok ? n : 0;
}

// Used when no "hdr" field exists or a new record is started; any category other than mcUSMarc
// gets the second leader.
QString defaultLeader(TMarcCategory type)
{
    return type == mcUSMarc ? QStringLiteral("00357cam  2200205 a 4500") : QStringLiteral("00423nam0 2200229   450 ");
}

} // namespace

// ---------------------------------------------------------------------------
// Field dictionaries

const MarcDictionary &MarcDictionary::of(TMarcCategory category)
{
    // Function-local statics, so each file is read once, on the first call, and shared by every
    // TMarc after that.
    static const MarcDictionary cn = loadDictionary(Library::dataPath(QStringLiteral("marc/CNMarc.txt")));
    static const MarcDictionary us = loadDictionary(Library::dataPath(QStringLiteral("marc/USMarc.txt")));
    return category == mcUSMarc ? us : cn;
}

MarcDictionary MarcDictionary::parse(const QByteArray &bytes)
{
    MarcDictionary d;
    QString text;
    // Text that is not valid UTF-8 is taken as GB18030, which covers GBK.
    if (marc::isValidUtf8(bytes)) {
        text = QString::fromUtf8(bytes);
    } else {
        QStringDecoder gbk("GB18030");
        text = gbk.decode(bytes);
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Trimming also drops the CR of CR LF lines.
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const QStringList items = line.split(QLatin1Char(','));
        // A line needs the tag, short name and full name. Shorter lines, or lines with an empty
        // tag, are skipped.
        if (items.size() < 3 || items.at(0).trimmed().isEmpty())
            continue;
        TVerifier v;
        v.Tag = items.at(0).trimmed();
        v.Name = items.at(1).trimmed();
        v.FullName = items.at(2).trimmed();
        if (items.size() > 3) {
            const QString flags = items.at(3).trimmed();
            // The first flag digit marks the field mandatory and the second marks it repeatable. A
            // missing digit counts as not set.
            v.Mandatory = flags.size() > 0 && flags.at(0) == QLatin1Char('1');
            v.Repeatable = flags.size() > 1 && flags.at(1) == QLatin1Char('1');
        }
        if (items.size() > 4)
            v.Ind1Values = items.at(4).trimmed();
        if (items.size() > 5)
            v.Ind2Values = items.at(5).trimmed();
        for (qsizetype i = 6; i < items.size(); ++i) {
            const QString item = items.at(i).trimmed();
            if (item.isEmpty())
                continue;
            TSubVerifier s;
            // Each subfield item is packed as code, mandatory digit, repeatable digit, then the
            // name. For example "a11Title" gives code 'a', both flags set, and the name "Title".
            s.Code = item.at(0);
            s.Mandatory = item.size() > 1 && item.at(1) == QLatin1Char('1');
            s.Repeatable = item.size() > 2 && item.at(2) == QLatin1Char('1');
            s.Name = item.mid(3);
            v.SubVerifiers.append(s);
        }
        // With duplicate tags, only the first entry is indexed, but every entry is still appended
        // to m_verifiers.
        if (!d.m_index.contains(v.Tag)) {
            d.m_index.insert(v.Tag, d.m_verifiers.size());
            bool numeric = false;
            const int n = v.Tag.size() == 3 ? v.Tag.toInt(&numeric) : -1;
            // Only three-digit numeric tags get a slot in the 0–999 table, and find() answers
            // those without hashing.
            if (numeric && n >= 0 && n < 1000 && v.Tag.at(0).isDigit())
                d.m_numeric[size_t(n)] = int(d.m_verifiers.size());
        }
        d.m_verifiers.append(v);
    }
    // Each entry's subfields by code, for the names of a record's subfields.
    d.m_codes.resize(size_t(d.m_verifiers.size()));
    for (qsizetype i = 0; i < d.m_verifiers.size(); ++i) {
        std::array<qint8, 128> &codes = d.m_codes[size_t(i)];
        codes.fill(-1);
        const QList<TSubVerifier> &subs = d.m_verifiers.at(i).SubVerifiers;
        // The entry's subfields are walked backwards so that the first one listed wins. Subfields
        // a, b, a give codes['a'] = 0. Indexes stop below 127 so they fit in qint8.
        for (qsizetype k = subs.size() - 1; k >= 0 && k < 127; --k) {
            const char16_t c = subs.at(k).Code.unicode();
            if (c < 128)
                codes[c] = qint8(k);
        }
    }
    return d;
}

const TVerifier *MarcDictionary::find(const QString &tag) const
{
    // An all-digit three-character tag is looked up only in the numeric table. Any other tag goes
    // through the hash.
    if (tag.size() == 3) {
        const char16_t a = tag.at(0).unicode(), b = tag.at(1).unicode(), c = tag.at(2).unicode();
        if (a >= '0' && a <= '9' && b >= '0' && b <= '9' && c >= '0' && c <= '9') {
            const int at = m_numeric[size_t((a - '0') * 100 + (b - '0') * 10 + (c - '0'))];
            return at < 0 ? nullptr : &m_verifiers.at(at);
        }
    }
    const auto it = m_index.constFind(tag);
    return it == m_index.constEnd() ? nullptr : &m_verifiers.at(*it);
}

const TSubVerifier *MarcDictionary::findSubfield(const TVerifier &entry, QChar code) const
{
    // The entry's position is recovered from its address. An entry from another dictionary, or a
    // code at or above 128, falls back to the linear scan.
    const qsizetype at = &entry - m_verifiers.constData();
    const char16_t c = code.unicode();
    if (at >= 0 && at < qsizetype(m_codes.size()) && c < 128) {
        const qint8 i = m_codes[size_t(at)][c];
        return i < 0 ? nullptr : &entry.SubVerifiers.at(i);
    }
    for (const TSubVerifier &s : entry.SubVerifiers) {
        if (s.Code == code)
            return &s;
    }
    return nullptr;
}

// A static linear scan, usable with an entry from any dictionary, where findSubfield needs the
// table of this one.
QString MarcDictionary::subfieldName(const TVerifier &entry, QChar code)
{
    for (const TSubVerifier &s : entry.SubVerifiers) {
        if (s.Code == code)
            return s.Name;
    }
    return {};
}

// ---------------------------------------------------------------------------
// TMarc

TMarc::TMarc() : m_dictionary(&MarcDictionary::of(mcCNMarc))
{
}

bool TMarc::isControlTag(const QString &tag, TMarcCategory type)
{
    if (tag == kHeaderTag)
        return true;
    // 001-009 are control fields in both variants (and in any ISO 2709 record); the
    // variant only decides which of them it defines.
    Q_UNUSED(type);
    // "001" to "009" are control tags; "000", "010" and "hdr" follow their own rules, and "hdr" is
    // also reported as control.
    return tag.size() == 3 && tag.at(0) == QLatin1Char('0') && tag.at(1) == QLatin1Char('0') && tag.at(2).isDigit()
        && tag.at(2) != QLatin1Char('0');
}

// Fields are checked in the order given, so a record holding both 245 and 200 takes the variant of
// whichever comes first. A record with neither gives mcUnKnown.
TMarcCategory TMarc::detectType(const QList<marc::RawField> &fields)
{
    for (const marc::RawField &f : fields) {
        if (f.tag == QLatin1String("245"))
            return mcUSMarc;
        if (f.tag == QLatin1String("200"))
            return mcCNMarc;
    }
    return mcUnKnown;
}

namespace {

// Assigns shared text unless the target holds it already (fields are refilled record
// after record with mostly the same names).
inline void share(QString &target, const QString &value)
{
    // Two QStrings with the same data pointer and size already share storage, so the assignment
    // and its reference-count traffic are skipped.
    if (target.constData() != value.constData() || target.size() != value.size())
        target = value;
}

} // namespace

void TMarc::name(TField &field) const
{
    const TVerifier *entry = m_dictionary->find(field.Tag);
    // A tag the dictionary lacks gets the non-standard label for both names, and its subfields
    // lose any names left from an earlier record.
    if (!entry) {
        share(field.Name, kNonStandard);
        share(field.FullName, kNonStandard);
        for (TSubField &s : field.SubFields)
            s.Name.clear();
        return;
    }
    share(field.Name, entry->Name);
    share(field.FullName, entry->FullName);
    for (TSubField &s : field.SubFields) {
        const TSubVerifier *sub = m_dictionary->findSubfield(*entry, s.Code);
        if (sub)
            share(s.Name, sub->Name);
        else
            s.Name.clear();
    }
}

// Splits one directory field's text into indicators, Data and subfields, reusing f's existing
// storage where it can.
void TMarc::fillField(TField &f, const QString &tag, QString &&text) const
{
    share(f.Tag, tag);
    f.Ind1 = QLatin1Char(' ');
    f.Ind2 = QLatin1Char(' ');
    if (isControlTag(tag, m_type)) {
        f.Data = std::move(text);
        f.SubFields.clear();
        f.SubFieldCount = 0;
        name(f);
        return;
    }
    const qsizetype first = text.indexOf(kDelimiter);
    // With no delimiter the first two characters are indicators. A delimiter at position 0 or 1
    // means fewer indicators: "1Da…" sets only Ind1.
    const qsizetype indicators = first < 0 ? 2 : qMin<qsizetype>(first, 2);
    if (indicators > 0 && text.size() > 0)
        f.Ind1 = text.at(0);
    if (indicators > 1 && text.size() > 1)
        f.Ind2 = text.at(1);
    // A field without subfields keeps what follows its indicators, so that writing it
    // back gives the same text.
    f.Data = std::move(text);
    // Worked example, with D standing for the delimiter. "10DaTitleDbSub" gives Ind1 '1', Ind2
    // '0', Data "DaTitleDbSub", then subfields a="Title" and b="Sub". "10abc" gives Data "abc" and
    // no subfields.
    f.Data.remove(0, first < 0 ? qMin<qsizetype>(2, f.Data.size()) : first);
    const QStringView data(f.Data);
    qsizetype at = first < 0 ? -1 : 0;
    qsizetype count = 0;
    while (at >= 0) {
        const qsizetype next = data.indexOf(kDelimiter, at + 1);
        const qsizetype end = next < 0 ? data.size() : next;
        // An empty subfield (a delimiter with no code) is passed over.
        if (end > at + 1) {
            // The value starts after the delimiter and code. A delimiter followed only by its code
            // yields an empty value, not a skipped one.
            const QStringView value = data.mid(at + 2, end - at - 2);
            if (count < f.SubFields.size()) {
                // The subfield of the previous record in this place lends its storage.
                TSubField &sub = f.SubFields[count];
                sub.Code = data.at(at + 1);
                sub.Data.resize(value.size());
                std::copy(value.begin(), value.end(), sub.Data.begin());
            } else {
                f.SubFields.append({data.at(at + 1), QString(), value.toString()});
            }
            ++count;
        }
        at = next;
    }
    // Shrinks the list so that subfields left over from a longer earlier record are dropped.
    f.SubFields.resize(count);
    f.SubFieldCount = int(count);
    name(f);
}

TField TMarc::makeField(const QString &tag, const QString &text) const
{
    TField f;
    // Copies text because fillField consumes it.
    fillField(f, tag, QString(text));
    return f;
}

void TMarc::build(marc::RawRecord &raw, bool detect)
{
    if (detect) {
        // Detection runs only when asked. Otherwise the current type and dictionary stay as they
        // are.
        m_type = detectType(raw.fields);
        m_dictionary = &MarcDictionary::of(m_type);
    }
    m_code = raw.unit;
    m_charset = raw.charset;
    // The list keeps its elements' storage from record to record.
    m_fields.resize(raw.fields.size() + 1);
    TField &header = m_fields[0];
    header.Tag = kHeaderTag;
    header.Data = raw.leader;
    header.Ind1 = header.Ind2 = QLatin1Char(' ');
    header.SubFields.clear();
    header.SubFieldCount = 0;
    name(header);
    for (qsizetype i = 0; i < raw.fields.size(); ++i)
        fillField(m_fields[i + 1], raw.fields[i].tag, std::move(raw.fields[i].text));
    m_id.clear();
    // MarcID becomes the data of the first 001. A record without a 001 gets an empty ID.
    for (const TField &f : std::as_const(m_fields)) {
        if (f.Tag == QLatin1String("001")) {
            m_id = f.Data;
            break;
        }
    }
}

// Bytes from setRecordBytes are decoded only on the first call, with the charset that build() or
// the failure path set. After that the cached text is returned.
const QString &TMarc::Marc() const
{
    if (m_pending) {
        m_marc = marc::decodeBytes(m_bytes, m_charset);
        m_bytes.clear();
        m_pending = false;
    }
    return m_marc;
}

void TMarc::parseText(const QString &text, MarcCharset preferred, bool detect)
{
    // Drops any pending bytes first, so Marc() returns this text and not a stale decode.
    m_pending = false;
    m_bytes.clear();
    m_marc = text;
    if (text.isEmpty())
        return;
    const bool ok = marc::decodeRecordText(text, m_raw, preferred);
    m_layout = m_raw.layout;
    // A text that does not decode as a record still becomes Marc(), but its fields and ID are
    // cleared.
    if (!ok) {
        m_fields.clear();
        m_id.clear();
        return;
    }
    build(m_raw, detect);
}

void TMarc::setMarc(const QString &text)
{
    // Leader position 9 being 'a' marks Unicode coding, so UTF-8 is tried first. Otherwise GBK is
    // tried first.
    const MarcCharset preferred
        = text.size() > 9 && text.at(9) == QLatin1Char('a') ? MarcCharset::Utf8 : MarcCharset::Gbk;
    parseText(text, preferred, true);
}

bool TMarc::setRecordBytes(QByteArrayView bytes, MarcCharsetHint hint)
{
    marc::RawRecord &raw = m_raw;
    const bool ok = marc::decodeRecord(bytes, raw, hint);
    m_layout = raw.layout;
    m_marc.clear();
    // The bytes are copied into m_bytes, whose allocation is reused from record to record, so the
    // caller's buffer need not outlive this call.
    m_bytes.resize(bytes.size());
    if (!bytes.isEmpty())
        memcpy(m_bytes.data(), bytes.data(), size_t(bytes.size()));
    m_pending = true;
    if (!ok) {
        // With no decoded record to say which charset applies, the hint decides. Auto falls back
        // to GBK.
        m_charset = hint == MarcCharsetHint::Utf8 ? MarcCharset::Utf8 : MarcCharset::Gbk;
        m_fields.clear();
        m_id.clear();
        return false;
    }
    build(raw, true);
    return true;
}

// Returns the stored leader only when element 0 is "hdr". Otherwise it returns the variant's
// default.
QString TMarc::leader() const
{
    if (!m_fields.isEmpty() && m_fields.first().Tag == kHeaderTag)
        return m_fields.first().Data;
    return defaultLeader(m_type);
}

QList<marc::RawField> TMarc::rawFields() const
{
    QList<marc::RawField> out;
    out.reserve(m_fields.size());
    for (const TField &f : m_fields) {
        if (f.Tag == kHeaderTag)
            continue;
        if (isControlTag(f.Tag, m_type))
            out.append({f.Tag, f.Data});
        else
            out.append({f.Tag, QString(f.Ind1) + f.Ind2 + f.Data});
    }
    return out;
}

QByteArray TMarc::toIso2709(MarcCharset charset) const
{
    // The writer works in the two member buffers, so repeated exports reuse their allocations.
    marc::RecordWriter w(charset, m_writeDirectory, m_writeData);
    for (const TField &f : m_fields) {
        if (f.Tag == kHeaderTag)
            continue;
        w.beginField(f.Tag);
        if (!isControlTag(f.Tag, m_type)) {
            const QChar indicators[2] = {f.Ind1, f.Ind2};
            w.append(QStringView(indicators, 2));
        }
        w.append(f.Data);
        w.endField();
    }
    return w.finish(leader());
}

void TMarc::setMarcType(TMarcCategory type)
{
    m_type = type;
    if (type != mcUnKnown)
        m_dictionary = &MarcDictionary::of(type);
    // Fields and leader are captured before the list is cleared, and then parsed again as the new
    // variant, whose control-tag rule and dictionary now apply.
    const QList<marc::RawField> fields = rawFields();
    const QString lead = leader();
    const bool hadHeader = !m_fields.isEmpty() && m_fields.first().Tag == kHeaderTag;
    m_fields.clear();
    if (hadHeader) {
        TField header;
        header.Tag = kHeaderTag;
        header.Data = lead;
        name(header);
        m_fields.append(header);
    }
    for (const marc::RawField &f : fields)
        m_fields.append(makeField(f.tag, f.text));
}

void TMarc::NewRecord(TMarcCategory type)
{
    m_fields.clear();
    m_type = type;
    if (type != mcUnKnown)
        m_dictionary = &MarcDictionary::of(type);
    const QDateTime now = Clock::now();
    TField header;
    header.Tag = kHeaderTag;
    header.Data = defaultLeader(type);
    name(header);
    m_fields.append(header);
    // A set MarcID becomes the 001, so callers set the ID before calling this.
    AddField(QStringLiteral("001"), m_id.isEmpty() ? now.toString(QStringLiteral("hhmmss")) : m_id);
    AddField(QStringLiteral("005"), now.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".0"));
}

void TMarc::AddField(const QString &tag, const QString &data, QChar ind1, QChar ind2)
{
    TField f;
    f.Tag = tag;
    if (isControlTag(tag, m_type)) {
        f.Data = data;
        name(f);
        m_fields.append(f);
        return;
    }
    const qsizetype first = data.indexOf(kDelimiter);
    // Only the part from the first delimiter onward is split into subfields, behind the given
    // indicators. Data is then replaced by the whole given text.
    f = makeField(tag, QString(ind1) + ind2 + (first < 0 ? data : data.mid(first)));
    // Text in front of the first delimiter is kept in Data as it was given.
    f.Data = data;
    m_fields.append(f);
}

void TMarc::AddEmptyField(const QString &tag, QChar ind1, QChar ind2)
{
    TField f;
    f.Tag = tag;
    if (!isControlTag(tag, m_type)) {
        f.Ind1 = ind1;
        f.Ind2 = ind2;
    }
    name(f);
    m_fields.append(f);
}

void TMarc::AddSubField(QChar code, const QString &data)
{
    // Does nothing with an empty list. Otherwise it extends both the subfield list and Data of the
    // last field, keeping them consistent for rawFields().
    if (m_fields.isEmpty())
        return;
    TField &f = m_fields.last();
    TSubField s {code, QString(), data};
    if (const TVerifier *entry = m_dictionary->find(f.Tag))
        s.Name = MarcDictionary::subfieldName(*entry, code);
    f.SubFields.append(s);
    f.SubFieldCount = int(f.SubFields.size());
    f.Data += kDelimiter;
    f.Data += code;
    f.Data += data;
}

void TMarc::Rebuild(bool sortByTag)
{
    TFields fields = m_fields;
    if (sortByTag && fields.size() > 1) {
        // The leader stays in front. Equal tag numbers keep their relative order.
        const qsizetype from = fields.first().Tag == kHeaderTag ? 1 : 0;
        std::stable_sort(fields.begin() + from, fields.end(),
            [](const TField &a, const TField &b) { return tagNumber(a.Tag) < tagNumber(b.Tag); });
    }
    // The old list is kept aside so that a throw while encoding or parsing puts it back before
    // rethrowing.
    const TFields kept = std::exchange(m_fields, fields);
    try {
        // Any unit other than TcAnsi is written as TcUnicode.
        const TMarcCode unit = m_code == TcAnsi ? TcAnsi : TcUnicode;
        const QString text = marc::encodeRecordText(leader(), rawFields(), unit, m_charset);
        parseText(text, m_charset, true);
    } catch (...) {
        m_fields = kept;
        throw;
    }
}

TStrArr TMarc::GetFieldData(const QString &tag) const
{
    TStrArr out;
    // Fields are searched only when the record has text or pending bytes. A record built only with
    // Add* calls and never rebuilt returns the single empty value.
    if (hasText()) {
        for (const TField &f : m_fields) {
            if (f.Tag == tag)
                out.append(f.Data);
        }
    }
    if (out.isEmpty())
        out.append(QString());
    return out;
}

TStrArr TMarc::GetSubFieldData(const QString &tag, QChar code) const
{
    TStrArr out;
    if (hasText()) {
        for (const TField &f : m_fields) {
            if (f.Tag != tag)
                continue;
            for (const TSubField &s : f.SubFields) {
                if (s.Code == code)
                    out.append(s.Data);
            }
        }
    }
    if (out.isEmpty())
        out.append(QString());
    return out;
}

QString marcLines(const TMarc &record)
{
    QString out;
    const TFields &fields = record.Fields();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const TField &f = fields.at(i);
        // Only element 0 is printed as a bare leader line; an "hdr" tag elsewhere is printed as a
        // field.
        if (i == 0 && f.Tag == QLatin1String("hdr")) {
            out += f.Data + QLatin1Char('\n');
            continue;
        }
        out += f.Tag;
        if (TMarc::isControlTag(f.Tag, record.MarcType())) {
            out += QLatin1Char(' ') + f.Data + QLatin1Char('\n');
            continue;
        }
        out += QLatin1Char(' ');
        out += f.Ind1;
        out += f.Ind2;
        // The dollar sign is a display marker only; the codes and data come from the parsed
        // subfields.
        for (const TSubField &s : f.SubFields) {
            out += QStringLiteral(" $");
            out += s.Code;
            out += QLatin1Char(' ');
            out += s.Data;
        }
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace tushu
