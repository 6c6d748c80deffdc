/*
 * Reads and writes ISO 2709 MARC records, from their bytes or from their decoded text. GBK is
 * decoded and encoded through lookup tables built once from Qt's GB18030 converter, which handles
 * whatever the tables lack; UTF-8 goes through Qt. recordAt finds where one record ends, and both
 * splitRecords (input in memory) and RecordReader (a device read in chunks) step through records
 * with it. parseFields, shared by decodeRecord and decodeRecordText through templates over byte or
 * character views, reads the directory and, when its lengths are slightly off, cuts the data area
 * at its terminators. RecordWriter and encodeRecordText build the leader, directory and data,
 * throwing Error when a length outgrows its digits.
 */
#include "iso2709.h"

#include "error.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QVarLengthArray>

#include <vector>

namespace tushu::marc {

namespace {

constexpr int kLeaderLength = 24;
constexpr int kEntryLength = 12;
// How far a field's length in the directory may be off for the record to be repaired
// from its terminators: a slip of a few units, not a different layout.
constexpr int kRepairSlack = 8;

// GB18030 is a superset of GBK with the same bytes for every GBK character, and it
// can write every character a record may hold.
QStringDecoder &gbkDecoder()
{
    // One converter per thread, so no two threads share a converter object; Stateless keeps an
    // incomplete sequence at the end of one call from carrying into the next.
    thread_local QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
    return decoder;
}

QStringEncoder &gbkEncoder()
{
    thread_local QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
    return encoder;
}

// The two-byte part of GB18030 (all of GBK) as tables, made once from the converter
// itself, so that the common case is a lookup; anything else (four-byte sequences,
// bytes that are not GBK, characters outside it) goes through the converter.
struct GbkTables {
    // 0xFF - 0x40 = 191 slots per lead byte, so a pair's slot is (lead - 0x81) * 191 + (trail -
    // 0x40); the slot for trail 0x7F is reserved but never filled.
    static constexpr int kTrails = 0xFF - 0x40; // trail bytes 0x40-0xFE
    // 126 lead bytes (0x81-0xFE) times 191 trails; a 0 entry means the pair is not in the table.
    std::vector<char16_t> toUnicode = std::vector<char16_t>(size_t(0xFF - 0x81) * kTrails, 0);
    // Indexed by UTF-16 unit and holding lead << 8 | trail; 0 means absent, which no real pair can
    // be because every lead byte is at least 0x81.
    std::vector<quint16> fromUnicode = std::vector<quint16>(0x10000, 0);

    GbkTables()
    {
        QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
        QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
        char pair[2];
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                // 0x7F is not a trail byte, so its slot stays 0 and decodeGbk sends such a pair to
                // the converter.
                if (trail == 0x7F)
                    continue;
                pair[0] = char(lead);
                pair[1] = char(trail);
                const QString c = decoder.decode(QByteArrayView(pair, 2));
                // Skips pairs the converter cannot map (replacement character) and anything that
                // is not one BMP character.
                if (c.size() != 1 || c.at(0) == QChar::ReplacementCharacter || c.at(0).isSurrogate())
                    continue;
                // Kept only when the converter writes the character back as the same pair.
                const QByteArray back = encoder.encode(c);
                // The round trip keeps the two tables consistent: when two pairs decode to the
                // same character, only the pair the encoder writes for it is kept, so fromUnicode
                // never holds a pair the converter would not produce.
                if (back.size() != 2 || back.at(0) != pair[0] || back.at(1) != pair[1])
                    continue;
                toUnicode[size_t(lead - 0x81) * kTrails + size_t(trail - 0x40)] = c.at(0).unicode();
                fromUnicode[c.at(0).unicode()] = quint16((lead << 8) | trail);
            }
        }
    }
};

const GbkTables &gbkTables()
{
    // A function-local static, so the tables are built once, on first use, with thread-safe
    // initialisation.
    static const GbkTables tables;
    return tables;
}

