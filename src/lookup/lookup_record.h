#pragma once

#include "marc.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tushu::lookup {

// What a look-up searches by.
enum class LookupKey { Isbn, Issn, Title };

// One record a source found: the values for the row being catalogued, by column name
// (书籍资料 columns for a book, 期刊资料 columns for a periodical), each trimmed and no
// longer than its column allows. The price stays text here ("0" when the record has none);
// the row takes it through priceInText.
struct LookupRecord {
    QString identifier; // what was searched, as the source was given it
    QString source; // the source's name
    QHash<QString, QString> values;

    QString value(const QString &column) const { return values.value(column); }
};

// The CNMARC subfields an online record reports ("200a" and so on, the first value of each).
QStringList reportedSubfields();

// The first value of each reported subfield of a record, trimmed and length-checked. A MARC 21
// record is read through the equivalent MARC 21 fields (245, 100, 260/264, 300, 020, 082 ...).
QHash<QString, QString> reportedValues(const TMarc &record);

// The book row's values from the reported subfields: 名称 = 200$a + " " + 200$d, 出版社名 = 210$c,
// 作者信息 = 200$f, 出版地点 = 210$a, 出版日期 = 210$d, 书籍价格 = priceInText(010$d) ("0" when empty),
// 书籍页码 = 215$a, 书籍开本 = 215$d, 所属语种 = 101$a, 书籍版次 = 205$a, 中图分类 = 690$a,
// 分类名称 = 606$a, 内容简介 = 330$a, 当前本数 = 200$h.
QHash<QString, QString> bookValues(const QHash<QString, QString> &subfields);

// The periodical row's values: 期刊名称 = 200$a + " " + 200$d + " " + 200$h (blanks trimmed),
// 出版社名 = 210$c, 主编信息 = 200$f, 出版地点 = 210$a, 期刊价格 from 011$d (digits and "."; "0"
// when none, else one decimal), 期刊页数 = 215$a, 期刊开本 = 215$d, 所属语种 = 101$a,
// 中图分类 = 690$a, 分类名称 = 606$a.
QHash<QString, QString> periodicalValues(const QHash<QString, QString> &subfields);

// A record's values for the kind of key searched (periodical values for an ISSN).
LookupRecord recordFromMarc(const TMarc &marc, LookupKey key, const QString &identifier, const QString &source);

// A value from outside taken over: control characters dropped, blanks trimmed, cut to
// maxLength characters (255 for a text column, 4000 for a summary).
QString cleanValue(const QString &text, int maxLength = 255);
// The longest value a column takes.
int columnLimit(const QString &column);

// An ISBN (or ISSN) as the services are asked for it: blanks and hyphens removed, x upper-cased.
// Empty when what is left is not 8 to 13 characters of digits and a final X.
QString normalizedIdentifier(const QString &text);

} // namespace tushu::lookup
