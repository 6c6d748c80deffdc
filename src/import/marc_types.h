#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

namespace tushu {

// The two MARC variants the program knows. USMARC is MARC 21.
enum TMarcCategory { mcUnKnown, mcCNMarc, mcUSMarc };

// The unit in which a record's lengths and positions are counted: bytes of its
// encoded form (GBK, or UTF-8 for a record that declares it), or characters of
// its text.
enum TMarcCode { TcAnsi, TcUnicode, TcUnKnow };

// The kind of document a record describes; kept with the record, not used by it.
enum TNewWxlx { NwCnBook, NwCnMag, NwUsBook, NwUsMag, NwAuto };

// The byte encoding of a record: GBK (read as GB18030, its superset) or UTF-8.
enum class MarcCharset { Gbk, Utf8 };

// What a reader may be told about a file's encoding: look at each record, or take
// the one given.
enum class MarcCharsetHint { Auto, Gbk, Utf8 };

struct TSubField {
    QChar Code;
    QString Name;
    QString Data;
};

struct TField {
    QString Tag; // three characters, or "hdr" for the leader
    QString Name; // short and full name from the field dictionary
    QString FullName;
    // A control field: its whole value. A data field: the subfield part, from the
    // first 0x1F on.
    QString Data;
    QChar Ind1 = QLatin1Char(' ');
    QChar Ind2 = QLatin1Char(' ');
    QList<TSubField> SubFields;
    int SubFieldCount = 0;
};

using TFields = QList<TField>;

struct TSubVerifier {
    QChar Code;
    bool Mandatory = false;
    bool Repeatable = false;
    QString Name;
};

// One line of a field dictionary.
struct TVerifier {
    QString Tag;
    QString Name;
    QString FullName;
    bool Mandatory = false;
    bool Repeatable = false;
    QString Ind1Values; // each character one allowed value, "_" = blank
    QString Ind2Values;
    QList<TSubVerifier> SubVerifiers;
};

using TVerifiers = QList<TVerifier>;

using TStrArr = QStringList;

namespace marc {

// The structural characters of ISO 2709.
inline constexpr char kSubfieldDelimiter = 0x1F;
inline constexpr char kFieldTerminator = 0x1E;
inline constexpr char kRecordTerminator = 0x1D;

// The largest field and record the directory and leader can describe.
inline constexpr int kMaxFieldLength = 9999;
inline constexpr int kMaxRecordLength = 99999;

} // namespace marc

} // namespace tushu