// Works byte by byte while every byte is ASCII or a tabled pair; at the first byte that is
// neither, the fast result is dropped and the whole input goes to the converter, so the result
// always matches the converter.
QString decodeGbk(QByteArrayView bytes)
{
    const GbkTables &t = gbkTables();
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    // Each input byte yields at most one UTF-16 unit (a pair yields one), so n units are always
    // enough; the unused tail is cut off at the end.
    QString out(n, Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    char16_t *const begin = d;
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            *d++ = b;
            ++i;
            continue;
        }
        // i + 1 < n requires the trail byte to exist; a lead byte at the very end goes to the
        // converter.
        if (b >= 0x81 && b <= 0xFE && i + 1 < n) {
            const unsigned char trail = p[i + 1];
            if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) {
                const char16_t c = t.toUnicode[size_t(b - 0x81) * GbkTables::kTrails + size_t(trail - 0x40)];
                if (c) {
                    *d++ = c;
                    i += 2;
                    continue;
                }
            }
        }
        // Decodes from the start again rather than continuing, so no work from the fast path is
        // mixed into the result.
        return gbkDecoder().decode(bytes);
    }
    out.truncate(d - begin);
    return out;
}

// Appends text in GBK; false (with out as it was) when a character is not in the tables.
bool appendGbk(QStringView text, QByteArray &out)
{
    const GbkTables &t = gbkTables();
    const qsizetype start = out.size();
    // Reserves the worst case of two bytes per character; the final truncate trims what ASCII
    // characters left unused.
    out.resize(start + 2 * text.size());
    char *d = out.data() + start;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80) {
            *d++ = char(c);
            continue;
        }
        // Surrogates and characters outside GBK have no entry, so text with them returns false and
        // appendText falls back to the converter.
        const quint16 code = t.fromUnicode[c];
        if (!code) {
            out.truncate(start);
            return false;
        }
        *d++ = char(code >> 8);
        *d++ = char(code & 0xFF);
    }
    // d - constData() is the full length written, including the bytes out held before start.
    out.truncate(d - out.constData());
    return true;
}

// Read as unsigned so bytes at 0x80 and above compare as positive; with the QStringView overload,
// the templates below work on bytes or on characters alike.
int unitAt(QByteArrayView v, qsizetype i)
{
    return static_cast<unsigned char>(v[i]);
}

int unitAt(QStringView v, qsizetype i)
{
    return v[i].unicode();
}

