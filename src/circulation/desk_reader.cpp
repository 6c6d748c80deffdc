/*
 * Looks a reader up by number for a circulation desk and joins the terms of the reader's type for
 * one holding kind. lookupReader runs the refusals in order and throws a FieldError on "reader" at
 * the first that fails. It then copies the reader's row, calls readerTerms for the limit, period
 * and rates, and counts the reader's rows in the kind's loan table. readerTerms reads only the
 * 读者类型 columns that the kind names.
 */
#include "desk_reader.h"

#include "dates.h"

namespace tushu::circulation {

namespace {

// Every refusal carries the field name "reader", and being noreturn it lets each check below read
// as a guard.
[[noreturn]] void refuse(const QString &message)
{
    throw FieldError(message, QStringLiteral("reader"));
}

} // namespace

ReaderTerms readerTerms(Database &db, const QString &type, const HoldingKind &kind)
{
    ReaderTerms terms;
    // A kind lent without reader types keeps the 1000 loans for 1000 days, free.
    if (kind.limitColumn.isEmpty())
        return terms;
    // The column names come from the kind and are spliced into the SQL through quoteIdentifier,
    // while the type name is bound and trimmed.
    QSqlQuery t = db.exec(QStringLiteral(R"(select "无限制",%1,%2,%3,%4 from "读者类型" where "类型名称"=?)")
                              .arg(quoteIdentifier(kind.limitColumn), quoteIdentifier(kind.daysColumn),
                                  quoteIdentifier(kind.rentColumn), quoteIdentifier(kind.fineColumn)),
        {type.trimmed()});
    // With no type row the defaults stand: limited false, 1000 loans for 1000 days, default Money
    // rates.
    if (t.next()) {
        // Anything other than "是" counts as limited, an empty cell included; the two rates below
        // are read whatever 无限制 holds.
        if (t.value(0).toString().trimmed() != QStringLiteral("是")) {
            terms.limited = true;
            terms.loanLimit = t.value(1).toInt();
            terms.loanDays = t.value(2).toInt();
        }
        terms.dailyRent = Money::fromVariant(t.value(3));
        terms.dailyFine = Money::fromVariant(t.value(4));
    }
    return terms;
}

DeskReader lookupReader(
    Database &db, const QString &rawNumber, ReaderCheck check, const QDate &today, const HoldingKind &kind)
{
    const QString number = rawNumber.trimmed();
    if (number.isEmpty())
        refuse(QStringLiteral("请输入读者编号！"));
    QSqlQuery q = db.exec(
        QStringLiteral(R"(select "读者编号","读者姓名","读者性别","读者类型","读者状态","无限制","截止日期","image"
        from "读者资料" where "读者编号"=?)"),
        {number});
    if (!q.next())
        refuse(QStringLiteral("没有找到该读者编号！"));
    const QString status = q.value(4).toString().trimmed();
    if (status == QStringLiteral("挂失"))
        refuse(QStringLiteral("该读者已经挂失！"));
    if (status == QStringLiteral("注销"))
        refuse(QStringLiteral("该读者已经注销！"));
    // Only an exact "否" (trimmed) makes the card expire, and a missing or unreadable date never
    // refuses. The comparison is strict, so a card ending today still lends.
    if (check == ReaderCheck::Lend && q.value(5).toString().trimmed() == QStringLiteral("否")) {
        const QDate expiry = dateFromDb(q.value(6));
        if (expiry.isValid() && expiry < today)
            refuse(QStringLiteral("该读者已经过期！"));
    }
    DeskReader r;
    r.number = q.value(0).toString().trimmed();
    r.name = q.value(1).toString();
    r.sex = q.value(2).toString();
    r.type = q.value(3).toString();
    r.photo = q.value(7).toByteArray();
    // Ends the reader query before readerTerms and the count run their own queries on the same
    // database.
    q.finish();

    const ReaderTerms terms = readerTerms(db, r.type, kind);
    r.loanLimit = terms.loanLimit;
    r.loanDays = terms.loanDays;
    r.dailyRent = terms.dailyRent;
    r.dailyFine = terms.dailyFine;
    // Counts the rows of the kind's loan table whose 读者索引 equals the trimmed number.
    r.openLoans
        = db.scalar(QStringLiteral(R"(select count(*) from %1 where "读者索引"=?)").arg(quoteIdentifier(kind.loans)),
                {r.number})
              .toInt();
    return r;
}

} // namespace tushu::circulation
