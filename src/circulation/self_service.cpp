/*
 * Carries out the reader's self-service actions from the web side and builds his account page.
 * Each public write trims the reader number and hands off to a helper in the anonymous namespace
 * inside retryOnConflict. The helper opens its own Transaction, locks the rows, checks, writes and
 * commits. Locks go reader row first, then book row, either through lockReaderAndBook or in two
 * steps in renewOnlineOnce. renewalRefusal both refuses an online renewal and fills each
 * AccountLoan's renewRefusal, so the page's verdict and the action's follow the same checks in the
 * same order. readerAccount and pastLoans only read.
 */
#include "self_service.h"

#include "dates.h"
#include "housekeeping.h"
#include "settings.h"
#include "states.h"

#include <algorithm>

namespace tushu::circulation {

namespace {

// The name the web side's renewals leave in 操作员.
const Operator &webDesk()
{
    // Built once, on first use, and passed to renewLoans as the operator; it carries only the
    // BasicOperations right.
    static const Operator desk {QStringLiteral("网上续借"), {Right::BasicOperations}};
    return desk;
}

// Holds the reader's row, then the book's: the order of the lending desk, so that a reader at
// the web side and the desks never wait for each other in a circle.
void lockReaderAndBook(Database &db, const QString &readerNumber, qint64 bookId)
{
    db.lockRows(QStringLiteral(R"("读者资料")"), QStringLiteral(R"("读者编号")"), {readerNumber});
    db.lockRows(QStringLiteral(R"("书籍资料")"), QStringLiteral(R"("ID")"), {bookId});
}

QString validOn()
{
    // Keeps reservations that have no end date or end today or later. Its one placeholder takes
    // today's date, so callers put the day last in their argument lists, after the reader and book
    // values.
    return QStringLiteral(R"(("终止日期" is null or "终止日期">=?))");
}

QString classCode(Database &db, qint64 bookId)
{
    return db.scalar(QStringLiteral(R"(select "中图分类" from "书籍资料" where "ID"=?)"), {bookId}).toString();
}

// One of the reader's open loans, by 序号.
std::optional<OpenLoan> readerLoan(Database &db, const QString &readerNumber, qint64 serial)
{
    // A linear search of the reader's own open loans. A serial that belongs to another reader is
    // not found, so a reader can act only on his own loans.
    for (const OpenLoan &loan : openLoansOfReader(db, readerNumber)) {
        if (loan.serial == serial)
            return loan;
    }
    return std::nullopt;
}

OpenLoan requireReaderLoan(Database &db, const QString &readerNumber, qint64 serial)
{
    const std::optional<OpenLoan> loan = readerLoan(db, readerNumber, serial);
    if (!loan)
        throw Error(QStringLiteral("没有找到该借阅记录！"));
    return *loan;
}

int onlineRenewals(Database &db, const QString &readerNumber, qint64 bookId)
{
    // With no matching row the sum is null, and toInt gives 0, so a loan never renewed online
    // counts 0.
    return db
        .scalar(QStringLiteral(R"(select sum("次数") from "网上续借" where "读者编号"=? and "书籍索引"=?)"),
            {readerNumber, bookId})
        .toInt();
}

// The lending desk's refusal of the reader's card, empty when the desk would lend to him.
QString cardRefusal(Database &db, const QString &readerNumber, const QDate &today)
{
    // Only FieldError is turned into a message; any other exception from the lookup passes on to
    // the caller.
    try {
        lookupReader(db, readerNumber, ReaderCheck::Lend, today);
    } catch (const FieldError &e) {
        return e.message();
    }
    return {};
}

// Why the loan may not be renewed online today, in the order the reader is told; empty when
// it may.
QString renewalRefusal(Database &db, const OpenLoan &loan, const QString &card, int limit, const QDate &today)
{
    // A loan with no valid due date is never overdue here. Example: due 3 May and today 4 May is
    // refused; due today is still allowed.
    if (loan.due.isValid() && loan.due < today)
        return QStringLiteral("此书已超期，请到服务台办理续借！");
    if (reservedForOthers(db, loan.book.id, loan.reader, today) > 0)
        return QStringLiteral("此书已被其他读者预定，不能续借！");
    if (!card.isEmpty())
        return card;
    // With the limit at 0 every loan is refused at this step, since any count is at least 0. With
    // the limit at 1 and one earlier online renewal, 1 >= 1 refuses.
    if (onlineRenewals(db, loan.reader, loan.book.id) >= limit)
        return QStringLiteral("网上续借次数已满，请到服务台办理续借！");
    return {};
}

void reserveOnce(Database &db, const QString &readerNumber, qint64 bookId, const QDate &today)
{
    // The setting is read before the transaction starts, so it is not held under the row locks.
    const bool oneToOne = loadLoginSettings(db).isOneToOne();
    Transaction tx(db);
    lockReaderAndBook(db, readerNumber.trimmed(), bookId);
    // Throws for a card the lending desk would refuse. reader.number, not the raw argument, keys
    // every later query.
    const DeskReader reader = lookupReader(db, readerNumber, ReaderCheck::Lend, today);
    const std::optional<DeskBook> book = bookById(db, bookId);
    if (!book)
        throw Error(bookKind().notFound);
    const QVariant day = dateToDb(today);
    // Only valid reservations block a repeat. A lapsed one lets the reservation go ahead and is
    // deleted just before the insert.
    if (db.scalar(QStringLiteral(R"(select count(*) from "读者预定" where "读者编号"=? and "书籍索引"=? and %1)")
                      .arg(validOn()),
              {reader.number, bookId, day})
            .toInt()
        > 0)
        throw Error(QStringLiteral("您已经预约了此书！"));
    // A reservation counts against the loan limit as a loan would.
    checkLoanLimit(reader,
        db.scalar(QStringLiteral(R"(select count(*) from "读者预定" where "读者编号"=? and %1)").arg(validOn()),
              {reader.number, day})
            .toInt());
    // One-to-one mode: the reservation takes this very copy by changing its state. Otherwise no
    // copy state changes, and the count of free copies decides.
    if (oneToOne) {
        // A copy still marked reserved after its reservations lapsed is on the shelf again.
        const bool reserved = book->state == state::kReserved && !reservationHolder(db, bookId, today).isEmpty();
        if (reserved)
            throw Error(QStringLiteral("此书已经被预定！"));
        // A copy marked reserved whose reservations have all lapsed gets past this check and is
        // taken again by the update below.
        if (book->state != state::kOnShelf && book->state != state::kReserved)
            throw Error(bookKind().notOnShelf);
        // Only while the copy is as it was read: a desk lending it at this moment wins or loses whole.
        if (db.execAffected(QStringLiteral(R"(update "书籍资料" set "在馆状态"=? where "ID"=? and "在馆状态"=?)"),
                {state::kReserved, bookId, book->state})
            != 1)
            throw Error(bookKind().notOnShelf);
    } else if (copiesLeftFor(db, *book, reader.number, today) < 1) {
        // copiesLeftFor is given the reader's number, and the error says too few copies are left
        // on the shelf.
        throw Error(bookKind().shelfShort);
    }
    // The phone number comes from the reader row directly, since the reservation row stores it
    // alongside the name.
    const QVariant phone
        = db.scalar(QStringLiteral(R"(select "联系电话" from "读者资料" where "读者编号"=?)"), {reader.number});
    // The reader's lapsed reservations of the book give way to the new one.
    db.exec(QStringLiteral(R"(delete from "读者预定" where "读者编号"=? and "书籍索引"=? and "终止日期"<?)"),
        {reader.number, bookId, day});
    // 当前本数 holds the book's number: the reservation list shows it as 书籍编号.
    db.exec(QStringLiteral(R"(insert into "读者预定" ("读者编号","读者姓名","联系电话","书籍索引","当前本数",
        "书籍名称","中图分类","预定日期","终止日期") values (?,?,?,?,?,?,?,?,?))"),
        {reader.number, reader.name, phone.toString(), bookId, book->number, book->title, classCode(db, bookId), day,
            dateToDb(today.addDays(reservationDays(db)))});
    tx.commit();
}

void cancelOnce(Database &db, const QString &readerNumber, qint64 bookId, const QDate &today)
{
    Transaction tx(db);
    lockReaderAndBook(db, readerNumber, bookId);
    // Deletes every row for this reader and book, lapsed ones included; no row at all is the only
    // refusal.
    if (db.execAffected(
            QStringLiteral(R"(delete from "读者预定" where "读者编号"=? and "书籍索引"=?)"), {readerNumber, bookId})
        == 0)
        throw Error(QStringLiteral("没有找到该预约！"));
    // Runs after the delete, so the reservation just removed no longer counts as holding the copy.
    releaseReservedCopies(db, {bookId}, today);
    tx.commit();
}

void requestOnce(Database &db, const QString &readerNumber, qint64 serial, const QDate &today)
{
    Transaction tx(db);
    db.lockRows(QStringLiteral(R"("读者资料")"), QStringLiteral(R"("读者编号")"), {readerNumber});
    // Only the reader row is locked; the book row is not touched, since a request changes nothing
    // about the copy.
    const OpenLoan loan = requireReaderLoan(db, readerNumber, serial);
    // A loan is its reader and its book; the request ends with the loan.
    if (db.scalar(QStringLiteral(R"(select count(*) from "申请归还" where "读者编号"=? and "书籍索引"=?)"),
              {readerNumber, loan.book.id})
            .toInt()
        > 0)
        throw Error(QStringLiteral("已经申请归还！"));
    QSqlQuery r
        = db.exec(QStringLiteral(R"(select "读者姓名","单位部门","联系电话" from "读者资料" where "读者编号"=?)"),
            {readerNumber});
    // Three entries, so the insert below can index 0 to 2 even when no reader row is found. In
    // that case the three fields go in as made here.
    QStringList reader(3);
    if (r.next())
        reader = {r.value(0).toString(), r.value(1).toString(), r.value(2).toString()};
    // Releases the result set before the next statement runs on the same connection.
    r.finish();
    db.exec(QStringLiteral(R"(insert into "申请归还" ("读者编号","读者姓名","单位部门","联系电话","书籍名称","中图分类",
        "书籍编号","书籍索引","申请日期") values (?,?,?,?,?,?,?,?,?))"),
        {readerNumber, reader[0], reader[1], reader[2], loan.book.title, classCode(db, loan.book.id), loan.book.number,
            loan.book.id, dateToDb(today)});
    tx.commit();
}

