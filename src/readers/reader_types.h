#pragma once

#include "database.h"
#include "money.h"
#include "operators.h"
#include "record_query.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace tushu::readers {

// A class of readers with its lending limits and daily rates. Readers name their
// type by text (读者资料.读者类型 = 类型名称).
struct ReaderType {
    QString name; // 类型名称
    int bookCount = 0; // 书籍借出册数
    int bookDays = 0; // 书籍借出天数
    int periodicalCount = 0; // 杂志借出册数
    int periodicalDays = 0; // 杂志借出天数
    QString unlimited = QStringLiteral("否"); // 无限制: "是" or "否"
    Money bookRent; // 书籍每日租金
    Money bookFine; // 书籍超期罚款
    Money periodicalRent; // 期刊每日租金
    Money periodicalFine; // 期刊超期罚款

    bool isUnlimited() const { return unlimited == QStringLiteral("是"); }
    friend bool operator==(const ReaderType &, const ReaderType &) = default;
};

// Every type, ordered by name.
QList<ReaderType> listReaderTypes(Database &db);
QStringList readerTypeNames(Database &db);
std::optional<ReaderType> findReaderType(Database &db, const QString &name);

// The refusals name the input to focus by its column (类型名称, 书籍借出册数, ...).
// "请输入读者类型名称！", "读者类型名称已经存在！"; needs 系统设置. The name is trimmed.
void addReaderType(Database &db, const Operator &actor, const ReaderType &type);
// Changes the type called oldName. A new name is carried to the readers of the type in
// the same transaction. "读者类型已经不存在！" when another desk deleted it meanwhile.
void updateReaderType(Database &db, const Operator &actor, const QString &oldName, const ReaderType &type);
// "此读者类型正在被读者使用，不能删除！" while a reader has the type.
void deleteReaderType(Database &db, const Operator &actor, const QString &name);

// The rows of the type list.
query::RecordQuery readerTypeListQuery();

} // namespace tushu::readers
