/*
 * Removes expired reservations and puts the copies they held back on the shelf.
 * clearExpiredReservations collects the held book ids, locks those rows, deletes the reservations
 * and calls releaseReservedCopies, all in one transaction.
 */
#include "housekeeping.h"

#include "dates.h"
#include "states.h"

#include <QSet>

namespace tushu {

void releaseReservedCopies(Database &db, const QList<qint64> &bookIds, const QDate &today)
{
    const QVariant day = dateToDb(today);
    // The set drops duplicate ids, so each book is updated once.
    for (qint64 id : QSet<qint64>(bookIds.begin(), bookIds.end())) {
        db.exec(QStringLiteral(R"(update "书籍资料" set "在馆状态"=?
            where "ID"=? and "在馆状态"=?
              and not exists (select 1 from "读者预定" where "书籍索引"=? and ("终止日期" is null or "终止日期">=?))
              and not exists (select 1 from "书籍借阅清单" where "书籍索引"=?))"),
            {state::kOnShelf, id, state::kReserved, id, day, id});
    }
}

int clearExpiredReservations(Database &db, const QDate &today)
{
    const QVariant day = dateToDb(today);
    Transaction tx(db);
    QList<qint64> held;
    // The held books are read before the delete, since afterwards the expired rows that named them
    // are gone.
    QSqlQuery q = db.exec(
        QStringLiteral(R"(select distinct "书籍索引" from "读者预定" where "终止日期"<? and "书籍索引" is not null)"),
        {day});
    while (q.next())
        held << q.value(0).toLongLong();
    q.finish();
    // The books before their reservations, as the lending desk takes them.
    db.lockRows(QStringLiteral(R"("书籍资料")"), QStringLiteral(R"("ID")"), QVariantList(held.begin(), held.end()));
    const int removed = db.execAffected(QStringLiteral(R"(delete from "读者预定" where "终止日期"<?)"), {day});
    releaseReservedCopies(db, held, today);
    tx.commit();
    return removed;
}

} // namespace tushu
