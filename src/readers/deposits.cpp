/*
 * Checks a typed deposit amount and books it: bookDeposit validates the request, then in one
 * transaction adds the signed amount to the reader's 押金金额, reads back his name, type and new
 * balance, and writes a journal row into 读者充押金. Input problems come out as FieldErrors naming the
 * input. Any throw before tx.commit() leaves the booking uncommitted.
 */
#include "deposits.h"

#include "dates.h"
#include "readers.h"

#include <QRegularExpression>

namespace tushu::readers {

namespace {

// NUMERIC(12,2) holds ten digits before the point; a booking stays well inside it.
const Money kLargestAmount = Money::fromFen(9999999999LL);

} // namespace

Money parseDepositAmount(const QString &raw)
{
    const QString text = raw.trimmed();
    // The plain "0" is refused as missing before the pattern runs; other spellings of zero are
    // caught by the isZero test below.
    if (text.isEmpty() || text == QLatin1String("0"))
        throw FieldError(QStringLiteral("请输入充扣金额！"), QStringLiteral("amount"));
    // Accepts "12", "12.", "12.5", "12.50" and ".5"; refuses a sign, a third decimal place or
    // anything else.
    static const QRegularExpression decimal(QStringLiteral(R"(^(\d+(\.\d{0,2})?|\.\d{1,2})$)"));
    if (!decimal.match(text).hasMatch())
        throw FieldError(QStringLiteral("金额输入错误！"), QStringLiteral("amount"));
    const std::optional<Money> amount = Money::parse(text);
    // An amount above 99999999.99 is refused with the same message as malformed input.
    if (!amount || *amount > kLargestAmount)
        throw FieldError(QStringLiteral("金额输入错误！"), QStringLiteral("amount"));
    // A zero amount that the pattern lets through, such as "0.00", ends here with the same message
    // as an empty input.
    if (amount->isZero())
        throw FieldError(QStringLiteral("请输入充扣金额！"), QStringLiteral("amount"));
    return *amount;
}

DepositResult bookDeposit(Database &db, const Operator &actor, const DepositRequest &request)
{
    requireAnyRight(actor, {Right::BasicOperations, Right::SystemAdministration});
    const QString number = request.number.trimmed();
    if (number.isEmpty())
        throw FieldError(QStringLiteral("请先输入读者编号！"), QStringLiteral("number"));
    const Money amount = parseDepositAmount(request.amount);
    // A deduction of "12.50" becomes -12.50, so the one update below serves both charging and
    // deducting.
    const Money signedAmount = request.kind == DepositKind::Deduct ? Money() - amount : amount;
    const QDate date = request.date.isValid() ? request.date : QDate();
    if (!date.isValid())
        throw FieldError(QStringLiteral("请选择充扣日期！"), QStringLiteral("date"));

    Transaction tx(db);
    // The balance is moved first: it locks the reader's row, so two desks booking at once queue here.
    const int moved
        = db.execAffected(QStringLiteral(R"(update "读者资料" set "押金金额"="押金金额"+? where "读者编号"=? )"
                                         R"(and coalesce("读者姓名",'')<>'' and coalesce("读者类型",'')<>'')"),
            {signedAmount.toDb(), number});
    // No row moves when the number is unknown or when the reader's name or type is blank; both
    // cases read as a missing reader.
    if (moved != 1)
        throw FieldError(QStringLiteral("请先输入读者编号！"), QStringLiteral("number"));
    // This read comes after the update, so the balance returned already includes this booking.
    QSqlQuery reader = db.exec(
        QStringLiteral(R"(select "读者姓名","读者类型","押金金额" from "读者资料" where "读者编号"=?)"), {number});
    if (!reader.next())
        throw FieldError(QStringLiteral("请先输入读者编号！"), QStringLiteral("number"));
    DepositResult result;
    result.amount = signedAmount;
    result.balance = Money::fromVariant(reader.value(2));
    result.entry = db.insertReturningId(
        QStringLiteral(
            R"(insert into "读者充押金" ("读者编号","读者姓名","读者类型","充押金额","充值日期","操作员","备注") )"
            R"(values (?,?,?,?,?,?,?) returning "序号")"),
        {number, reader.value(0).toString(), reader.value(1).toString(), signedAmount.toDb(), dateToDb(date),
            actor.name, request.remark});
    tx.commit();
    return result;
}

void deleteDepositEntry(Database &db, const Operator &actor, qint64 entry)
{
    requireRight(actor, Right::SystemAdministration);
    Transaction tx(db);
    if (db.execAffected(QStringLiteral(R"(delete from "读者充押金" where "序号"=?)"), {entry}) != 1)
        throw Error(QStringLiteral("此记录已经不存在！"));
    tx.commit();
}

} // namespace tushu::readers
