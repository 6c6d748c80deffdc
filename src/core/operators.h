#pragma once

#include "database.h"

#include <QStringList>

namespace tushu {

// The six rights an operator can hold; each governs one group of menus.
enum class Right { SystemSettings, BasicOperations, SystemAdministration, SystemQuery, Statistics, ReportPrinting };

// The column of 管理员 that holds a right (also its caption on the operator screen).
QString rightColumn(Right right);
const QList<Right> &allRights();

struct Operator {
    QString name;
    QList<Right> rights;
    bool has(Right r) const { return rights.contains(r); }
};

// The message of a command refused for want of a right.
QString noRightMessage();
// Throws Error(noRightMessage()) unless the operator holds the right.
void requireRight(const Operator &actor, Right right);

int operatorCount(Database &db);
// The operators in the order the table returns them.
QList<Operator> listOperators(Database &db);
QStringList operatorNames(Database &db);

// Adds an operator with a hashed password, without checking rights (first operator, admin command).
// Refuses an empty name ("请输入用户名！") or an existing one ("用户名已经存在！").
void createOperator(Database &db, const QString &name, const QString &password, const QList<Right> &rights);

// The operator screen; each needs 系统设置 of the actor.
// add: "请输入用户名！", "请输入密码！", "用户名已经存在！".
void addOperator(
    Database &db, const Operator &actor, const QString &name, const QString &password, const QList<Right> &rights);
// Renames and sets the rights of an operator; an empty newPassword keeps the password.
// Refuses a change that leaves no operator with 系统设置.
void updateOperator(Database &db, const Operator &actor, const QString &oldName, const QString &newName,
    const QString &newPassword, const QList<Right> &rights);
// Deletes an operator after the screen's confirmation. Returns false, deleting nothing,
// when it is the only operator. Refuses to remove the last operator with 系统设置.
bool deleteOperator(Database &db, const Operator &actor, const QString &name);

// Checks a login. Empty name: FieldError "请选择用户名！" (field "name"); wrong name or
// password: FieldError "密码输入错误！" (field "password"). A password an older database
// kept in the clear is accepted once and replaced by its hash.
Operator login(Database &db, const QString &name, const QString &password);

// The current operator's own password: "旧密码输入错误！" (field "old"), "请输入新密码！" (field "new"),
// "两次输入的新密码不一致！" (field "confirm").
void changeOwnPassword(Database &db, const QString &name, const QString &oldPassword, const QString &newPassword,
    const QString &confirmation);

} // namespace tushu
