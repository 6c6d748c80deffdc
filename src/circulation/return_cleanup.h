#pragma once

#include "holding_kind.h"
#include "operators.h"

#include <QDate>

namespace tushu::circulation {

// The finished loans of a kind (书籍归还清单 / 期刊归还清单) returned from one day to
// another, both included; none when `from` is after `to`.
int countReturns(Database &db, const HoldingKind &kind, const QDate &from, const QDate &to);

// How many finished loans the cleanup deleted.
struct CleanupResult {
    int books = 0;
    int periodicals = 0;
};

// Deletes the finished loans of the ticked kinds returned from one day to another (both
// included), in one transaction. Open loans and every other table stay. Needs 系统管理.
CleanupResult clearReturns(
    Database &db, const Operator &actor, bool books, bool periodicals, const QDate &from, const QDate &to);

} // namespace tushu::circulation