// The number in `count` decimal digits at `pos`; -1 when one of them is not a digit.
template<class View> int digitsAt(View v, qsizetype pos, int count)
{
    // Out of range is refused rather than read: a 3-unit view asked for 5 digits at 0 returns -1.
    // Inside it, "00123" gives 123.
    if (pos < 0 || pos + count > v.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const int c = unitAt(v, pos + i);
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The leader as 24 printable ASCII characters; anything else becomes a blank.
template<class View> QString leaderOf(View v)
{
    QString leader(kLeaderLength, QLatin1Char(' '));
    for (int i = 0; i < kLeaderLength && i < v.size(); ++i) {
        const int c = unitAt(v, i);
        if (c >= 0x20 && c < 0x7F)
            leader[i] = QLatin1Char(char(c));
    }
    return leader;
}

// The tags 000-999 made once and shared, so reading a field makes no new text for its tag.
const QString &numericTag(int n)
{
    // Built once; returning a reference lets callers copy a tag, which shares the existing text
    // instead of formatting it again (7 is stored as "007").
    static const std::vector<QString> tags = [] {
        std::vector<QString> t;
        t.reserve(1000);
        for (int i = 0; i < 1000; ++i)
            t.push_back(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
        return t;
    }();
    return tags[size_t(n)];
}

template<class View> QString tagOf(View v, qsizetype pos)
{
    // The caller keeps pos + 2 inside the view: directory entries lie before the base address,
    // which was checked against the view's size.
    const int a = unitAt(v, pos), b = unitAt(v, pos + 1), c = unitAt(v, pos + 2);
    if (a >= '0' && a <= '9' && b >= '0' && b <= '9' && c >= '0' && c <= '9')
        return numericTag((a - '0') * 100 + (b - '0') * 10 + (c - '0'));
    // A tag that is not three digits is built from its three units as they stand.
    const QChar units[3] = {QChar(char16_t(a)), QChar(char16_t(b)), QChar(char16_t(c))};
    return QString(units, 3);
}

bool isTerminator(int c)
{
    return c == kFieldTerminator || c == kRecordTerminator;
}

// Whether units [from, to) hold a field or record terminator.
template<class View> bool holdsTerminator(View v, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        if (isTerminator(unitAt(v, i)))
            return true;
    }
    return false;
}

struct DirectoryEntry {
    qsizetype at; // of the entry in the directory
    int length; // as the directory gives it, terminator included
    int start; // in the data area
};

// Takes the directory and the fields out of a record whose positions count units of
// View (bytes or characters); slice() turns a stretch of units into text.
template<class View, class Slice> bool parseFields(View v, RawRecord &out, const TagSet *tags, Slice slice)
{
    const qsizetype n = v.size();
    // The base address, leader positions 13-17, is where the data area starts; -1 means it is not
    // numeric.
    const int base = digitsAt(v, 12, 5);
    if (base < 0)
        return false;
    // Base 0 means no directory and no fields; the record is accepted with its leader only.
    if (base == 0)
        return true;
    if (base > n)
        return false;
    // Entries are counted from the directory's length with any partial entry dropped: base 61
    // gives dirEnd 60 and (60 - 24) / 12 = 3 entries.
    const qsizetype dirEnd = base - 1; // the directory's terminator
    const qsizetype count = dirEnd > kLeaderLength ? (dirEnd - kLeaderLength) / kEntryLength : 0;
    const qsizetype dataLength = n - base;
    QVarLengthArray<DirectoryEntry, 64> entries;
    entries.reserve(count);
    // Once one field fails the exact check, the rest are no longer checked, but every entry must
    // still hold digits or the record is refused.
    bool exact = true;
    for (qsizetype e = 0; e < count; ++e) {
        const qsizetype at = kLeaderLength + e * kEntryLength;
        const int length = digitsAt(v, at + 3, 4);
        const int start = digitsAt(v, at + 7, 5);
        if (length < 0 || start < 0)
            return false;
        entries.append({at, length, start});
        if (!exact)
            continue;
        // The field ends with its terminator (the last one may end with the record's)
        // and holds none before it.
        const qsizetype end = qsizetype(start) + length; // in the data area
        // end is counted in the data area: start 0, length 5 means units 0-4, unit 4 must be a
        // terminator and units 0-3 must hold none.
        if (length < 1 || end > dataLength) {
            exact = false;
            continue;
        }
        // Only the last field may end with the record terminator, and only when it reaches the end
        // of the data.
        const int last = unitAt(v, base + end - 1);
        exact = (last == kFieldTerminator || (last == kRecordTerminator && end == dataLength))
            && !holdsTerminator(v, base + start, base + end - 1);
    }
    // Tests the three directory units in place, so fields that are skipped never get a QString for
    // their tag.
    auto keep = [&](const DirectoryEntry &e) {
        return !tags
            || tags->contains(char16_t(unitAt(v, e.at)), char16_t(unitAt(v, e.at + 1)), char16_t(unitAt(v, e.at + 2)));
    };
    if (exact) {
        out.fields.reserve(count);
        for (const DirectoryEntry &e : entries) {
            // The slice is length - 1 units, leaving out the field terminator.
            if (keep(e))
                out.fields.append({tagOf(v, e.at), slice(base + e.start, e.length - 1)});
        }
        return true;
    }

    // The data area cut at its field terminators: one piece a field, in the directory's
    // order, each about as long as the directory says.
    out.layout = FieldLayout::Broken;
    // Layout is set to Broken first so refuse() keeps it when repair fails; it becomes Repaired
    // only on success.
    const qsizetype dataEnd = unitAt(v, n - 1) == kRecordTerminator ? n - 1 : n;
    QVarLengthArray<qsizetype, 64> pieceStarts;
    pieceStarts.reserve(count + 1);
    for (qsizetype p = base; p < dataEnd;) {
        // More pieces than entries cannot be matched to the directory, so the record is refused as
        // soon as one too many starts.
        if (pieceStarts.size() > count)
            return false;
        pieceStarts.append(p);
        while (p < dataEnd && unitAt(v, p) != kFieldTerminator) {
            // A record terminator inside the data area makes the pieces ambiguous.
            if (unitAt(v, p) == kRecordTerminator)
                return false;
            ++p;
        }
        // When the scan stopped at dataEnd, this puts p past it and the loop ends.
        ++p; // past the terminator (or the end)
    }
    if (pieceStarts.size() != count)
        return false;
    // A piece ends just before the next piece's terminator; the last ends at dataEnd less a
    // trailing field terminator. With data "ab#cd#" (# the field terminator), starts 0 and 3 give
    // sizes 3 - 1 - 0 = 2 and 6 - 3 - 1 = 2.
    auto pieceSize = [&](qsizetype i) {
        const qsizetype next = i + 1 < count ? pieceStarts[i + 1] - 1 : dataEnd;
        return next - pieceStarts[i] - (i + 1 == count && unitAt(v, dataEnd - 1) == kFieldTerminator ? 1 : 0);
    };
    for (qsizetype i = 0; i < count; ++i) {
        // Pieces follow the directory's order, so the declared starts must strictly increase.
        if (i > 0 && entries[i].start <= entries[i - 1].start)
            return false;
        // A field declared 20 units long (19 of text) accepts a piece of 11 to 27 units; 30 is
        // refused.
        if (qAbs(pieceSize(i) - (entries[i].length - 1)) > kRepairSlack)
            return false;
    }
    out.fields.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        if (keep(entries[i]))
            out.fields.append({tagOf(v, entries[i].at), slice(pieceStarts[i], pieceSize(i))});
    }
    out.layout = FieldLayout::Repaired;
    return true;
}

// Empties a record that could not be read, keeping why.
bool refuse(RawRecord &out)
{
    // Keeps the layout through clear() so a caller can tell a broken directory from bytes that
    // were no record.
    const FieldLayout layout = out.layout;
    out.clear();
    out.layout = layout;
    return false;
}

} // namespace

