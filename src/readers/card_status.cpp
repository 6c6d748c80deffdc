/*
 * Changes a reader's card state, one transaction per call: reporting or lifting a loss,
 * cancelling, and returning the card. Each entry checks the operator's 基本操作 right, trims the
 * number, opens a Transaction and reaches commit only when every check passed, since each failure
 * throws an Error first. The updates carry their conditions in the where clause, so the affected
 * row count alone decides success; currentStatus is read only afterwards to choose which message
 * to throw. returnCard locks the reader's row, refuses open loans, reads the balance, deletes the
 * reader and books the negated balance into the deposit journal.
 */
#include "card_status.h"

#include "clock.h"
#include "dates.h"
#include "deposits.h"
#include "readers.h"

namespace tushu::readers {

namespace {

const QString kNoReader = QStringLiteral("没有找到该读者，请重新输入读者编号！");

// The state of the reader now, inside the caller's transaction.
QString currentStatus(Database &db, const QString &number)
{
    // Throws kNoReader itself when the row is gone, so callers can use it to tell a missing reader
    // from one in the wrong state.
    QSqlQuery q = db.exec(QStringLiteral(R"(select "读者状态" from "读者资料" where "读者编号"=?)"), {number});
    if (!q.next())
        throw Error(kNoReader);
    return q.value(0).toString().trimmed();
}

} // namespace

QString lossActionText(LossAction action)
{
    return action == LossAction::Report ? QStringLiteral("挂失") : QStringLiteral("解挂");
}

void changeLossState(Database &db, const Operator &actor, const QString &rawNumber, LossAction action)
{
    requireRight(actor, Right::BasicOperations);
    const QString number = rawNumber.trimmed();
    Transaction tx(db);
    int changed = 0;
    if (action == LossAction::Report) {
        // The state is tested and written in one statement; coalesce lets a reader whose state is
        // null be reported lost, which a bare "读者状态"<>? would not match.
        changed = db.execAffected(QStringLiteral(R"(update "读者资料" set "读者状态"=? where "读者编号"=? )"
                                                 R"(and coalesce("读者状态",'')<>?)"),
            {kStatusLost, number, kStatusCancelled});
        // No row changed means the reader is either cancelled or missing; currentStatus sorts the
        // two apart.
        if (changed != 1) {
            if (currentStatus(db, number) == kStatusCancelled)
                throw Error(QStringLiteral("该读者已经注销！"));
            throw Error(kNoReader);
        }
    } else {
        // Only a reader whose state is exactly kStatusLost matches, so lifting the loss of a
        // reader in another state changes no row.
        changed = db.execAffected(
            QStringLiteral(R"(update "读者资料" set "读者状态"=? where "读者编号"=? and "读者状态"=?)"),
            {kStatusNormal, number, kStatusLost});
        if (changed != 1) {
            currentStatus(db, number); // throws when the reader is gone
            throw Error(QStringLiteral("该读者没有挂失，不能解挂！"));
        }
    }
    tx.commit();
}

void cancelReader(Database &db, const Operator &actor, const QString &rawNumber)
{
    requireRight(actor, Right::BasicOperations);
    const QString number = rawNumber.trimmed();
    Transaction tx(db);
    // No state is tested here; the count only tells whether the number exists.
    if (db.execAffected(
            QStringLiteral(R"(update "读者资料" set "读者状态"=? where "读者编号"=?)"), {kStatusCancelled, number})
        != 1)
        throw Error(kNoReader);
    tx.commit();
}

Money returnCard(Database &db, const Operator &actor, const QString &rawNumber)
{
    requireRight(actor, Right::BasicOperations);
    const QString number = rawNumber.trimmed();
    Transaction tx(db);
    // Lock the reader's row first, so a deposit booked meanwhile at another desk is either
    // in the balance read below or waits until the reader is gone.
    if (db.execAffected(QStringLiteral(R"(update "读者资料" set "押金金额"="押金金额" where "读者编号"=?)"), {number})
        != 1)
        throw Error(kNoReader);
    // Open loans are refused with their own message before anything is read or deleted.
    refuseOpenLoans(openLoans(db, number));
    QSqlQuery q = db.exec(
        QStringLiteral(R"(select "读者姓名","读者类型","押金金额" from "读者资料" where "读者编号"=?)"), {number});
    if (!q.next())
        throw Error(kNoReader);
    const QString name = q.value(0).toString();
    const QString type = q.value(1).toString();
    // Read after the lock, so the balance includes deposits committed before it.
    const Money balance = Money::fromVariant(q.value(2));
    // The loans are asked again in the delete itself, as for a single delete.
    const int deleted
        = db.execAffected(QStringLiteral(R"(delete from "读者资料" where "读者编号"=? )"
                                         R"(and not exists (select 1 from "书籍借阅清单" where "读者索引"=?) )"
                                         R"(and not exists (select 1 from "期刊借阅清单" where "读者索引"=?) )"
                                         R"(and not exists (select 1 from "音像借阅清单" where "读者索引"=?))"),
            {number, number, number, number});
    // A loan booked between the check and the delete makes the delete miss; the loans are checked
    // again so that case gets the loan message instead of kNoReader.
    if (deleted != 1) {
        refuseOpenLoans(openLoans(db, number));
        throw Error(kNoReader);
    }
    // The amount booked is the negated balance: a balance of 50 is booked as -50, a debt of -20 as
    // +20. Name and type come from the read above, since the row is already deleted.
    if (!balance.isZero()) {
        db.exec(
            QStringLiteral(
                R"(insert into "读者充押金" ("读者编号","读者姓名","读者类型","充押金额","充值日期","操作员","备注") )"
                R"(values (?,?,?,?,?,?,?))"),
            {number, name, type, (Money() - balance).toDb(), dateToDb(Clock::today()), actor.name, kRemarkCardReturn});
    }
    tx.commit();
    // The balance read under the lock, which callers compare with the one they showed.
    return balance;
}

} // namespace tushu::readers
