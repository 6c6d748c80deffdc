/*
 * Moves holdings between a catalogue table and its write-off table, taking table and column names
 * from HoldingKind so that books and periodicals share one path. findForWriteOff feeds the dialog.
 * writeOffItem copies a catalogue row into the write-off table, records the loans it still has in
 * the note, and deletes its loans, reservations and catalogue row. reshelve and reshelveAll move
 * write-off rows back. Each move runs in its own transaction inside retryOnConflict: it locks the
 * source row, checks that the row exists, and requires that exactly one source row is deleted,
 * throwing Error otherwise. Every write entry point checks the operator's right first.
 */
#include "write_offs.h"

#include "book_catalogue.h"
#include "dates.h"
#include "periodical_catalogue.h"
#include "states.h"

namespace tushu::circulation {

namespace {

const catalogue::CatalogueTables &tablesOf(const HoldingKind &kind)
{
    // Selects the table set whose column list writeOffColumns returns for copying rows.
    return kind.isBook() ? catalogue::bookTables() : periodicals::periodicalTables();
}

QString authorColumn(const HoldingKind &kind)
{
    return kind.isBook() ? QStringLiteral("作者信息") : QStringLiteral("主编信息");
}

QString pagesColumn(const HoldingKind &kind)
{
    return kind.isBook() ? QStringLiteral("书籍页码") : QStringLiteral("期刊刊次");
}

// Exact match on the number column with the trimmed number. The fragment's parameters are appended
// to *params and its SQL is returned.
QString numberCondition(Database &db, const HoldingKind &kind, const QString &number, QVariantList *params)
{
    const query::SqlFragment f
        = query::matchFragment(db.kind(), quoteIdentifier(kind.number), number.trimmed(), query::Match::Exact, true);
    *params += f.params;
    return f.sql;
}

} // namespace

QList<WriteOffCandidate> findForWriteOff(Database &db, const HoldingKind &kind, const QString &number, bool oneToOne)
{
    // A blank number returns an empty list without querying, which the dialog reports as not
    // found.
    if (number.trimmed().isEmpty())
        return {};
    QVariantList params;
    const QString where = numberCondition(db, kind, number, &params);
    // Position matters: the values read below use indices 0 to 13 in this exact order.
    QStringList columns {QStringLiteral("ID"), kind.number, kind.title, kind.standardNumber, authorColumn(kind),
        kind.price, QStringLiteral("出版社名"), QStringLiteral("中图分类"), QStringLiteral("分类名称"),
        QStringLiteral("存放位置"), pagesColumn(kind), QStringLiteral("在馆状态"), QStringLiteral("馆内剩余"),
        kind.total};
    for (QString &c : columns)
        c = quoteIdentifier(c);
    QSqlQuery q = db.exec(QStringLiteral("select %1 from %2 where %3 order by %4")
                              .arg(columns.join(QLatin1Char(',')), quoteIdentifier(kind.catalogue), where,
                                  quoteIdentifier(QStringLiteral("ID"))),
        params);
    QList<WriteOffCandidate> out;
    while (q.next()) {
        WriteOffCandidate c;
        c.id = q.value(0).toLongLong();
        c.number = q.value(1).toString();
        c.title = q.value(2).toString();
        c.standardNumber = q.value(3).toString();
        c.author = q.value(4).toString();
        c.price = Money::fromVariant(q.value(5));
        c.publisher = q.value(6).toString();
        c.classCode = q.value(7).toString();
        c.className = q.value(8).toString();
        c.location = q.value(9).toString();
        c.pages = q.value(10).toString();
        // One-to-one copies are out when the trimmed 在馆状态 differs from the on-shelf state.
        // Otherwise a row is out when 馆内剩余 differs from the total; for example, total 5 with 3
        // remaining counts as out.
        c.out = oneToOne ? q.value(11).toString().trimmed() != state::kOnShelf
                         : q.value(12).toInt() != q.value(13).toInt();
        out << c;
    }
    return out;
}

qint64 writeOffItem(Database &db, const Operator &actor, const HoldingKind &kind, const WriteOffRequest &request)
{
    // The right is checked here as well, independently of the dialog.
    requireRight(actor, Right::BasicOperations);
    const QString missing
        = kind.isBook() ? QStringLiteral("请查找要注销的书籍！") : QStringLiteral("请查找要注销的期刊！");
    // ID 0 or below means no row was looked up, and it gets the dialog's own message.
    if (request.id <= 0)
        throw Error(missing);
    const QDate date = request.date.isValid() ? request.date : QDate();
    qint64 writeOffId = 0;
    retryOnConflict(db, [&] {
        Transaction tx(db);
        // Locks the catalogue row, then checks that it still exists, so a row already moved by
        // another session fails with the same message.
        db.lockRows(quoteIdentifier(kind.catalogue), QStringLiteral(R"("ID")"), {request.id});
        if (db.scalar(QStringLiteral(R"(select count(*) from %1 where "ID"=?)").arg(quoteIdentifier(kind.catalogue)),
                  {request.id})
                .toInt()
            != 1)
            throw Error(missing);
        // The loans the row still has end here, written into the note.
        QStringList note;
        if (!request.note.isEmpty())
            note << request.note;
        // Each remaining loan becomes one note line. For example, reader 12 gives
        // "注销时未归还：读者12，借阅日期…，应还日期…", placed after the operator's note.
        QSqlQuery loans = db.exec(QStringLiteral(R"(select "读者索引","借阅日期","应还日期" from %1 where %2=?
            order by "序号")")
                                      .arg(quoteIdentifier(kind.loans), quoteIdentifier(kind.link)),
            {request.id});
        int ended = 0;
        while (loans.next()) {
            note << QStringLiteral("注销时未归还：读者%1，借阅日期%2，应还日期%3")
                        .arg(loans.value(0).toString().trimmed(), formatDate(dateFromDb(loans.value(1))),
                            formatDate(dateFromDb(loans.value(2))));
            ++ended;
        }
        // Releases the loan result set before the same connection runs the updates below.
        loans.finish();
        // The ended loans' copies come back first, as their return would bring them, so
        // that the copy (and a later re-shelving) holds none as lent.
        if (ended > 0 && request.oneToOne)
            db.exec(QStringLiteral(R"(update %1 set "在馆状态"=? where "ID"=?)").arg(quoteIdentifier(kind.catalogue)),
                {state::kOnShelf, request.id});
        else if (ended > 0)
            db.exec(QStringLiteral(R"(update %1 set "馆内剩余"="馆内剩余"+? where "ID"=?)")
                        .arg(quoteIdentifier(kind.catalogue)),
                {ended, request.id});
        // Only the columns writeOffColumns returns are copied. The date, reason, note (operator
        // text first, then loan lines, separated by newlines) and operator name are added.
        const QString columns = catalogue::writeOffColumns(db, tablesOf(kind)).join(QLatin1Char(','));
        writeOffId
            = db.insertReturningId(QStringLiteral(R"(insert into %1 (%2,"注销日期","注销原因","备注","操作员")
            select %2,?,?,?,? from %3 where "ID"=? returning "ID")")
                                       .arg(quoteIdentifier(kind.writeOff), columns, quoteIdentifier(kind.catalogue)),
                {dateToDb(date), request.reason, note.join(QLatin1Char('\n')), actor.name, request.id});
        // Loans are deleted only after they have been copied into the note.
        db.exec(
            QStringLiteral(R"(delete from %1 where %2=?)").arg(quoteIdentifier(kind.loans), quoteIdentifier(kind.link)),
            {request.id});
        // Reservations in 读者预定 are removed only for kinds that have them, matched on 书籍索引.
        if (kind.reservations)
            db.exec(QStringLiteral(R"(delete from "读者预定" where "书籍索引"=?)"), {request.id});
        // Exactly one catalogue row must go. Any other count throws before commit, so none of the
        // above is committed.
        if (db.execAffected(
                QStringLiteral(R"(delete from %1 where "ID"=?)").arg(quoteIdentifier(kind.catalogue)), {request.id})
            != 1)
            throw Error(missing);
        tx.commit();
    });
    // The new write-off record's ID, taken from the insert's returning clause.
    return writeOffId;
}

static qint64 reshelveOnce(Database &db, const HoldingKind &kind, qint64 writeOffId, const QDate &today)
{
    // 入库时间 and 在馆状态 are dropped from the copied columns because the insert sets them afresh: today
    // and on-shelf.
    QStringList columns = catalogue::writeOffColumns(db, tablesOf(kind));
    columns.removeAll(quoteIdentifier(QStringLiteral("入库时间")));
    columns.removeAll(quoteIdentifier(QStringLiteral("在馆状态")));
    const QString list = columns.join(QLatin1Char(','));
    qint64 id = 0;
    retryOnConflict(db, [&] {
        Transaction tx(db);
        // Locking and counting first makes a concurrent re-shelve or delete of the same record
        // fail with 该注销记录已经不存在！.
        db.lockRows(quoteIdentifier(kind.writeOff), QStringLiteral(R"("ID")"), {writeOffId});
        if (db.scalar(QStringLiteral(R"(select count(*) from %1 where "ID"=?)").arg(quoteIdentifier(kind.writeOff)),
                  {writeOffId})
                .toInt()
            != 1)
            throw Error(QStringLiteral("该注销记录已经不存在！"));
        id = db.insertReturningId(QStringLiteral(R"(insert into %1 (%2,"入库时间","在馆状态")
            select %2,?,? from %3 where "ID"=? returning "ID")")
                                      .arg(quoteIdentifier(kind.catalogue), list, quoteIdentifier(kind.writeOff)),
            {dateToDb(today), state::kOnShelf, writeOffId});
        // Same exactly-one rule for the write-off row. A mismatch throws before commit.
        if (db.execAffected(
                QStringLiteral(R"(delete from %1 where "ID"=?)").arg(quoteIdentifier(kind.writeOff)), {writeOffId})
            != 1)
            throw Error(QStringLiteral("该注销记录已经不存在！"));
        tx.commit();
    });
    return id;
}

qint64 reshelve(Database &db, const Operator &actor, const HoldingKind &kind, qint64 writeOffId, const QDate &today)
{
    requireRight(actor, Right::SystemAdministration);
    return reshelveOnce(db, kind, writeOffId, today);
}

// Each ID is moved in its own transaction, so an exception stops the loop with earlier rows
// already committed. progress gets (done, total). With 3 IDs and progress returning false after
// the second, 2 is returned.
qint64 reshelveAll(Database &db, const Operator &actor, const HoldingKind &kind, const QList<qint64> &writeOffIds,
    const QDate &today, const std::function<bool(qint64, qint64)> &progress)
{
    requireRight(actor, Right::SystemAdministration);
    qint64 done = 0;
    for (qint64 id : writeOffIds) {
        reshelveOnce(db, kind, id, today);
        ++done;
        if (progress && !progress(done, writeOffIds.size()))
            break;
    }
    return done;
}

void deleteWriteOff(Database &db, const Operator &actor, const HoldingKind &kind, qint64 writeOffId)
{
    requireRight(actor, Right::SystemAdministration);
    // No existence check here: an ID that is already gone deletes nothing and raises no error.
    db.exec(QStringLiteral(R"(delete from %1 where "ID"=?)").arg(quoteIdentifier(kind.writeOff)), {writeOffId});
}

query::RecordQuery writeOffQuery(const HoldingKind &kind)
{
    query::RecordQuery q;
    // Every column of the write-off table, ordered by number, with ID as the grid's key.
    q.columns = QStringLiteral("*");
    q.from = quoteIdentifier(kind.writeOff);
    q.orderBy = quoteIdentifier(kind.number);
    q.keyColumn = QStringLiteral(R"("ID")");
    return q;
}

query::SqlFragment writeOffSearch(Database &db, const HoldingKind &kind, const QString &text)
{
    // The field name "search" matches the list's search box object name.
    if (text.trimmed().isEmpty())
        throw FieldError(QStringLiteral("请输入%1编号或%1名称！").arg(kind.noun), QStringLiteral("search"));
    const query::SqlFragment byNumber
        = query::matchFragment(db.kind(), quoteIdentifier(kind.number), text.trimmed(), query::Match::Exact, true);
    // Exact number matches are counted first. If any exist, only those are returned. Otherwise the
    // untrimmed text is matched against titles, for example 历史 finding every title containing it.
    const int found
        = db.scalar(
                QStringLiteral("select count(*) from %1 where %2").arg(quoteIdentifier(kind.writeOff), byNumber.sql),
                byNumber.params)
              .toInt();
    if (found > 0)
        return byNumber;
    return query::matchFragment(db.kind(), quoteIdentifier(kind.title), text, query::Match::Contains, false);
}

} // namespace tushu::circulation