TagSet::TagSet(std::initializer_list<QString> tags)
{
    for (const QString &t : tags)
        insert(t);
}

void TagSet::insert(const QString &tag)
{
    // A three-digit tag such as "245" sets bit 245; anything else is kept as text in m_other.
    bool ok = false;
    const int n
        = tag.size() == 3 && tag.at(0).isDigit() && tag.at(1).isDigit() && tag.at(2).isDigit() ? tag.toInt(&ok) : -1;
    if (ok)
        m_numeric.set(size_t(n));
    else
        m_other.insert(tag);
}

bool TagSet::contains(const QString &tag) const
{
    // Three-unit tags go through the unit overload so digit tags are looked up in the bitset.
    return tag.size() == 3 ? contains(tag.at(0).unicode(), tag.at(1).unicode(), tag.at(2).unicode())
                           : m_other.contains(tag);
}

bool TagSet::contains(char16_t a, char16_t b, char16_t c) const
{
    if (a >= '0' && a <= '9' && b >= '0' && b <= '9' && c >= '0' && c <= '9')
        return m_numeric.test(size_t((a - '0') * 100 + (b - '0') * 10 + (c - '0')));
    // Skips building a QString when no non-numeric tag was inserted.
    if (m_other.isEmpty())
        return false;
    const QChar units[3] = {QChar(a), QChar(b), QChar(c)};
    return m_other.contains(QString(units, 3));
}