QDate renewOnlineOnce(Database &db, const QString &readerNumber, qint64 serial, const QDate &today)
{
    // Read before the transaction, like the one-to-one setting in reserveOnce.
    const int limit = onlineRenewalLimit(db);
    Transaction tx(db);
    db.lockRows(QStringLiteral(R"("读者资料")"), QStringLiteral(R"("读者编号")"), {readerNumber});
    const OpenLoan loan = requireReaderLoan(db, readerNumber, serial);
    // The book as well: no reservation of it comes in between the check and the renewal.
    db.lockRows(QStringLiteral(R"("书籍资料")"), QStringLiteral(R"("ID")"), {loan.book.id});
    // The card refusal is worked out first but ranks third. renewalRefusal returns overdue, then
    // reserved by others, then the card, then the count, whichever comes first.
    const QString refusal = renewalRefusal(db, loan, cardRefusal(db, readerNumber, today), limit, today);
    if (!refusal.isEmpty())
        throw Error(refusal);
    renewLoans(db, webDesk(), readerNumber, {serial}, today);
    // Update first, insert only when no row exists. The first online renewal of a reader and book
    // writes 次数 1, and each later one adds 1, under the row locks taken above.
    if (db.execAffected(QStringLiteral(R"(update "网上续借" set "次数"="次数"+1 where "读者编号"=? and "书籍索引"=?)"),
            {readerNumber, loan.book.id})
        == 0)
        db.exec(QStringLiteral(R"(insert into "网上续借" ("读者编号","书籍索引","次数") values (?,?,1))"),
            {readerNumber, loan.book.id});
    // The due date is read back after renewLoans, inside the same transaction, so it is the date
    // that renewal wrote.
    const QDate due
        = dateFromDb(db.scalar(QStringLiteral(R"(select "应还日期" from "书籍借阅清单" where "序号"=?)"), {serial}));
    tx.commit();
    return due;
}

