#pragma once

#include "database.h"
#include "record_query.h"

#include <QDate>
#include <QStringList>

namespace tushu::readers {

// The reader list: every column but the photo, the mark shown as "√", in number order.
query::RecordQuery readerListQuery();
// The order of the reader lists: by reader number.
QString readerNumberOrder();
// The readers of one type.
query::SqlFragment readerTypeFilter(const QString &type);
// The readers marked in the list.
query::SqlFragment markedFilter();
// Cards that expire: 无限制 is 否 and the expiry date lies before today.
query::SqlFragment expiredCardsFilter(const QDate &today);

// The quick search of the reader list: by number, pinyin initials or name.
enum class QuickSearch { Number, Pinyin, Name };
// Contains the text (fuzzy) or equals it; numbers and pinyin ignore the case of letters.
query::SqlFragment quickSearchFilter(Database::Kind kind, QuickSearch by, const QString &text, bool fuzzy);

// The reader picker's fields, in its order; each is also the column searched.
const QStringList &pickerFields();
// "=", "<>", "模糊匹配"
const QStringList &pickerComparisons();
// The picker's condition; the value (trimmed) is matched literally, also when it holds
// ' or %. Throws Error for a field or comparison the picker does not offer.
query::SqlFragment pickerFilter(
    Database::Kind kind, const QString &field, const QString &comparison, const QString &value);

// The detail tabs of the reader list.
enum class LoanTab { BookLoans, PeriodicalLoans, BookHistory, PeriodicalHistory };
// One reader's loans of a tab, with the named fields of the loan, the catalogue record
// and the reader (each field taken from the first of those tables that has it). Throws
// Error for a field none of them has.
query::RecordQuery readerLoansQuery(LoanTab tab, const QString &number, const QStringList &fields);

// The deposit journal, newest booking first.
query::RecordQuery depositJournalQuery();

} // namespace tushu::readers
