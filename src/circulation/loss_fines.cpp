/*
 * Business rules for loss fines: the reader look-up, the amount check, saving and deleting, and
 * the query and filters behind the list screen. saveLossFine checks everything again rather than
 * trusting the dialog. With a lost book loan it runs inside a retried transaction that also ends
 * the loan and takes the copy out of the collection.
 */
#include "loss_fines.h"

#include "dates.h"
#include "deposits.h"
#include "loans.h"
#include "write_offs.h"

namespace tushu::circulation {

FineReader lookupFineReader(Database &db, const QString &rawNumber)
{
    const QString number = rawNumber.trimmed();
    if (number.isEmpty())
        throw FieldError(QStringLiteral("请输入读者编号！"), QStringLiteral("reader"));
    QSqlQuery q = db.exec(
        QStringLiteral(R"(select "读者编号","读者姓名","读者性别","读者类型" from "读者资料" where "读者编号"=?)"),
        {number});
    if (!q.next())
        throw FieldError(QStringLiteral("没有找到该读者编号！"), QStringLiteral("reader"));
    // The number comes back trimmed, as stored, and it is this number, not the typed one, that
    // goes into the fine row.
    return {q.value(0).toString().trimmed(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}

Money parseFineAmount(const QString &text)
{
    // The rule of every amount typed at a desk; only the words are the fine's own.
    try {
        return readers::parseDepositAmount(text);
    } catch (const FieldError &e) {
        // The deposit parser's refusals are told apart only by their message text. If that text
        // changes, every refusal turns into "罚款金额输入错误！".
        const bool missing = e.message() == QStringLiteral("请输入充扣金额！");
        throw FieldError(missing ? QStringLiteral("请输入罚款金额！") : QStringLiteral("罚款金额输入错误！"),
            QStringLiteral("amount"));
    }
}

qint64 saveLossFine(Database &db, const Operator &actor, const LossFine &fine)
{
    requireRight(actor, Right::BasicOperations);
    if (fine.readerNumber.trimmed().isEmpty())
        throw FieldError(QStringLiteral("请先输入读者编号！"), QStringLiteral("reader"));
    FineReader reader;
    try {
        // Any look-up refusal, empty or not found, becomes the single "请先输入读者编号！".
        reader = lookupFineReader(db, fine.readerNumber);
    } catch (const FieldError &) {
        throw FieldError(QStringLiteral("请先输入读者编号！"), QStringLiteral("reader"));
    }
    const Money amount = parseFineAmount(fine.amount);
    if (!fine.date.isValid())
        throw FieldError(QStringLiteral("请选择罚款日期！"), QStringLiteral("date"));
    auto insertFine = [&](const QString &title) {
        return db.insertReturningId(QStringLiteral(R"(insert into "丢失罚款" ("读者编号","读者姓名","读者性别",
            "读者类型","罚款金额","书籍名称","罚款日期","备注") values (?,?,?,?,?,?,?,?) returning "ID")"),
            {reader.number, reader.name, reader.sex, reader.type, amount.toDb(), title, dateToDb(fine.date),
                fine.note});
    };
    // Without a lost loan the fine is a single insert with no transaction; the title is stored
    // trimmed and may be empty.
    if (fine.lostLoan <= 0)
        return insertFine(fine.bookTitle.trimmed());
    qint64 id = 0;
    // The body may run more than once, so the loan is checked again and id assigned inside it on
    // every try.
    retryOnConflict(db, [&] {
        Transaction tx(db);
        const HoldingKind &kind = bookKind();
        // Only book loans are searched, so a 序号 from any other kind's loans is refused as already
        // returned.
        const QList<OpenLoan> loans = openLoansOfReader(db, reader.number, kind);
        const auto lost
            = std::find_if(loans.begin(), loans.end(), [&](const OpenLoan &l) { return l.serial == fine.lostLoan; });
        if (lost == loans.end())
            throw Error(QStringLiteral("该借阅记录已经归还！"));
        const qint64 bookId = lost->book.id;
        // The catalogue row is locked before its 藏书总量 is read, so the count used to choose
        // write-off or decrement cannot change under this transaction.
        db.lockRows(quoteIdentifier(kind.catalogue), QStringLiteral(R"("ID")"), {bookId});
        const QString title = fine.bookTitle.trimmed().isEmpty() ? lost->book.title : fine.bookTitle.trimmed();
        id = insertFine(title);
        const int held
            = db.scalar(
                    QStringLiteral(R"(select "藏书总量" from %1 where "ID"=?)").arg(quoteIdentifier(kind.catalogue)),
                    {bookId})
                  .toInt();
        // One-to-one mode, or a title with at most one copy, writes the whole catalogue row off
        // with reason "丢失".
        if (fine.oneToOne || held <= 1) {
            writeOffItem(db, actor, kind,
                {bookId, fine.date, QStringLiteral("丢失"), QStringLiteral("丢失罚款：读者%1").arg(reader.number),
                    fine.oneToOne});
        } else {
            // One copy of several: the loan ends and the copy, already off the shelf, leaves the count.
            if (db.execAffected(QStringLiteral(R"(delete from %1 where "序号"=? and "读者索引"=?)")
                                    .arg(quoteIdentifier(kind.loans)),
                    {fine.lostLoan, reader.number})
                    != 1
                || db.execAffected(QStringLiteral(R"(update %1 set "藏书总量"="藏书总量"-1
                        where "ID"=? and "藏书总量">"馆内剩余")")
                                       .arg(quoteIdentifier(kind.catalogue)),
                       {bookId})
                    != 1)
                throw Error(QStringLiteral("该借阅记录已经归还！"));
        }
        // Any throw above comes before this commit, including the refusals after the fine row was
        // inserted.
        tx.commit();
    });
    return id;
}

void deleteLossFine(Database &db, const Operator &actor, qint64 id)
{
    requireRight(actor, Right::SystemAdministration);
    // An id with no matching row deletes nothing and raises no error here.
    db.exec(QStringLiteral(R"(delete from "丢失罚款" where "ID"=?)"), {id});
}

query::RecordQuery lossFinesQuery()
{
    query::RecordQuery q;
    q.columns
        = QStringLiteral(R"("ID","读者编号","读者姓名","读者性别","读者类型","罚款金额","书籍名称","罚款日期","备注")");
    q.from = quoteIdentifier(QStringLiteral("丢失罚款"));
    q.orderBy = QStringLiteral(R"("罚款日期" desc)");
    // The key column is used by overdueQuery-style callers as the last ordering term and here
    // marks each row's ID for delete and cell edits.
    q.keyColumn = QStringLiteral(R"("ID")");
    return q;
}

query::SqlFragment fineReaderFilter(const QString &number)
{
    return {QStringLiteral(R"("读者编号"=?)"), {number.trimmed()}};
}

query::SqlFragment fineNameFilter(Database::Kind kind, const QString &name)
{
    return query::matchFragment(kind, QStringLiteral(R"("读者姓名")"), name, query::Match::Contains, false);
}

query::SqlFragment fineDateFilter(const QDate &from, const QDate &to)
{
    // The two dates bound the stored day on both sides, so both ends are included.
    return {QStringLiteral(R"("罚款日期">=? and "罚款日期"<=?)"), {dateToDb(from), dateToDb(to)}};
}

} // namespace tushu::circulation