QString listTable(ReaderList list)
{
    // The table name comes only from these two literals, quoted. The %1 in the list queries
    // therefore never takes input from the caller.
    return quoteIdentifier(list == ReaderList::Favourites ? QStringLiteral("我的收藏") : QStringLiteral("我的借书车"));
}

} // namespace

void reserveBook(Database &db, const QString &reader, qint64 bookId, const QDate &today)
{
    // Each attempt calls reserveOnce afresh, and each call opens its own transaction and rereads
    // everything.
    retryOnConflict(db, [&] { reserveOnce(db, reader, bookId, today); });
}

void cancelReservation(Database &db, const QString &reader, qint64 bookId, const QDate &today)
{
    retryOnConflict(db, [&] { cancelOnce(db, reader.trimmed(), bookId, today); });
}

void requestReturn(Database &db, const QString &reader, qint64 loanSerial, const QDate &today)
{
    retryOnConflict(db, [&] { requestOnce(db, reader.trimmed(), loanSerial, today); });
}

int onlineRenewalLimit(Database &db)
{
    const QVariant limit = db.scalar(QStringLiteral(R"(select "网上续借次数" from "参数设置")"));
    // A missing or null setting gives 1; a negative one gives 0. Example: -2 becomes 0, and at 0
    // renewalRefusal refuses every online renewal.
    return limit.isNull() ? 1 : std::max(0, limit.toInt());
}

