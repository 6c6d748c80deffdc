/*
 * Runs the lending desk: it finds catalogue rows, checks whether a copy may join a reader's
 * pending list, and lends, returns and renews loans. Every catalogue read goes through
 * catalogueColumns and bookFrom, which must agree on column order and on kBookFields. lendBooks,
 * returnLoans and renewLoans each pass a one-transaction worker to retryOnConflict. Each worker
 * checks the operator's right, looks up the reader, takes row locks with the reader before the
 * books, and leaves the transaction uncommitted if any refusal is thrown. HoldingKind supplies
 * table names, column names and messages, so books, periodicals and items share this code;
 * one-to-one mode tracks a copy's 在馆状态, and one-to-many mode tracks a shelf count.
 */
#include "loans.h"

#include "dates.h"
#include "record_query.h"
#include "states.h"

#include <QSet>
#include <algorithm>

namespace tushu::circulation {

namespace {

// The columns of a catalogue row that the desks read, in the order bookFrom takes them.
QString catalogueColumns(const HoldingKind &kind)
{
    // A column the kind lacks (an empty name) is selected as null, so the list always has eleven
    // columns and bookFrom's indexes stay aligned; such fields read back as empty text or zero.
    const auto column = [&](const QString &name) {
        return name.isEmpty() ? QStringLiteral("null") : quoteIdentifier(kind.catalogue, name);
    };
    return QStringList {column(QStringLiteral("ID")), column(kind.number), column(kind.title), column(kind.volume),
        column(QStringLiteral("分类名称")), column(QStringLiteral("出版社名")), column(kind.secrecy),
        column(kind.standardNumber), column(QStringLiteral("在馆状态")), column(kind.onShelfCount), column(kind.price)}
        .join(QLatin1Char(','));
}
// The number of columns catalogueColumns yields; loansWhere reads its loan columns starting at
// this index, so adding a catalogue column means changing this value and bookFrom together.
constexpr int kBookFields = 11;

// first is the index of the row's first catalogue column, for selects that put other columns in
// front of it.
DeskBook bookFrom(const QSqlQuery &q, int first = 0)
{
    DeskBook b;
    b.id = q.value(first + 0).toLongLong();
    b.number = q.value(first + 1).toString();
    b.title = q.value(first + 2).toString();
    b.volume = q.value(first + 3).toString();
    b.className = q.value(first + 4).toString();
    b.publisher = q.value(first + 5).toString();
    b.secrecy = q.value(first + 6).toString();
    b.isbn = q.value(first + 7).toString();
    // The state is trimmed so padding around the stored text cannot make comparisons with the
    // state constants fail.
    b.state = q.value(first + 8).toString().trimmed();
    b.onShelf = q.value(first + 9).toInt();
    b.price = Money::fromVariant(q.value(first + 10));
    return b;
}

QString bookRefusal(const DeskBook &b, const QString &message)
{
    return QStringLiteral("【%1】%2").arg(b.number, message);
}

// What the web side keeps of an open book loan, by reader and book (the online renewals and
// the request to return it), ends with the reader's last open loan of the book: run after a
// return and before a loan is written.
void forgetLoanRequests(Database &db, const QString &readerNumber, qint64 bookId)
{
    // The not-exists clause keeps a request while the reader still has another open loan of the
    // same book (possible in one-to-many mode); the requests go only when the last such loan is
    // gone.
    for (const QString &table : {QStringLiteral("网上续借"), QStringLiteral("申请归还")})
        db.exec(QStringLiteral(R"(delete from %1 where "读者编号"=? and "书籍索引"=?
            and not exists (select 1 from "书籍借阅清单" where "读者索引"=? and "书籍索引"=?))")
                    .arg(quoteIdentifier(table)),
            {readerNumber, bookId, readerNumber, bookId});
}

// The one-to-one lending rule for one copy: the same copy twice ("此书已经在借阅列表中！";
// a kind without those words goes on to the shelf, where the copy listed first has gone),
// a copy reserved for another reader ("此书已经被" + number + "号读者预定！", the earliest
// reservation decides; books only), any other copy not on the shelf ("此书不在馆内！").
// The refusal, or nothing when the copy may be lent to this reader.
std::optional<QString> oneToOneRefusal(Database &db, const QString &readerNumber, const DeskBook &book,
    bool alreadyListed, const QDate &today, const HoldingKind &kind)
{
    // When alreadyListed is empty, the repeat falls to the shelf test below; in lendOnce the first
    // listing has already set the copy to 借出, so that test refuses it.
    if (alreadyListed && !kind.alreadyListed.isEmpty())
        return kind.alreadyListed;
    // For a reserved copy only the earliest valid reservation matters: its holder may take the
    // copy and anyone else is refused; if no reservation is valid today, any reader may take it.
    if (kind.reservations && book.state == state::kReserved) {
        const QString holder = reservationHolder(db, book.id, today);
        if (!holder.isEmpty() && holder != readerNumber)
            return QStringLiteral("此书已经被") + holder + QStringLiteral("号读者预定！");
    } else if (isOffShelf(book, true, kind)) {
        return kind.notOnShelf;
    }
    return std::nullopt;
}

// condition is raw SQL placed after where, with its own placeholders bound from params; the loan
// columns follow the catalogue columns from kBookFields on, and rows come in 序号 order, oldest loan
// first.
QList<OpenLoan> loansWhere(Database &db, const HoldingKind &kind, const QString &condition, const QVariantList &params)
{
    const QString loans = quoteIdentifier(kind.loans);
    QSqlQuery q = db.exec(QStringLiteral(R"(select %1,%2."序号",%2."读者索引",%2."借阅日期",%2."应还日期"
        from %2 join %3 on %4=%5 where %6 order by %2."序号")")
                              .arg(catalogueColumns(kind), loans, quoteIdentifier(kind.catalogue),
                                  quoteIdentifier(kind.catalogue, QStringLiteral("ID")),
                                  quoteIdentifier(kind.loans, kind.link), condition),
        params);
    QList<OpenLoan> out;
    while (q.next()) {
        OpenLoan l;
        l.book = bookFrom(q);
        l.serial = q.value(kBookFields).toLongLong();
        l.reader = q.value(kBookFields + 1).toString().trimmed();
        l.lent = dateFromDb(q.value(kBookFields + 2));
        l.due = dateFromDb(q.value(kBookFields + 3));
        out.append(l);
    }
    return out;
}

} // namespace

QString DeskBook::displayTitle() const
{
    return volume.trimmed().isEmpty() ? title : title + QLatin1Char(' ') + volume;
}

QList<DeskBook> findBooks(Database &db, BookSearch by, const QString &rawText, const HoldingKind &kind)
{
    const QString text = rawText.trimmed();
    if (text.isEmpty())
        return {};
    // Books are found by a part of the ISBN or title; periodicals only by the exact text.
    const query::Match part = kind.isBook() ? query::Match::Contains : query::Match::Exact;
    query::SqlFragment where;
    switch (by) {
    case BookSearch::Number:
        where = query::matchFragment(db.kind(), quoteIdentifier(kind.number), text, query::Match::Exact, true);
        break;
    case BookSearch::Isbn:
        where = query::matchFragment(db.kind(), quoteIdentifier(kind.standardNumber), text, part, true);
        break;
    case BookSearch::Title:
        where = query::matchFragment(db.kind(), quoteIdentifier(kind.title), text, part, false);
        break;
    }
    // The limit caps broad title or ISBN searches at 1000 rows, sorted by number.
    QSqlQuery q = db.exec(QStringLiteral(R"(select %1 from %2 where %3 order by %4 limit 1000)")
                              .arg(catalogueColumns(kind), quoteIdentifier(kind.catalogue), where.sql,
                                  quoteIdentifier(kind.catalogue, kind.number)),
        where.params);
    QList<DeskBook> out;
    while (q.next())
        out.append(bookFrom(q));
    return out;
}

std::optional<DeskBook> bookById(Database &db, qint64 id, const HoldingKind &kind)
{
    QSqlQuery q = db.exec(QStringLiteral(R"(select %1 from %2 where "ID"=?)")
                              .arg(catalogueColumns(kind), quoteIdentifier(kind.catalogue)),
        {id});
    if (!q.next())
        return std::nullopt;
    return bookFrom(q);
}

DeskBook bookForDesk(Database &db, const QString &number, const HoldingKind &kind)
{
    // Checked here because findBooks returns nothing for blank text, which would otherwise be
    // reported with the not-found message.
    if (number.trimmed().isEmpty())
        throw FieldError(kind.enterNumber, QStringLiteral("book"));
    const QList<DeskBook> found = findBooks(db, BookSearch::Number, number, kind);
    if (found.isEmpty())
        throw FieldError(kind.notFoundNumber, QStringLiteral("book"));
    return found.first();
}

bool isOffShelf(const DeskBook &book, bool oneToOne, const HoldingKind &kind)
{
    // One-to-many mode looks only at the count (0 left means off the shelf). One-to-one mode
    // accepts 在馆, and 已被预定 only for kinds that keep reservations.
    if (!oneToOne)
        return book.onShelf < 1;
    return book.state != state::kOnShelf && (!kind.reservations || book.state != state::kReserved);
}

QString reservationHolder(Database &db, qint64 bookId, const QDate &today)
{
    // Ties on the reservation date are broken by reader number, so every desk sees the same
    // holder. A null end date never expires, and >= keeps a card ending today valid.
    return db
        .scalar(QStringLiteral(R"(select "读者编号" from "读者预定" where "书籍索引"=?
        and ("终止日期" is null or "终止日期">=?) order by "预定日期","读者编号" limit 1)"),
            {bookId, dateToDb(today)})
        .toString()
        .trimmed();
}

int reservedForOthers(Database &db, qint64 bookId, const QString &readerNumber, const QDate &today)
{
    return db
        .scalar(QStringLiteral(R"(select count(*) from "读者预定" where "书籍索引"=? and "读者编号"<>?
        and ("终止日期" is null or "终止日期">=?))"),
            {bookId, readerNumber.trimmed(), dateToDb(today)})
        .toInt();
}

int copiesLeftFor(
    Database &db, const DeskBook &book, const QString &readerNumber, const QDate &today, const HoldingKind &kind)
{
    // Example: 3 copies on the shelf and two other readers holding valid reservations leaves 3 - 2
    // = 1; the asking reader's own reservation is not subtracted.
    return kind.reservations ? book.onShelf - reservedForOthers(db, book.id, readerNumber, today) : book.onShelf;
}

void checkLoanLimit(const DeskReader &reader, int pendingCount)
{
    // The test runs before a book is added. With a limit of 5, 3 open loans and 2 pending, 5 <= 5
    // refuses a sixth book.
    if (reader.loanLimit <= reader.openLoans + pendingCount)
        throw Error(QStringLiteral("借阅数量已经到达可借数量！"));
}

bool listedOnce(const QList<PendingLoan> &pending, const DeskBook &book, const HoldingKind &kind)
{
    // Only kinds with no alreadyListed message ignore a rescan silently; other kinds reach
    // checkBookForLoan and get that message.
    return kind.alreadyListed.isEmpty()
        && std::any_of(pending.cbegin(), pending.cend(), [&](const PendingLoan &p) { return p.book.id == book.id; });
}

PendingLoan checkBookForLoan(Database &db, const DeskReader &reader, const DeskBook &book,
    const QList<PendingLoan> &pending, bool oneToOne, const QDate &today, const HoldingKind &kind)
{
    // Counts the pending rows for this catalogue row. In one-to-many mode, 2 copies left with 2
    // already pending gives 0 < 1 and is refused; in one-to-one mode any count above zero means
    // the copy is listed.
    int alreadyPending = 0;
    for (const PendingLoan &p : pending)
        alreadyPending += p.book.id == book.id ? 1 : 0;
    if (oneToOne) {
        if (const std::optional<QString> refusal
            = oneToOneRefusal(db, reader.number, book, alreadyPending > 0, today, kind))
            throw Error(*refusal);
    } else if (copiesLeftFor(db, book, reader.number, today, kind) - alreadyPending < 1) {
        throw Error(kind.shelfShort);
    }
    // Only checks and reads; nothing is written until lendBooks, which repeats every check inside
    // its transaction.
    return {book, today.addDays(reader.loanDays)};
}

// One attempt at a loan; lendBooks runs it again when another desk got in the way.
static void lendOnce(Database &db, const Operator &actor, const QString &readerNumber, const QList<qint64> &bookIds,
    bool oneToOne, const QDate &today, const HoldingKind &kind)
{
    requireRight(actor, Right::BasicOperations);
    if (bookIds.isEmpty())
        throw Error(kind.nothingToLend);
    Transaction tx(db);
    const DeskReader reader = lookupReader(db, readerNumber, ReaderCheck::Lend, today, kind);
    const QString catalogue = quoteIdentifier(kind.catalogue);
    // Counting the reader's lending actions first also holds his row, so two desks
    // lending to the same reader queue here and the limit is counted once.
    if (db.execAffected(
            QStringLiteral(R"(update "读者资料" set "借阅次数"="借阅次数"+1 where "读者编号"=?)"), {reader.number})
        != 1)
        throw Error(QStringLiteral("没有找到该读者编号！"));
    const int open
        = db.scalar(QStringLiteral(R"(select count(*) from %1 where "读者索引"=?)").arg(quoteIdentifier(kind.loans)),
                {reader.number})
              .toInt();
    // The limit is counted again inside the transaction rather than trusted from the desk. With 4
    // open loans, 2 IDs and a limit of 5, 6 > 5 is refused.
    if (open + bookIds.size() > reader.loanLimit)
        throw Error(QStringLiteral("借阅数量已经到达可借数量！"));
    // The reader is held; the books follow in the order of their keys, as at every desk.
    db.lockRows(catalogue, QStringLiteral(R"("ID")"), QVariantList(bookIds.begin(), bookIds.end()));
    // IDs already lent in this action; in one-to-one mode a repeated ID becomes the alreadyListed
    // case.
    QSet<qint64> seen;
    for (qint64 id : bookIds) {
        const std::optional<DeskBook> book = bookById(db, id, kind);
        if (!book)
            throw Error(kind.notFoundNumber);
        if (oneToOne) {
            if (const std::optional<QString> refusal
                = oneToOneRefusal(db, reader.number, *book, seen.contains(id), today, kind))
                throw Error(bookRefusal(*book, *refusal));
            // The where clause binds the state read just now, so the update touches no row and the
            // action is refused if another desk changed the copy in between; a copy in the
            // reserved state also becomes 借出 this way.
            if (db.execAffected(QStringLiteral(R"(update %1 set "在馆状态"='借出',"借出次数"="借出次数"+1
                    where "ID"=? and "在馆状态"=?)")
                                    .arg(catalogue),
                    {id, book->state})
                != 1)
                throw Error(bookRefusal(*book, kind.notOnShelf));
        } else if (copiesLeftFor(db, *book, reader.number, today, kind) < 1
            || db.execAffected(QStringLiteral(R"(update %1 set %2=%2-1,"借出次数"="借出次数"+1
                       where "ID"=? and %2>=1)")
                                   .arg(catalogue, quoteIdentifier(kind.onShelfCount)),
                   {id})
                != 1) {
            throw Error(bookRefusal(*book, kind.shelfShort));
        }
        seen.insert(id);
        // Only books have web renewals and return requests to clear.
        if (kind.isBook())
            forgetLoanRequests(db, reader.number, id);
        // The due date is worked out as in checkBookForLoan: today plus the reader's loan days.
        db.exec(QStringLiteral(R"(insert into %1 ("读者索引",%2,"借阅日期","应还日期","操作员") values (?,?,?,?,?))")
                    .arg(quoteIdentifier(kind.loans), quoteIdentifier(kind.link)),
            {reader.number, id, dateToDb(today), dateToDb(today.addDays(reader.loanDays)), actor.name});
        if (kind.reservations && oneToOne)
            db.exec(QStringLiteral(R"(delete from "读者预定" where "书籍索引"=?)"), {id});
        else if (kind.reservations)
            db.exec(
                QStringLiteral(R"(delete from "读者预定" where "书籍索引"=? and "读者编号"=?)"), {id, reader.number});
    }
    // Reached only after every ID has passed; any throw above skips the commit.
    tx.commit();
}

void lendBooks(Database &db, const Operator &actor, const QString &readerNumber, const QList<qint64> &bookIds,
    bool oneToOne, const QDate &today, const HoldingKind &kind)
{
    retryOnConflict(db, [&] { lendOnce(db, actor, readerNumber, bookIds, oneToOne, today, kind); });
}

QList<OpenLoan> openLoansOfReader(Database &db, const QString &readerNumber, const HoldingKind &kind)
{
    return loansWhere(db, kind, quoteIdentifier(kind.loans, QStringLiteral("读者索引")) + QStringLiteral("=?"),
        {readerNumber.trimmed()});
}

QList<OpenLoan> openLoansOfBook(Database &db, const QString &bookNumber, const HoldingKind &kind)
{
    // The match is on the catalogue number, so open loans of every row sharing that number are
    // returned, whoever the reader is.
    const query::SqlFragment f = query::matchFragment(
        db.kind(), quoteIdentifier(kind.catalogue, kind.number), bookNumber, query::Match::Exact, true);
    return loansWhere(db, kind, f.sql, f.params);
}

QString ReturnAmounts::overdueText() const
{
    return overdueDays ? QString::number(*overdueDays) : QStringLiteral("未超期");
}

ReturnAmounts computeReturn(const QDate &lent, const QDate &due, const QDate &today, Money dailyRent, Money dailyFine)
{
    ReturnAmounts a;
    // An overdue loan is charged rent only up to the due date, plus a fine for each day past it.
    // Lent on day 0, due on day 30 and returned on day 33 gives 30 rent days and 3 fine days. A
    // loan with no valid due date is never overdue.
    if (due.isValid() && due < today) {
        // A due date earlier than the lent date would give negative days; this clamps it to 0.
        a.days = qMax<qint64>(0, lent.daysTo(due));
        a.rent = dailyRent * a.days;
        a.overdueDays = int(due.daysTo(today));
        a.fine = dailyFine * *a.overdueDays;
    } else {
        // Otherwise the days run from lent to today, with a minimum of one: a same-day return, or
        // a loan with no valid lent date, is charged one day.
        const qint64 out = lent.isValid() ? lent.daysTo(today) : 0;
        a.days = out > 0 ? int(out) : 1;
        a.rent = dailyRent * a.days;
    }
    return a;
}

QString plainAmount(Money m)
{
    QString s = m.toString();
    // Zeros are stripped only when there is a decimal point, so "100" keeps its zeros. "12.30"
    // becomes "12.3", "5.00" becomes "5", and "-0.00" reduces to "-0", which is shown as "0".
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// Holds the reader's row, then the books of the loans in the order of their keys, so that
// desks lending and returning the same books never wait for each other in a circle.
static void lockReaderAndBooks(
    Database &db, const QString &readerNumber, const QList<qint64> &serials, const HoldingKind &kind)
{
    db.lockRows(QStringLiteral(R"("读者资料")"), QStringLiteral(R"("读者编号")"), {readerNumber});
    // On SQLite only the reader lock is taken. Elsewhere the books' catalogue IDs are read from
    // the loan rows by 序号; a serial with no loan row adds no book.
    if (db.isSqlite() || serials.isEmpty())
        return;
    const QString marks = QStringList(serials.size(), QStringLiteral("?")).join(QLatin1Char(','));
    QVariantList keys(serials.begin(), serials.end());
    QSqlQuery q = db.exec(QStringLiteral(R"(select %1 from %2 where "序号" in (%3))")
                              .arg(quoteIdentifier(kind.link), quoteIdentifier(kind.loans), marks),
        keys);
    QVariantList books;
    while (q.next())
        books << q.value(0);
    db.lockRows(quoteIdentifier(kind.catalogue), QStringLiteral(R"("ID")"), books);
}

// The finished loan's row: the days, and where the kind keeps them the overdue days, rent and fine.
static void insertReturnRow(Database &db, const HoldingKind &kind, const QString &readerNumber, const OpenLoan &loan,
    const QDate &today, const ReturnAmounts &a, const Operator &actor)
{
    // Columns and values are built in parallel. kind.returnAmounts inserts its three amounts
    // between the days and the operator, so both lists must be extended in the same order.
    QStringList columns {QStringLiteral("读者索引"), kind.link, QStringLiteral("借阅日期"), QStringLiteral("归还日期"),
        QStringLiteral("借出天数")};
    QVariantList values {readerNumber, loan.book.id, dateToDb(loan.lent), dateToDb(today), a.days};
    if (kind.returnAmounts) {
        columns << QStringLiteral("超期天数") << QStringLiteral("租金金额") << QStringLiteral("罚款金额");
        values << a.overdueText() << a.rent.toDb() << a.fine.toDb();
    }
    columns << QStringLiteral("操作员");
    values << actor.name;
    QStringList quoted;
    for (const QString &c : columns)
        quoted << quoteIdentifier(c);
    db.exec(QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(quoteIdentifier(kind.returns), quoted.join(QLatin1Char(',')),
                    QStringList(values.size(), QStringLiteral("?")).join(QLatin1Char(','))),
        values);
}

static void returnOnce(Database &db, const Operator &actor, const QString &readerNumber, const QList<qint64> &serials,
    bool oneToOne, const QDate &today, const HoldingKind &kind)
{
    requireRight(actor, Right::BasicOperations);
    if (serials.isEmpty())
        throw Error(kind.noneTickedToReturn);
    Transaction tx(db);
    const DeskReader reader = lookupReader(db, readerNumber, ReaderCheck::Return, today, kind);
    lockReaderAndBooks(db, reader.number, serials, kind);
    const QString loansTable = quoteIdentifier(kind.loans);
    const QString catalogue = quoteIdentifier(kind.catalogue);
    QSet<qint64> done;
    // A serial listed twice is skipped, not refused as already returned.
    for (qint64 serial : serials) {
        if (done.contains(serial))
            continue;
        done.insert(serial);
        // The loan is matched on both serial and reader, so another reader's loan reads as already
        // returned.
        const QList<OpenLoan> loans = loansWhere(
            db, kind, QStringLiteral(R"(%1."序号"=? and %1."读者索引"=?)").arg(loansTable), {serial, reader.number});
        if (loans.isEmpty())
            throw Error(QStringLiteral("该借阅记录已经归还！"));
        const OpenLoan &loan = loans.first();
        const ReturnAmounts a = computeReturn(loan.lent, loan.due, today, reader.dailyRent, reader.dailyFine);
        // The delete's affected count is checked as well, so when two desks return the same loan
        // at once only one of them succeeds.
        if (db.execAffected(QStringLiteral(R"(delete from %1 where "序号"=? and "读者索引"=?)").arg(loansTable),
                {serial, reader.number})
            != 1)
            throw Error(QStringLiteral("该借阅记录已经归还！"));
        insertReturnRow(db, kind, reader.number, loan, today, a, actor);
        if (kind.isBook())
            forgetLoanRequests(db, reader.number, loan.book.id);
        // One-to-one mode sets the copy straight back to 在馆; one-to-many mode puts one copy back
        // on the shelf count.
        if (oneToOne)
            db.exec(QStringLiteral(R"(update %1 set "在馆状态"='在馆' where "ID"=?)").arg(catalogue), {loan.book.id});
        else
            db.exec(QStringLiteral(R"(update %1 set %2=%2+1 where "ID"=?)")
                        .arg(catalogue, quoteIdentifier(kind.onShelfCount)),
                {loan.book.id});
    }
    tx.commit();
}

void returnLoans(Database &db, const Operator &actor, const QString &readerNumber, const QList<qint64> &serials,
    bool oneToOne, const QDate &today, const HoldingKind &kind)
{
    retryOnConflict(db, [&] { returnOnce(db, actor, readerNumber, serials, oneToOne, today, kind); });
}

static void renewOnce(Database &db, const Operator &actor, const QString &readerNumber, const QList<qint64> &serials,
    const QDate &today, const HoldingKind &kind)
{
    requireRight(actor, Right::BasicOperations);
    if (serials.isEmpty())
        throw Error(kind.noneTickedToRenew);
    Transaction tx(db);
    // The reader is looked up with the lending check, not the return one, and then only the
    // reader's row is locked.
    const DeskReader reader = lookupReader(db, readerNumber, ReaderCheck::Lend, today, kind);
    db.lockRows(QStringLiteral(R"("读者资料")"), QStringLiteral(R"("读者编号")"), {reader.number});
    // Duplicate serials are removed, so a loan ticked twice is renewed once.
    for (qint64 serial : QSet<qint64>(serials.begin(), serials.end())) {
        // The loan keeps its row: it is lent again today, so nothing can be lost between two statements.
        if (db.execAffected(QStringLiteral(R"(update %1 set "借阅日期"=?,"应还日期"=?,"操作员"=?
                where "序号"=? and "读者索引"=?)")
                                .arg(quoteIdentifier(kind.loans)),
                {dateToDb(today), dateToDb(today.addDays(reader.loanDays)), actor.name, serial, reader.number})
            != 1)
            throw Error(QStringLiteral("该借阅记录已经归还！"));
    }
    tx.commit();
}

void renewLoans(Database &db, const Operator &actor, const QString &readerNumber, const QList<qint64> &serials,
    const QDate &today, const HoldingKind &kind)
{
    retryOnConflict(db, [&] { renewOnce(db, actor, readerNumber, serials, today, kind); });
}

} // namespace tushu::circulation
