/*
 * Counts and deletes finished loans in a kind's returns table, within an inclusive range of return
 * dates. inRange builds the shared from-and-where text, so the count and the delete pick the same
 * rows. clearReturns checks the right first and runs the deletes for the ticked kinds in one
 * transaction.
 */
#include "return_cleanup.h"

#include "dates.h"

namespace tushu::circulation {

namespace {

QString inRange(const HoldingKind &kind)
{
    // Both bounds are inclusive. When from is after to, no row can match.
    return QStringLiteral(R"(from %1 where "归还日期">=? and "归还日期"<=?)").arg(quoteIdentifier(kind.returns));
}

} // namespace

int countReturns(Database &db, const HoldingKind &kind, const QDate &from, const QDate &to)
{
    return db.scalar(QStringLiteral("select count(*) ") + inRange(kind), {dateToDb(from), dateToDb(to)}).toInt();
}

CleanupResult clearReturns(
    Database &db, const Operator &actor, bool books, bool periodicals, const QDate &from, const QDate &to)
{
    requireRight(actor, Right::SystemAdministration);
    CleanupResult result;
    Transaction tx(db);
    if (books)
        result.books = db.execAffected(QStringLiteral("delete ") + inRange(bookKind()), {dateToDb(from), dateToDb(to)});
    if (periodicals)
        result.periodicals
            = db.execAffected(QStringLiteral("delete ") + inRange(periodicalKind()), {dateToDb(from), dateToDb(to)});
    tx.commit();
    return result;
}

} // namespace tushu::circulation