QDate renewOnline(Database &db, const QString &reader, qint64 loanSerial, const QDate &today)
{
    QDate due;
    // due is set through the captured reference, and only by an attempt that returns.
    retryOnConflict(db, [&] { due = renewOnlineOnce(db, reader.trimmed(), loanSerial, today); });
    return due;
}

void addToList(Database &db, ReaderList list, const QString &rawReader, qint64 bookId)
{
    const QString reader = rawReader.trimmed();
    retryOnConflict(db, [&] {
        Transaction tx(db);
        lockReaderAndBook(db, reader, bookId);
        if (!bookById(db, bookId))
            throw Error(bookKind().notFound);
        // An already listed book returns before commit and writes nothing, so adding twice leaves
        // the count unchanged.
        if (db.scalar(
                  QStringLiteral(R"(select count(*) from %1 where "读者编号"=? and "书籍索引"=?)").arg(listTable(list)),
                  {reader, bookId})
                .toInt()
            > 0)
            return;
        // The limit is checked before the insert. With 199 books listed the 200th is added; with
        // 200 listed the request is refused.
        if (db.scalar(QStringLiteral(R"(select count(*) from %1 where "读者编号"=?)").arg(listTable(list)), {reader})
                .toInt()
            >= kMaxListBooks)
            throw Error((list == ReaderList::Favourites ? QStringLiteral("我的收藏最多存放%1本书！")
                                                        : QStringLiteral("借书车最多存放%1本书！"))
                            .arg(kMaxListBooks));
        db.exec(QStringLiteral(R"(insert into %1 ("读者编号","书籍索引") values (?,?))").arg(listTable(list)),
            {reader, bookId});
        // Only favourites raise the count; coalesce lets a null count start from 0.
        if (list == ReaderList::Favourites)
            db.exec(
                QStringLiteral(R"(update "书籍资料" set "收藏次数"=coalesce("收藏次数",0)+1 where "ID"=?)"), {bookId});
        tx.commit();
    });
}

void removeFromList(Database &db, ReaderList list, const QString &rawReader, qint64 bookId)
{
    const QString reader = rawReader.trimmed();
    retryOnConflict(db, [&] {
        Transaction tx(db);
        lockReaderAndBook(db, reader, bookId);
        // The count falls only when a row was actually deleted, and the "收藏次数">0 guard keeps it
        // from going below 0.
        if (db.execAffected(
                QStringLiteral(R"(delete from %1 where "读者编号"=? and "书籍索引"=?)").arg(listTable(list)),
                {reader, bookId})
                > 0
            && list == ReaderList::Favourites)
            db.exec(QStringLiteral(R"(update "书籍资料" set "收藏次数"="收藏次数"-1 where "ID"=? and "收藏次数">0)"),
                {bookId});
        tx.commit();
    });
}

QList<DeskBook> readerListBooks(Database &db, ReaderList list, const QString &reader)
{
    QList<qint64> ids;
    // The ids are collected and the query finished before bookById runs, so the lookups never
    // overlap the open result set.
    QSqlQuery q = db.exec(
        QStringLiteral(R"(select "书籍索引" from %1 where "读者编号"=? order by "序号")").arg(listTable(list)),
        {reader.trimmed()});
    while (q.next())
        ids << q.value(0).toLongLong();
    q.finish();
    QList<DeskBook> out;
    for (qint64 id : ids) {
        // A book written off since leaves the list.
        if (const std::optional<DeskBook> book = bookById(db, id))
            out.append(*book);
    }
    return out;
}

