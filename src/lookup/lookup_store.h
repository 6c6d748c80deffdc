#pragma once

#include "database.h"
#include "lookup_source.h"
#include "operators.h"

namespace tushu::lookup {

// Keeps records found online in 书籍预编, so that the same ISBN is found locally next time:
// one row per record with 标准ISBN = isbn and the record's book values (书籍价格 through priceInText,
// 0 when it is not a number). All rows in one transaction. Returns the rows written. The actor
// needs the rights of book entry (基本操作 or 系统管理).
int storeInPreCatalogue(Database &db, const Operator &actor, const QString &isbn, const QList<LookupRecord> &records);

// What a run of a source gave.
struct LookupOutcome {
    QList<LookupRecord> records;
    QStringList notFound;
    QString failure;
};

// Runs a source to its end in a local event loop (for the admin command and the tests); the
// source's own time limit bounds the wait.
LookupOutcome runToEnd(LookupSource &source, LookupKey key, const QStringList &identifiers);

} // namespace tushu::lookup
