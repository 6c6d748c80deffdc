#pragma once

#include "iso2709.h"
#include "marc_types.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <vector>

namespace tushu {

// The field dictionary of a variant: every tag with its names, flags and subfields,
// read once from the program's data (data/marc/CNMarc.txt and USMarc.txt). Only the
// names are used; the flags and indicator values are carried for screens that show them.
class MarcDictionary {
public:
    // The dictionary of mcUSMarc, or the CNMARC one for any other category.
    static const MarcDictionary &of(TMarcCategory category);
    // Reads a dictionary text: one line per tag, items separated by "," (tag, short name,
    // full name, two flag digits, indicator 1 values, indicator 2 values, then one item
    // per subfield: code, mandatory digit, repeatable digit, name). GBK or UTF-8, CR LF or
    // LF. Lines that do not have at least the tag and names are passed over.
    static MarcDictionary parse(const QByteArray &text);

    const TVerifiers &verifiers() const { return m_verifiers; }
    // The entry of a tag; nullptr when the dictionary does not have it.
    const TVerifier *find(const QString &tag) const;
    // The name of a subfield of an entry; empty when the entry does not list the code.
    static QString subfieldName(const TVerifier &entry, QChar code);
    // The subfield of an entry of this dictionary; nullptr when the entry does not list it.
    const TSubVerifier *findSubfield(const TVerifier &entry, QChar code) const;

private:
    TVerifiers m_verifiers;
    QHash<QString, qsizetype> m_index;
    std::vector<int> m_numeric = std::vector<int>(1000, -1); // tags 000-999, for speed
    std::vector<std::array<qint8, 128>> m_codes; // per entry: subfield code to index
};

// One MARC record, held both as its ISO 2709 text (`Marc`) and as a list of fields
// whose element 0 is always the leader under the tag "hdr".
//
// Lengths in the text count characters (TcUnicode) or bytes of its encoded form
// (TcAnsi: GBK, or UTF-8 for a record that says so); setting the text finds out which.
// Every tag 001-009 is a control field, whatever the variant.
class TMarc {
public:
    TMarc();

    // The record text. Setting it takes the record apart; an empty text changes nothing
    // in the fields, a text that is not a record leaves the field list empty.
    const QString &Marc() const;
    void setMarc(const QString &text);

    // Reads a record from its bytes (a file's record). False, with an empty field list,
    // when the bytes are not a record. The text becomes the decoded record.
    bool setRecordBytes(QByteArrayView bytes, MarcCharsetHint hint = MarcCharsetHint::Auto);
    // How the last record set was read: its fields where the directory says, repaired from
    // their terminators, or refused for that.
    marc::FieldLayout layout() const { return m_layout; }
    // The fields as an ISO 2709 record in the charset's bytes, in list order. Throws Error
    // for a field or record too long to describe.
    QByteArray toIso2709(MarcCharset charset) const;

    TMarcCategory MarcType() const { return m_type; }
    // Switches the dictionary (mcUnKnown keeps the current one) and takes the stored
    // record apart again as that variant.
    void setMarcType(TMarcCategory type);

    TMarcCode MarcCode() const { return m_code; }
    void setMarcCode(TMarcCode code) { m_code = code; }
    // The charset that TcAnsi lengths count in.
    MarcCharset charset() const { return m_charset; }
    void setCharset(MarcCharset charset) { m_charset = charset; }

    const QString &MarcID() const { return m_id; }
    void setMarcID(const QString &id) { m_id = id; }

    TNewWxlx materialKind() const { return m_materialKind; }
    void setMaterialKind(TNewWxlx kind) { m_materialKind = kind; }

    const TFields &Fields() const { return m_fields; }
    const MarcDictionary &dictionary() const { return *m_dictionary; }

    // Starts a new record of the variant: the leader, 001 (MarcID, or the time as hhmmss)
    // and 005 (the date and time as yyyymmddhhmmss.0).
    void NewRecord(TMarcCategory type);
    // Appends a field; a data field keeps its indicators and has data taken apart into
    // subfields.
    void AddField(
        const QString &tag, const QString &data, QChar ind1 = QLatin1Char(' '), QChar ind2 = QLatin1Char(' '));
    // Appends a field with no data (a data field keeps its indicators).
    void AddEmptyField(const QString &tag, QChar ind1 = QLatin1Char(' '), QChar ind2 = QLatin1Char(' '));
    // Appends a subfield to the last field.
    void AddSubField(QChar code, const QString &data);
    // Optionally sorts the fields by tag (stable, numeric, the leader staying first),
    // writes them into the text and takes it apart again. Throws Error, changing nothing,
    // when the record cannot be written.
    void Rebuild(bool sortByTag);

    // The data of every field with the tag, in order; one empty text when none.
    TStrArr GetFieldData(const QString &tag) const;
    // Every value of the subfield code in every field with the tag; one empty text when none.
    TStrArr GetSubFieldData(const QString &tag, QChar code) const;

    // Whether a tag is a control field (no indicators, no subfields) in a variant.
    static bool isControlTag(const QString &tag, TMarcCategory type);
    // The variant a list of tags in directory order shows: the first 245 or 200 decides.
    static TMarcCategory detectType(const QList<marc::RawField> &fields);

private:
    void parseText(const QString &text, MarcCharset preferred, bool detectType);
    void build(marc::RawRecord &raw, bool detectType);
    TField makeField(const QString &tag, const QString &text) const;
    // Fills a field from its text, taking the text over.
    void fillField(TField &f, const QString &tag, QString &&text) const;
    void name(TField &field) const;
    QList<marc::RawField> rawFields() const;
    QString leader() const;

    bool hasText() const { return m_pending ? !m_bytes.isEmpty() : !m_marc.isEmpty(); }

    // A record read from bytes keeps them and makes its text when it is asked for.
    mutable QString m_marc;
    mutable QByteArray m_bytes;
    mutable bool m_pending = false;
    TFields m_fields;
    marc::RawRecord m_raw; // kept between records for its storage
    mutable QByteArray m_writeDirectory; // the same for writing
    mutable QByteArray m_writeData;
    TMarcCategory m_type = mcCNMarc;
    TMarcCode m_code = TcAnsi;
    MarcCharset m_charset = MarcCharset::Gbk;
    QString m_id;
    TNewWxlx m_materialKind = NwCnBook;
    marc::FieldLayout m_layout = marc::FieldLayout::Exact;
    const MarcDictionary *m_dictionary;
};

// One record in the readable line form: the leader, then one line per field, a control
// field as "tag value", a data field as "tag i1i2 $a value $b value".
QString marcLines(const TMarc &record);

} // namespace tushu