ReaderAccount readerAccount(Database &db, const QString &rawReader, const QDate &today)
{
    const QString number = rawReader.trimmed();
    QSqlQuery q = db.exec(QStringLiteral(R"(select "读者编号","读者姓名","读者类型","读者状态","无限制","截止日期",
        "押金金额" from "读者资料" where "读者编号"=?)"),
        {number});
    // An unknown reader number throws instead of giving an empty account.
    if (!q.next())
        throw Error(QStringLiteral("没有找到该读者编号！"));
    ReaderAccount a;
    a.reader = q.value(0).toString().trimmed();
    a.name = q.value(1).toString();
    a.type = q.value(2).toString();
    a.state = q.value(3).toString().trimmed();
    // The card ends only where 无限制 says 否, as at the lending desk.
    if (q.value(4).toString().trimmed() == state::kNo)
        a.cardEnds = dateFromDb(q.value(5));
    a.deposit = Money::fromVariant(q.value(6));
    q.finish();

    const ReaderTerms terms = readerTerms(db, a.type);
    // A type that sets no limit shows 0 rather than its stored figure.
    a.loanLimit = terms.limited ? terms.loanLimit : 0;
    a.requests = returnRequestsOf(db, a.reader);
    // Worked out once and reused for every loan, since the card does not change from one loan to
    // the next.
    const QString card = cardRefusal(db, a.reader, today);
    const int limit = onlineRenewalLimit(db);
    for (const OpenLoan &loan : openLoansOfReader(db, a.reader)) {
        // What the return desk would write today, from the same rates.
        const ReturnAmounts amounts = computeReturn(loan.lent, loan.due, today, terms.dailyRent, terms.dailyFine);
        AccountLoan l;
        l.serial = loan.serial;
        l.book = loan.book;
        l.lent = loan.lent;
        l.due = loan.due;
        // computeReturn leaves the overdue days empty for a loan that is not overdue; here that
        // becomes 0.
        l.overdueDays = amounts.overdueDays.value_or(0);
        l.rentSoFar = amounts.rent;
        l.fineSoFar = amounts.fine;
        // Requests are matched by book id, not by serial, so every open loan of the same book
        // shows as requested.
        l.returnRequested = std::any_of(
            a.requests.cbegin(), a.requests.cend(), [&](const ReturnRequest &r) { return r.bookId == loan.book.id; });
        l.onlineRenewals = onlineRenewals(db, a.reader, loan.book.id);
        l.renewRefusal = renewalRefusal(db, loan, card, limit, today);
        a.loans.append(l);
    }

    QSqlQuery r = db.exec(QStringLiteral(R"(select "书籍索引","当前本数","书籍名称","预定日期","终止日期"
        from "读者预定" where "读者编号"=? order by "预定日期","书籍索引")"),
        {a.reader});
    while (r.next()) {
        AccountReservation res;
        res.bookId = r.value(0).toLongLong();
        res.number = r.value(1).toString();
        res.title = r.value(2).toString();
        res.reserved = dateFromDb(r.value(3));
        res.ends = dateFromDb(r.value(4));
        a.reservations.append(res);
    }
    return a;
}

QList<PastLoan> pastLoans(Database &db, const QString &reader, int offset, int limit, bool *more)
{
    // One row more than the page is fetched to learn whether another page exists. Example: limit
    // 10 and offset 20 ask for 11 rows from the 21st. Getting 11 sets more to true, and the extra
    // row is dropped.
    limit = std::max(1, limit);
    QSqlQuery q = db.exec(QStringLiteral(R"(select "书籍索引","借阅日期","归还日期","借出天数","租金金额","罚款金额"
        from "书籍归还清单" where "读者索引"=? order by "归还日期" desc,"序号" desc limit ? offset ?)"),
        {reader.trimmed(), limit + 1, std::max(0, offset)});
    QList<PastLoan> out;
    while (q.next()) {
        PastLoan p;
        p.book.id = q.value(0).toLongLong();
        p.lent = dateFromDb(q.value(1));
        p.returned = dateFromDb(q.value(2));
        p.days = q.value(3).toInt();
        p.rent = Money::fromVariant(q.value(4));
        p.fine = Money::fromVariant(q.value(5));
        out.append(p);
    }
    q.finish();
    if (more)
        *more = out.size() > limit;
    if (out.size() > limit)
        out.removeLast();
    // Rows whose book still exists get its full details; the others keep only the id read from the
    // table.
    for (PastLoan &p : out) {
        if (const std::optional<DeskBook> book = bookById(db, p.book.id))
            p.book = *book;
    }
    return out;
}

} // namespace tushu::circulation
