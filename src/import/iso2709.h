#pragma once

// The one reader and writer of ISO 2709 records, shared by the record object TMarc,
// the MARC import and the admin command. It works on the record's bytes or on its
// text, never reads outside the record, and refuses to write a record whose
// directory or leader could not describe it.

#include "marc_types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QList>
#include <QSet>
#include <QString>

#include <bitset>
#include <initializer_list>

namespace tushu::marc {

// One field as it stands in the record: its tag and its text without the terminator
// (a data field's text starts with its two indicators).
struct RawField {
    QString tag;
    QString text;
};

// How a record's fields were found.
enum class FieldLayout {
    Exact, // each field ends with its terminator where the directory says
    Repaired, // the directory's lengths were a few units off; the fields were cut at their terminators
    Broken, // the directory's lengths were wrong and the terminators did not tell where the fields lie
};

struct RawRecord {
    QString leader; // 24 characters
    QList<RawField> fields; // in directory order
    TMarcCode unit = TcAnsi;
    MarcCharset charset = MarcCharset::Gbk;
    FieldLayout layout = FieldLayout::Exact;
    void clear()
    {
        leader.clear();
        fields.clear();
        unit = TcAnsi;
        charset = MarcCharset::Gbk;
        layout = FieldLayout::Exact;
    }
};

// A set of tags to read, checked without making text of the tags passed over.
class TagSet {
public:
    TagSet() = default;
    TagSet(std::initializer_list<QString> tags);
    void insert(const QString &tag);
    bool contains(const QString &tag) const;
    // The three units of a tag as they stand in a directory.
    bool contains(char16_t a, char16_t b, char16_t c) const;
    bool isEmpty() const { return m_numeric.none() && m_other.isEmpty(); }

private:
    std::bitset<1000> m_numeric;
    QSet<QString> m_other;
};

// Where one record lies in a file: its offset and its size in bytes, the record
// terminator included when there is one.
struct RecordSpan {
    qsizetype offset = 0;
    qsizetype size = 0;
};

// How far past a record's start its end is looked for: the longest record a leader can
// describe, and the line break after it. A record without an end in this window is cut
// at its end.
inline constexpr qsizetype kRecordWindow = kMaxRecordLength + 1;

// Whether a byte is what lies between records: line breaks, blanks, NUL and 0x1A
// padding, a doubled record terminator.
bool isBetweenRecords(char c);

// The record that starts at `start` (not between records). It ends at the first record
// terminator, or at a line break before it unless the leader's length puts the end at a
// later terminator or line break (the first line break is then inside the record).
// Without either it runs to the end of the data, or is cut at the end of the window.
// Looks at no byte beyond start + kRecordWindow, so `data` needs to hold only that much
// (less at the end of the input). A record ended by a line break does not include it.
RecordSpan recordAt(QByteArrayView data, qsizetype start);

// Cuts the content of a MARC file into records (recordAt after each stretch between
// records): records end at the record terminator 0x1D, or one per line.
QList<RecordSpan> splitRecords(QByteArrayView data);

// Reads the records of a device one after another, holding no more than a record's
// window and one read ahead of it.
class RecordReader {
public:
    explicit RecordReader(QIODevice &device);
    // The next record's bytes, valid until the next call; false at the end of the input
    // (or when it could not be read: see failed()).
    bool next(QByteArrayView &record);
    // Where the last record began in the input.
    qint64 offset() const { return m_offset; }
    bool failed() const { return m_failed; }
    // What it reads at a time, and the most it asks of the device beyond a record's start.
    static constexpr qsizetype kChunk = 65536;
    static constexpr qsizetype kReadAhead = kRecordWindow + kChunk;

private:
    // Reads until `needed` bytes from m_pos are held or the input ends.
    void fill(qsizetype needed);
    QIODevice &m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0; // in m_buffer
    qint64 m_dropped = 0; // bytes of the input dropped from the front of m_buffer
    qint64 m_offset = 0;
    bool m_atEnd = false;
    bool m_failed = false;
};

// Reads one record from its bytes. The charset comes from the hint, else from the
// record: leader position 10 "a" or valid UTF-8 text means UTF-8, anything else GBK.
// The unit: bytes when the leader's length is the record's byte count, characters
// when it is its character count, bytes otherwise. With `tags`, only the fields
// whose tag is in the set are kept (the others are still checked).
// Every field must end with the field terminator where the directory says (the last one
// may end with the record terminator instead) and hold no terminator before that. When
// one does not, the record is repaired from its terminators if that is unambiguous: the
// data area cut at its field terminators gives as many pieces as the directory has
// entries, in the directory's order, each within a few units of the length the directory
// gives it (`layout` Repaired). Otherwise the record is refused (false, `layout` Broken).
// Returns false, with `out` emptied, also when the bytes are not a record: fewer than 24,
// no number in leader positions 13-17, a directory entry that is not numeric.
// A base address of 0 gives a record without fields.
bool decodeRecord(
    QByteArrayView bytes, RawRecord &out, MarcCharsetHint hint = MarcCharsetHint::Auto, const TagSet *tags = nullptr);

// Reads one record from its text. The unit: characters when the leader's length is
// the text's character count, else the bytes of the preferred charset, else of the
// other one, else (a wrong length) bytes of the preferred charset.
bool decodeRecordText(const QString &text, RawRecord &out, MarcCharset preferred);

// Writes a record. Throws Error for a tag that is not three characters, a field longer
// than 9999 units or a record longer than 99999. The leader is the given one (padded or
// cut to 24 characters) with the record length and base address filled in; with
// UTF-8, position 10 is set to "a".
QByteArray encodeRecord(const QString &leader, const QList<RawField> &fields, MarcCharset charset);
// Writes a record field by field, straight from the pieces of each field's text.
class RecordWriter {
public:
    explicit RecordWriter(MarcCharset charset);
    // With buffers of the caller's that keep their storage from record to record.
    RecordWriter(MarcCharset charset, QByteArray &directory, QByteArray &data);
    // Throws Error for a tag that is not three characters.
    void beginField(const QString &tag);
    void append(QStringView text);
    // Ends the field with its terminator; throws Error when it is longer than 9999 bytes.
    void endField();
    // The record: leader, directory, fields, terminator. Throws Error past 99999 bytes.
    QByteArray finish(const QString &leader);

private:
    MarcCharset m_charset;
    QByteArray m_ownDirectory;
    QByteArray m_ownData;
    QByteArray &m_directory;
    QByteArray &m_data;
    QString m_tag;
    qsizetype m_fieldStart = 0;
};

// The same as text, lengths counted in characters (TcUnicode) or in bytes of the charset.
QString encodeRecordText(const QString &leader, const QList<RawField> &fields, TMarcCode unit, MarcCharset charset);

// Text and bytes in a record's charset.
QString decodeBytes(QByteArrayView bytes, MarcCharset charset);
QByteArray encodeText(const QString &text, MarcCharset charset);
void appendText(QStringView text, MarcCharset charset, QByteArray &out);
// The number of bytes text takes in the charset.
qsizetype encodedLength(const QString &text, MarcCharset charset);

bool isAscii(QByteArrayView bytes);
bool isAscii(QStringView text);
bool isValidUtf8(QByteArrayView bytes);

} // namespace tushu::marc
