#pragma once

#include "database.h"
#include "money.h"
#include "operators.h"

#include <QDate>

namespace tushu::readers {

// Money paid into a reader's deposit or taken out of it.
enum class DepositKind { Charge, Deduct }; // 充押金, 扣押金

// The remarks the deduction callers write.
inline const QString kRemarkBookFines = QStringLiteral("书籍租金罚款");
inline const QString kRemarkPeriodicalFines = QStringLiteral("期刊租金罚款");
inline QString lossFineRemark(const QString &title)
{
    return QStringLiteral("丢失罚款,书名:") + title;
}
// The remark of the booking that pays the balance back when a card is returned.
inline const QString kRemarkCardReturn = QStringLiteral("退卡退还押金");

struct DepositRequest {
    QString number; // the reader looked up
    QString amount; // as typed: a decimal greater than 0 with at most two places
    DepositKind kind = DepositKind::Charge;
    QDate date; // the booking date
    QString remark;
};

struct DepositResult {
    qint64 entry = 0; // 序号 of the journal row
    Money amount; // signed: negative for a deduction
    Money balance; // the reader's deposit afterwards
};

// The amount of a booking, refused with FieldErrors on "amount": "请输入充扣金额！" when it is
// empty or zero, "金额输入错误！" when it is not a decimal above 0 with at most two places.
Money parseDepositAmount(const QString &text);

// Books a deposit or a deduction: a journal row (读者充押金) with the reader's name and
// type as they are now, and the signed amount added to his 押金金额, in one transaction.
// Needs 基本操作 or 系统管理. "请先输入读者编号！" (field "number") when there is no such reader or
// his name or type is empty. A balance may go below zero.
DepositResult bookDeposit(Database &db, const Operator &actor, const DepositRequest &request);

// Deletes one journal row; the balance stays as it is. Needs 系统管理.
void deleteDepositEntry(Database &db, const Operator &actor, qint64 entry);

} // namespace tushu::readers
