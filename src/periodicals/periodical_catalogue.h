#pragma once

#include "book_catalogue.h"

namespace tushu::periodicals {

// The periodical list of 期刊资料 keeps the rules of the book catalogue list over its own
// tables: its totals, pages, write-off on delete, marks and batch pinyin are the catalogue's,
// called with these names.
const catalogue::CatalogueTables &periodicalTables();

// The list over every periodical in ID order; 选中 shows as "√".
query::RecordQuery periodicalListQuery();

// The quick-search choices, in the screen's order: 按期刊编号, 按期刊拼音, 按期刊名称.
enum class PeriodicalSearch { Number, Pinyin, Title };
// The filter of a quick search ("请输入查询内容！" for a text of blanks), as the book list's:
// the text without its outer blanks, number and pinyin in either case of letters.
query::SqlFragment periodicalSearchFilter(Database::Kind kind, PeriodicalSearch field, const QString &text, bool fuzzy);
// Periodicals whose class code begins with a class code.
query::SqlFragment periodicalClassFilter(const QString &code);
query::SqlFragment periodicalMarkedFilter();

// The totals bar: 总行数, 馆藏总量, 借出数量, 剩余数量 and the value (price × copies).
catalogue::CatalogueTotals periodicalTotals(Database &db, const QList<query::SqlFragment> &filters, bool oneToOne);

// The two tabs of the detail pane: the open loans of a periodical and its returned loans.
query::RecordQuery periodicalLoansQuery(qint64 id, bool returned);

// What deleting one periodical has to ask first.
catalogue::DeleteCheck checkPeriodicalDelete(Database &db, qint64 id, bool oneToOne);
// Copies the periodical into 期刊注销 ("书库中删除", today, the operator) and deletes it, in
// one transaction; refused while it has open loans. Needs 系统管理.
void deletePeriodical(Database &db, const Operator &actor, qint64 id);
// Writes off and deletes every marked periodical; refused when any has open loans or the
// number marked is no longer `expected`. Gives the number deleted.
qint64 deleteMarkedPeriodicals(Database &db, const Operator &actor, qint64 expected);

} // namespace tushu::periodicals
