/*
 * Reads and deletes the web side's reservations (读者预定) and return requests (申请归还). Two private
 * helpers build a select from a fixed where fragment and positional parameters and map each row to
 * its struct by column position. The public list functions only choose the fragment. Both
 * reservation deletions run in one transaction with releaseReservedCopies, so the rows and the
 * copies' state change are committed together or not at all. The RecordQuery builders give the
 * grids the same columns and order as the list functions.
 */
#include "reservations.h"

#include "dates.h"
#include "housekeeping.h"

namespace tushu::circulation {

namespace {

QList<Reservation> reservationsWhere(Database &db, const QString &condition, const QVariantList &params)
{
    // The condition is pasted into the SQL text. Each caller here passes a fixed fragment, and any
    // value goes in params.
    QSqlQuery q
        = db.exec(QStringLiteral(R"(select "读者编号","读者姓名","联系电话","当前本数","书籍名称","中图分类","书籍索引",
        "预定日期","终止日期" from "读者预定" where %1 order by "预定日期" desc,"读者编号")")
                      .arg(condition),
            params);
    QList<Reservation> out;
    while (q.next()) {
        // The order of the values follows the select list. For example, value(6) is 书籍索引, which
        // goes into bookId, and values 7 and 8 are the two dates.
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
            q.value(4).toString(), q.value(5).toString(), q.value(6).toLongLong(), dateFromDb(q.value(7)),
            dateFromDb(q.value(8))});
    }
    return out;
}

QList<ReturnRequest> returnRequestsWhere(Database &db, const QString &condition, const QVariantList &params)
{
    QSqlQuery q
        = db.exec(QStringLiteral(R"(select "序号","读者编号","读者姓名","单位部门","联系电话","书籍名称","中图分类",
        "书籍编号","书籍索引","申请日期" from "申请归还" where %1 order by "申请日期" desc,"读者编号")")
                      .arg(condition),
            params);
    QList<ReturnRequest> out;
    while (q.next()) {
        // The order follows the select list: value(0) is 序号 (the serial) and value(8) is 书籍索引
        // (bookId).
        out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
            q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString(),
            q.value(8).toLongLong(), dateFromDb(q.value(9))});
    }
    return out;
}

} // namespace

QList<Reservation> listReservations(Database &db)
{
    // "1=1" lets the same helper list every row.
    return reservationsWhere(db, QStringLiteral("1=1"), {});
}

QList<Reservation> reservationsMadeOn(Database &db, const QDate &day)
{
    return reservationsWhere(db, QStringLiteral(R"("预定日期"=?)"), {dateToDb(day)});
}

QList<ReturnRequest> returnRequestsMadeOn(Database &db, const QDate &day)
{
    return returnRequestsWhere(db, QStringLiteral(R"("申请日期"=?)"), {dateToDb(day)});
}

QList<ReturnRequest> listReturnRequests(Database &db)
{
    return returnRequestsWhere(db, QStringLiteral("1=1"), {});
}

QList<ReturnRequest> returnRequestsOf(Database &db, const QString &readerNumber)
{
    return returnRequestsWhere(db, QStringLiteral(R"("读者编号"=?)"), {readerNumber.trimmed()});
}

void deleteReservation(Database &db, const Operator &actor, const Reservation &r, const QDate &today)
{
    requireRight(actor, Right::SystemAdministration);
    Transaction tx(db);
    // The web side gives its rows no key: the reader, the copy and the day name one.
    if (r.reserved.isValid())
        db.exec(QStringLiteral(R"(delete from "读者预定" where "读者编号"=? and "书籍索引"=? and "预定日期"=?)"),
            {r.reader, r.bookId, dateToDb(r.reserved)});
    else
        db.exec(QStringLiteral(R"(delete from "读者预定" where "读者编号"=? and "书籍索引"=? and "预定日期" is null)"),
            {r.reader, r.bookId});
    // Only the copy of the deleted reservation is checked for release, on the same day that is
    // used to judge the other reservations.
    releaseReservedCopies(db, {r.bookId}, today);
    tx.commit();
}

void deleteAllReservations(Database &db, const Operator &actor, const QDate &today)
{
    requireRight(actor, Right::SystemAdministration);
    Transaction tx(db);
    QList<qint64> held;
    // The held copy ids are collected before the delete, because once the rows are gone nothing
    // records which copies were reserved. distinct lists each copy once, and null ids are skipped.
    QSqlQuery q = db.exec(QStringLiteral(R"(select distinct "书籍索引" from "读者预定" where "书籍索引" is not null)"));
    while (q.next())
        held << q.value(0).toLongLong();
    // The select's result is released before the delete runs on the same connection.
    q.finish();
    db.exec(QStringLiteral(R"(delete from "读者预定")"));
    releaseReservedCopies(db, held, today);
    tx.commit();
}

// A single statement, so it is not wrapped in a transaction.
void deleteReturnRequest(Database &db, const Operator &actor, qint64 serial)
{
    requireRight(actor, Right::SystemAdministration);
    db.exec(QStringLiteral(R"(delete from "申请归还" where "序号"=?)"), {serial});
}

void deleteAllReturnRequests(Database &db, const Operator &actor)
{
    requireRight(actor, Right::SystemAdministration);
    db.exec(QStringLiteral(R"(delete from "申请归还")"));
}

query::RecordQuery reservationsQuery()
{
    query::RecordQuery query;
    query.columns = QStringLiteral(
        R"("读者编号","读者姓名","联系电话","当前本数","书籍名称","中图分类","书籍索引","预定日期","终止日期")");
    query.from = quoteIdentifier(QStringLiteral("读者预定"));
    query.orderBy = QStringLiteral(R"("预定日期" desc,"读者编号")");
    // The grid's key is the book id column.
    query.keyColumn = quoteIdentifier(QStringLiteral("书籍索引"));
    return query;
}

query::RecordQuery returnRequestsQuery()
{
    query::RecordQuery query;
    query.columns = QStringLiteral(
        R"("序号","读者编号","读者姓名","单位部门","联系电话","书籍名称","中图分类","书籍编号","书籍索引","申请日期")");
    query.from = quoteIdentifier(QStringLiteral("申请归还"));
    query.orderBy = QStringLiteral(R"("申请日期" desc,"读者编号")");
    // 序号 identifies each request row.
    query.keyColumn = quoteIdentifier(QStringLiteral("序号"));
    return query;
}

} // namespace tushu::circulation
