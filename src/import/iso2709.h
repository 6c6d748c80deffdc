#pragma once

// The one reader and writer of ISO 2709 records, shared by the record object TMarc,
// the MARC import and the admin command. It works on the record's bytes or on its
// text, never reads outside the record, and refuses to write a record whose
// directory or leader could not describe it.

#include "marc_types.h"

#include <QByteArray>
#include <QByteArrayView>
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

struct RawRecord {
    QString leader; // 24 characters
    QList<RawField> fields; // in directory order
    TMarcCode unit = TcAnsi;
    MarcCharset charset = MarcCharset::Gbk;
    void clear()
    {
        leader.clear();
        fields.clear();
        unit = TcAnsi;
        charset = MarcCharset::Gbk;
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

// Cuts the content of a MARC file into records. Records end at the record terminator
// 0x1D; what lies between records (line breaks, blanks, NUL and 0x1A padding, doubled
// terminators) is passed over. Without terminators each line is one record.
QList<RecordSpan> splitRecords(QByteArrayView data);

// Reads one record from its bytes. The charset comes from the hint, else from the
// record: leader position 10 "a" or valid UTF-8 text means UTF-8, anything else GBK.
// The unit: bytes when the leader's length is the record's byte count, characters
// when it is its character count, bytes otherwise. With `tags`, only the fields
// whose tag is in the set are kept (the others are still checked).
// Returns false, with `out` emptied, when the bytes are not a record: fewer than 24,
// no number in leader positions 13-17, a directory entry that is not numeric or
// points outside the record. A base address of 0 gives a record without fields.
bool decodeRecord(QByteArrayView bytes, RawRecord &out, MarcCharsetHint hint = MarcCharsetHint::Auto,
                  const TagSet *tags = nullptr);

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
QString encodeRecordText(const QString &leader, const QList<RawField> &fields, TMarcCode unit,
                         MarcCharset charset);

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
