#pragma once

#include "holding_kind.h"
#include "operators.h"

#include <QStringList>

namespace tushu::circulation {

// A cell of the loss fine, write-off and distribution lists typed in place, stored with
// the checks of the dialog the row was entered with. Each needs 系统管理 (the lists edit
// only in management mode); "该记录已经被删除！" when the row is gone; a column not in the
// list's editable ones is refused ("该列不能修改！").

// 丢失罚款: 读者编号 (a known reader: his name, gender and type come with him), 罚款金额 (as
// the dialog takes it), 书籍名称, 罚款日期 (yyyy-MM-dd), 备注.
const QStringList &lossFineEditableColumns();
void editLossFine(Database &db, const Operator &actor, qint64 id, const QString &column, const QString &text);

// 书籍注销 / 期刊注销: 注销日期 (yyyy-MM-dd), 注销原因, 备注.
const QStringList &writeOffEditableColumns();
void editWriteOff(Database &db, const Operator &actor, const HoldingKind &kind, qint64 id, const QString &column,
    const QString &text);

// 书籍发放: the recipient (读者编号, empty or a known reader, whose name and type then come
// with him; 读者姓名; 读者类型) and 发放日期 (yyyy-MM-dd). The book and its quantity stay as
// distributed: they moved the catalogue's counts.
const QStringList &distributionEditableColumns();
void editDistribution(Database &db, const Operator &actor, qint64 id, const QString &column, const QString &text);

} // namespace tushu::circulation
