#pragma once

#include "database.h"
#include "money.h"
#include "operators.h"

namespace tushu::readers {

// 挂失 reports a card lost; 解挂 lifts the report.
enum class LossAction { Report, Lift };
QString lossActionText(LossAction action); // "挂失" / "解挂"

// Each needs 基本操作 and works on exactly one reader, named by his number (trimmed);
// "没有找到该读者，请重新输入读者编号！" when there is none.

// 挂失: refused for a cancelled reader ("该读者已经注销！"). 解挂: only for a reader in 挂失
// ("该读者没有挂失，不能解挂！"); he becomes 正常.
void changeLossState(Database &db, const Operator &actor, const QString &number, LossAction action);
// 注销: the reader's card is cancelled.
void cancelReader(Database &db, const Operator &actor, const QString &number);
// 退卡: deletes the reader and pays his balance back. Refused while he has open loans of
// any kind (the messages of deleteReader). A balance other than 0 is booked back in the
// deposit journal (remark "退卡退还押金"), in the same transaction as the delete. Returns
// the amount to hand back (negative when the reader owes the library).
Money returnCard(Database &db, const Operator &actor, const QString &number);

} // namespace tushu::readers
