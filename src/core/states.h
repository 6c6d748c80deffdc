#pragma once

#include <QString>

// The state values the tables hold, named once. They are the database format the
// library's web side reads and writes too, so their texts never change.
namespace tushu::state {

// 在馆状态 of a book, periodical or item.
inline const QString kOnShelf = QStringLiteral("在馆");
inline const QString kLent = QStringLiteral("借出");
inline const QString kReserved = QStringLiteral("已被预定");

// The yes/no columns (无限制, 是否归还, …).
inline const QString kYes = QStringLiteral("是");
inline const QString kNo = QStringLiteral("否");

// 读者状态 of a reader.
inline const QString kReaderNormal = QStringLiteral("正常");
inline const QString kReaderLost = QStringLiteral("挂失");
inline const QString kReaderCancelled = QStringLiteral("注销");

} // namespace tushu::state
