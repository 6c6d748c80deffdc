#include "loss_fines.h"

#include "dates.h"
#include "deposits.h"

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
    return {q.value(0).toString().trimmed(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}

Money parseFineAmount(const QString &text)
{
    // The rule of every amount typed at a desk; only the words are the fine's own.
    try {
        return readers::parseDepositAmount(text);
    } catch (const FieldError &e) {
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
        reader = lookupFineReader(db, fine.readerNumber);
    } catch (const FieldError &) {
        throw FieldError(QStringLiteral("请先输入读者编号！"), QStringLiteral("reader"));
    }
    const Money amount = parseFineAmount(fine.amount);
    if (!fine.date.isValid())
        throw FieldError(QStringLiteral("请选择罚款日期！"), QStringLiteral("date"));
    return db.insertReturningId(QStringLiteral(R"(insert into "丢失罚款" ("读者编号","读者姓名","读者性别","读者类型",
        "罚款金额","书籍名称","罚款日期","备注") values (?,?,?,?,?,?,?,?) returning "ID")"),
        {reader.number, reader.name, reader.sex, reader.type, amount.toDb(), fine.bookTitle.trimmed(),
            dateToDb(fine.date), fine.note});
}

void deleteLossFine(Database &db, const Operator &actor, qint64 id)
{
    requireRight(actor, Right::SystemAdministration);
    db.exec(QStringLiteral(R"(delete from "丢失罚款" where "ID"=?)"), {id});
}

query::RecordQuery lossFinesQuery()
{
    query::RecordQuery q;
    q.columns
        = QStringLiteral(R"("ID","读者编号","读者姓名","读者性别","读者类型","罚款金额","书籍名称","罚款日期","备注")");
    q.from = quoteIdentifier(QStringLiteral("丢失罚款"));
    q.orderBy = QStringLiteral(R"("罚款日期" desc)");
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
    return {QStringLiteral(R"("罚款日期">=? and "罚款日期"<=?)"), {dateToDb(from), dateToDb(to)}};
}

} // namespace tushu::circulation