bool isAscii(QByteArrayView bytes)
{
    // The OR of all bytes is below 0x80 only when no byte has its high bit set; an empty view
    // counts as ASCII.
    unsigned char any = 0;
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

bool isAscii(QStringView text)
{
    char16_t any = 0;
    for (const QChar c : text)
        any |= c.unicode();
    return any < 0x80;
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned int min;
        unsigned int cp;
        // Leads 0xC0 and 0xC1 are refused here because they could only start overlong two-byte
        // forms.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            min = 0x80;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            min = 0x800;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            min = 0x10000;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The sequence needs bytes i + 1 to i + extra, so i + extra must be below n.
        if (i + extra >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char t = p[i + k];
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // Rejects overlong forms (E0 80 80 gives 0, below 0x800), values past 0x10FFFF that a 0xF4
        // lead allows, and surrogates.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

QString decodeBytes(QByteArrayView bytes, MarcCharset charset)
{
    // Latin-1 and ASCII agree on bytes below 0x80, so this is exact.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    if (charset == MarcCharset::Utf8)
        return QString::fromUtf8(bytes);
    return decodeGbk(bytes);
}

void appendText(QStringView text, MarcCharset charset, QByteArray &out)
{
    if (isAscii(text)) {
        const qsizetype start = out.size();
        out.resize(start + text.size());
        char *d = out.data() + start;
        for (const QChar c : text)
            *d++ = char(c.unicode());
        return;
    }
    if (charset == MarcCharset::Utf8) {
        out.append(text.toUtf8());
        return;
    }
    // On failure appendGbk has left out as it was, so the converter's bytes are appended in its
    // place.
    if (!appendGbk(text, out))
        out.append(gbkEncoder().encode(text));
}

QByteArray encodeText(const QString &text, MarcCharset charset)
{
    // For ASCII text the Latin-1 bytes are the charset's bytes.
    if (isAscii(QStringView(text)))
        return text.toLatin1();
    QByteArray out;
    appendText(text, charset, out);
    return out;
}

qsizetype encodedLength(const QString &text, MarcCharset charset)
{
    // ASCII text takes one byte per character in either charset, so no encoding is needed.
    if (isAscii(QStringView(text)))
        return text.size();
    return encodeText(text, charset).size();
}

bool isBetweenRecords(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0' || c == 0x1A || c == kRecordTerminator;
}

RecordSpan recordAt(QByteArrayView data, qsizetype start)
{
    // At most kRecordWindow bytes from start are looked at, fewer at the end of the data.
    const qsizetype n = qMin(data.size(), start + kRecordWindow);
    // The first record terminator or line break, found in one pass over the record itself.
    qsizetype p = start;
    // The scan stops at whichever comes first, a record terminator or a line break.
    while (p < n && data[p] != kRecordTerminator && data[p] != '\n')
        ++p;
    // A terminator found first ends the record and is included in it.
    if (p < n && data[p] == kRecordTerminator)
        return {start, p + 1 - start};
    // Drops carriage returns before the line break, so "...\r\n" does not keep the "\r".
    auto upToLineBreak = [&](qsizetype end) {
        while (end > start && data[end - 1] == '\r')
            --end;
        return RecordSpan {start, end - start};
    };
    // The leader's length may put the end at a later record terminator or line break: the
    // line break found is inside the record.
    const int declared = digitsAt(data, start, 5);
    // declared must be positive and lie inside the window; end is the last byte that length
    // covers.
    if (declared > 0 && start + declared <= n) {
        const qsizetype end = start + declared - 1;
        qsizetype q = end;
        while (q < n && data[q] == '\r')
            ++q;
        const bool lineBreak = q < n && data[q] == '\n';
        // That byte must be a record terminator, or a line break possibly after carriage returns,
        // and no record terminator may lie between the first line break and it; when end is not
        // past p, the first scan already found none.
        if ((data[end] == kRecordTerminator || lineBreak)
            && (end <= p || data.sliced(p, end - p).indexOf(kRecordTerminator) < 0))
            return lineBreak ? upToLineBreak(end) : RecordSpan {start, declared};
    }
    // p == n means neither a terminator nor a line break was found in the window.
    if (p == n)
        return {start, n - start}; // the end of the input, or no end within the window
    return upToLineBreak(p);
}

QList<RecordSpan> splitRecords(QByteArrayView data)
{
    QList<RecordSpan> out;
    const qsizetype n = data.size();
    qsizetype pos = 0;
    for (;;) {
        // Each record therefore starts on a byte that is neither a terminator, a line break nor a
        // carriage return, so every span is at least one byte and pos always advances.
        while (pos < n && isBetweenRecords(data[pos]))
            ++pos;
        if (pos >= n)
            break;
        const RecordSpan span = recordAt(data, pos);
        out.append(span);
        pos = span.offset + span.size;
    }
    return out;
}

RecordReader::RecordReader(QIODevice &device) : m_device(device)
{
}

void RecordReader::fill(qsizetype needed)
{
    // What the caller has seen is dropped first, so the buffer never holds more than the
    // window and one read.
    if (m_pos > 0) {
        // Bytes the caller has passed are dropped first, with m_dropped keeping the absolute
        // offset right.
        m_buffer.remove(0, m_pos);
        m_dropped += m_pos;
        m_pos = 0;
    }
    // Reads whole chunks until enough is held; a read of 0 ends the input and a negative one also
    // marks failure.
    while (!m_atEnd && m_buffer.size() < needed) {
        const qsizetype held = m_buffer.size();
        m_buffer.resize(held + kChunk);
        const qint64 got = m_device.read(m_buffer.data() + held, kChunk);
        // The buffer is cut back to what was actually read, and to nothing new when the read
        // failed.
        m_buffer.resize(held + qMax<qint64>(got, 0));
        if (got < 0)
            m_failed = true;
        if (got <= 0)
            m_atEnd = true;
    }
}

bool RecordReader::next(QByteArrayView &record)
{
    for (;;) {
        // Skips what lies between records; when the buffer runs out, fill(1) drops what was passed
        // and reads more.
        while (m_pos < m_buffer.size() && isBetweenRecords(m_buffer.at(m_pos)))
            ++m_pos;
        if (m_pos < m_buffer.size())
            break;
        if (m_atEnd)
            return false;
        fill(1);
    }
    // Makes sure the whole window from the record's start is held, unless the input ends first, so
    // recordAt sees all it may look at.
    if (m_buffer.size() - m_pos < kRecordWindow)
        fill(kRecordWindow);
    const RecordSpan span = recordAt(m_buffer, m_pos);
    // m_dropped turns the buffer position into an offset in the input.
    m_offset = m_dropped + span.offset;
    // The view points into m_buffer, which the next fill may move or remove from, so it is valid
    // only until the next call.
    record = QByteArrayView(m_buffer).sliced(span.offset, span.size);
    m_pos = span.offset + span.size;
    return true;
}

bool decodeRecordText(const QString &text, RawRecord &out, MarcCharset preferred)
{
    out.clear();
    const QStringView v(text);
    if (v.size() < kLeaderLength)
        return false;
    out.leader = leaderOf(v);
    if (digitsAt(v, 12, 5) < 0)
        return false;
    const int declared = digitsAt(v, 0, 5);
    out.charset = preferred;
    // A declared length equal to the character count, or ASCII text where characters and bytes
    // agree, makes the unit characters.
    if (declared == v.size() || isAscii(v)) {
        out.unit = TcUnicode;
    } else {
        // With text of 100 characters taking 130 bytes in the preferred charset and 120 in the
        // other, a declared 120 switches to the other charset; any other number keeps the
        // preferred one.
        const MarcCharset other = preferred == MarcCharset::Gbk ? MarcCharset::Utf8 : MarcCharset::Gbk;
        out.unit = TcAnsi;
        if (declared != encodedLength(text, preferred) && declared == encodedLength(text, other))
            out.charset = other;
    }
    bool ok;
    if (out.unit == TcUnicode) {
        ok = parseFields(v, out, nullptr, [&](qsizetype at, qsizetype size) { return v.mid(at, size).toString(); });
    } else {
        // The text is encoded back to bytes so the directory's byte offsets can be followed; each
        // field is decoded on its own.
        const QByteArray bytes = encodeText(text, out.charset);
        const QByteArrayView b(bytes);
        const MarcCharset cs = out.charset;
        ok = parseFields(
            b, out, nullptr, [&](qsizetype at, qsizetype size) { return decodeBytes(b.sliced(at, size), cs); });
    }
    if (!ok)
        return refuse(out);
    return true;
}

bool decodeRecord(QByteArrayView bytes, RawRecord &out, MarcCharsetHint hint, const TagSet *tags)
{
    out.clear();
    if (bytes.size() < kLeaderLength)
        return false;
    out.leader = leaderOf(bytes);
    if (digitsAt(bytes, 12, 5) < 0)
        return false;
    const bool ascii = isAscii(bytes);
    switch (hint) {
    case MarcCharsetHint::Gbk:
        out.charset = MarcCharset::Gbk;
        break;
    case MarcCharsetHint::Utf8:
        out.charset = MarcCharset::Utf8;
        break;
    case MarcCharsetHint::Auto:
        // Position 10 (index 9) "a" declares UTF-8; without it, non-ASCII bytes that are valid
        // UTF-8 are taken as UTF-8 and everything else as GBK.
        out.charset = (out.leader[9] == QLatin1Char('a') || (!ascii && isValidUtf8(bytes))) ? MarcCharset::Utf8
                                                                                            : MarcCharset::Gbk;
        break;
    }
    const int declared = digitsAt(bytes, 0, 5);
    out.unit = TcAnsi;
    bool ok;
    // When the leader's length does not match the byte count, it is checked against the decoded
    // character count; for ASCII bytes both counts are the same, so this is skipped.
    if (!ascii && declared != bytes.size()) {
        QString text = decodeBytes(bytes, out.charset);
        // A match means the directory counts characters, so fields are read from the decoded text.
        if (declared == text.size()) {
            out.unit = TcUnicode;
            const QStringView v(text);
            ok = parseFields(v, out, tags, [&](qsizetype at, qsizetype size) { return v.mid(at, size).toString(); });
            // Returns true on success, otherwise refuse() empties out and returns false.
            return ok || refuse(out);
        }
    }
    const MarcCharset cs = out.charset;
    ok = parseFields(
        bytes, out, tags, [&](qsizetype at, qsizetype size) { return decodeBytes(bytes.sliced(at, size), cs); });
    if (!ok)
        return refuse(out);
    return true;
}

namespace {

void checkTag(const QString &tag)
{
    if (tag.size() != 3 || !isAscii(QStringView(tag)))
        throw Error(QStringLiteral("MARC字段标识“%1”不是三个字符！").arg(tag));
}

[[noreturn]] void fieldTooLong(const QString &tag)
{
    throw Error(QStringLiteral("MARC字段%1的长度超过%2，无法写入记录！").arg(tag).arg(kMaxFieldLength));
}

[[noreturn]] void recordTooLong()
{
    throw Error(QStringLiteral("MARC记录的长度超过%1，无法写入记录！").arg(kMaxRecordLength));
}

void putNumber(char *at, int value, int width)
{
    // Writes exactly width digits from the right, zero-padded: 42 with width 5 gives "00042".
    // Callers check the limits before calling.
    for (int i = width - 1; i >= 0; --i) {
        at[i] = char('0' + value % 10);
        value /= 10;
    }
}

QByteArray leaderBytes(const QString &leader, int total, int base, bool utf8)
{
    // Starts from blanks, so a short leader is padded and characters outside printable ASCII
    // become blanks.
    QByteArray out(kLeaderLength, ' ');
    for (int i = 0; i < kLeaderLength && i < leader.size(); ++i) {
        const char16_t c = leader[i].unicode();
        if (c >= 0x20 && c < 0x7F)
            out[i] = char(c);
    }
    putNumber(out.data(), total, 5);
    // Positions 1-5 take the record length and 13-17 the base address.
    putNumber(out.data() + 12, base, 5);
    // Position 10 "a" declares UTF-8: it is set for UTF-8 and cleared for GBK.
    if (utf8)
        out[9] = 'a';
    else if (out[9] == 'a')
        out[9] = ' ';
    return out;
}

} // namespace

// The references point at this object's own buffers, so both constructors can share the rest of
// the code.
RecordWriter::RecordWriter(MarcCharset charset) : m_charset(charset), m_directory(m_ownDirectory), m_data(m_ownData)
{
    m_data.reserve(2048);
    m_directory.reserve(512);
}

RecordWriter::RecordWriter(MarcCharset charset, QByteArray &directory, QByteArray &data)
    : m_charset(charset), m_directory(directory), m_data(data)
{
    // Empties the caller's buffers while keeping their storage for the next record.
    m_directory.resize(0);
    m_data.resize(0);
}

void RecordWriter::beginField(const QString &tag)
{
    checkTag(tag);
    m_tag = tag;
    // The field's start is its offset in the data area; appends go into m_data until endField.
    m_fieldStart = m_data.size();
}

void RecordWriter::append(QStringView text)
{
    appendText(text, m_charset, m_data);
}

void RecordWriter::endField()
{
    m_data.append(kFieldTerminator);
    // The length includes the terminator: a "245" with 10 bytes of text at offset 0 gets the entry
    // "245", "0011", "00000".
    const qsizetype length = m_data.size() - m_fieldStart;
    if (length > kMaxFieldLength)
        fieldTooLong(m_tag);
    // The start must fit the entry's five digits.
    if (m_fieldStart > kMaxRecordLength)
        recordTooLong();
    char entry[kEntryLength];
    for (int i = 0; i < 3; ++i)
        entry[i] = char(m_tag.at(i).unicode());
    putNumber(entry + 3, int(length), 4);
    putNumber(entry + 7, int(m_fieldStart), 5);
    m_directory.append(entry, kEntryLength);
}

QByteArray RecordWriter::finish(const QString &leader)
{
    // The directory's own terminator is the +1: two entries (24 bytes) put the data at base 49.
    const qsizetype base = kLeaderLength + m_directory.size() + 1;
    // With 30 bytes of data, the record terminator makes the total 49 + 30 + 1 = 80.
    const qsizetype total = base + m_data.size() + 1;
    if (total > kMaxRecordLength)
        recordTooLong();
    QByteArray out;
    out.reserve(total);
    out.append(leaderBytes(leader, int(total), int(base), m_charset == MarcCharset::Utf8));
    out.append(m_directory);
    out.append(kFieldTerminator);
    out.append(m_data);
    out.append(kRecordTerminator);
    return out;
}

QByteArray encodeRecord(const QString &leader, const QList<RawField> &fields, MarcCharset charset)
{
    // Each field follows the order beginField, append, endField; finish comes last.
    RecordWriter w(charset);
    for (const RawField &f : fields) {
        w.beginField(f.tag);
        w.append(f.text);
        w.endField();
    }
    return w.finish(leader);
}

QString encodeRecordText(const QString &leader, const QList<RawField> &fields, TMarcCode unit, MarcCharset charset)
{
    QString directory;
    QString data;
    int offset = 0;
    for (const RawField &f : fields) {
        checkTag(f.tag);
        // The field is counted in bytes of the charset for TcAnsi or in characters for TcUnicode,
        // plus one for its terminator.
        const qsizetype length = (unit == TcAnsi ? encodedLength(f.text, charset) : f.text.size()) + 1;
        if (length > kMaxFieldLength)
            fieldTooLong(f.tag);
        if (offset > kMaxRecordLength)
            recordTooLong();
        char entry[kEntryLength];
        const QByteArray tag = f.tag.toLatin1();
        memcpy(entry, tag.constData(), 3);
        putNumber(entry + 3, int(length), 4);
        // offset counts the same unit, so the directory describes the text after it is encoded in
        // that unit.
        putNumber(entry + 7, offset, 5);
        directory.append(QLatin1StringView(entry, kEntryLength));
        data.append(f.text);
        data.append(QLatin1Char(kFieldTerminator));
        // Checking offset before it grows, as endField does with its start, keeps each entry's
        // start inside five digits.
        offset += int(length);
    }
    directory.append(QLatin1Char(kFieldTerminator));
    const qsizetype base = kLeaderLength + directory.size();
    const qsizetype total = base + offset + 1;
    if (total > kMaxRecordLength)
        recordTooLong();
    QString out;
    out.reserve(base + data.size() + 1);
    // The UTF-8 "a" is set only when lengths count UTF-8 bytes; for characters it is cleared, and
    // the next step restores one the given leader had.
    QByteArray lead = leaderBytes(leader, int(total), int(base), charset == MarcCharset::Utf8 && unit == TcAnsi);
    if (unit == TcUnicode && leader.size() > 9 && leader.at(9) == QLatin1Char('a'))
        lead[9] = 'a'; // a text counted in characters keeps what it declared
    out.append(QString::fromLatin1(lead));
    out.append(directory);
    out.append(data);
    out.append(QLatin1Char(kRecordTerminator));
    return out;
}

} // namespace tushu::marc
