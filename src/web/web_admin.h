#pragma once

#include "database.h"
#include <QString>

namespace tushu::web {

// The web administrators (`userlogin`): log-in, passwords, and what they see of the desk's
// work. Passwords are kept as Argon2id hashes in 密码摘要; a password an older database kept
// in userpass in the clear is accepted once and replaced by its hash.

// Checks a web administrator's name and password, throttled as the readers' log-ins (by
// name and by address). Gives the administrator's name as stored. Throws LoginRefused:
// "用户名或密码错误！" (403), or the wait while throttled (429).
QString adminLogIn(Database &db, const QString &name, const QString &password, const QString &address);

// The administrator's own password: "旧密码输入错误！", "请输入新密码！",
// "两次输入的新密码不一致！" (Error). Ends his other sessions.
void changeAdminPassword(Database &db, const QString &name, const QString &oldPassword, const QString &newPassword,
    const QString &confirmation);

// Sets a web administrator's password, adding the administrator when there is none of that
// name: "请输入用户名！", "请输入密码！". Ends his sessions.
void setAdminPassword(Database &db, const QString &name, const QString &password);

// True while the first administrator still has the password the settings gave him.
bool defaultAdminPasswordStands(Database &db);

} // namespace tushu::web
