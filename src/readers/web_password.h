#pragma once

#include "database.h"
#include "operators.h"

#include <QString>

namespace tushu::readers {

// The reader's password for the library's web side, kept as an Argon2id hash in
// 读者资料.网上密码. Setting it needs 基本操作; an unknown reader is "没有找到该读者！" and an
// empty password "请输入网上密码！".
void setWebPassword(Database &db, const Operator &actor, const QString &readerNumber, const QString &password);

} // namespace tushu::readers
