#pragma once

#include "book_catalogue.h"
#include "database.h"
#include "operators.h"
#include "record_query.h"

#include <QStringList>

namespace tushu::catalogue {

// The pre-cataloguing table 书籍预编: records that are not books of the library yet,
// kept for book entry to look up. The list of its screen, its searches, editing in
// place and the operations on marked records. Every change needs 系统管理.

// The tables and names of 书籍预编 for the shared catalogue operations (marks, ISBNs).
const CatalogueTables &preCatalogueTables();

// The columns the list shows and edits, in its order (选中 first).
const QStringList &preCatalogueColumns();

// The whole table, in 标准ISBN order.
query::RecordQuery preCatalogueQuery();
// Filters: a class of the tree (its code is a prefix), the quick search ("请输入查询内容！"
// for an empty text) by ISBN or by title, exactly or containing the text, the marked records.
query::SqlFragment preCatalogueClassFilter(const QString &code);
query::SqlFragment preCatalogueSearchFilter(Database::Kind kind, const QString &text, bool byIsbn, bool fuzzy);

// "添加预编": a new empty record (选中 false); gives its ID.
qint64 addPreCatalogueRecord(Database &db, const Operator &actor);
// One cell typed in place. The column must be one of preCatalogueColumns(); 书籍价格 takes an
// amount ("书籍价格输入错误！"), 选中 是/否 or √; texts are stored trimmed, an empty one as
// empty. "此记录已经被删除！" when the record is gone.
void setPreCatalogueValue(Database &db, const Operator &actor, qint64 id, const QString &column, const QString &text);
// True when a record holds nothing but its key and mark (a row added and never typed in).
bool isEmptyPreCatalogueRecord(Database &db, qint64 id);
void deletePreCatalogueRecord(Database &db, const Operator &actor, qint64 id);
// Deletes the marked records; gives how many.
int deleteMarkedPreCatalogue(Database &db, const Operator &actor);

} // namespace tushu::catalogue
