#pragma once

#include "holding_kind.h"
#include "record_query.h"

#include <QDate>
#include <QList>

namespace tushu::circulation {

// A column of an overdue list: the table it comes from, its name there and its title.
struct OverdueColumn {
    QString table;
    QString column;
    QString title;
    bool money = false;
    bool date = false;
};

// The columns of the book or periodical overdue list, in display order.
const QList<OverdueColumn> &overdueColumns(const HoldingKind &kind);

// The open loans due before today, with their reader and item, in 读者编号 order (the
// loans of one reader in the order they were made). A loan whose reader or item row
// is gone is not listed.
query::RecordQuery overdueQuery(const HoldingKind &kind, const QDate &today);

// The overdue list as text: a title line, then one line per loan, the fields separated
// by tabs (dates "yyyy-MM-dd", amounts with two decimals).
QStringList overdueLines(Database &db, const HoldingKind &kind, const QDate &today);

} // namespace tushu::circulation
