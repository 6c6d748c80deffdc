/*
 * Manages the operator accounts in the 管理员 table: each has a name, a password hash and one boolean
 * column per right. Reads and writes both walk allRights(), so column lists, bound values and
 * rightsFrom() keep one order. Every change made through the operator screen needs the actor's
 * 系统设置 right. It runs in a transaction that, after writing, checks that someone still holds 系统设置
 * before committing. Login accepts either an argon2id hash or an older clear-text password, and it
 * rehashes the clear-text one.
 */
#include "operators.h"

#include "password.h"

namespace tushu {

namespace {

const QString kKeepsSettingsRight = QStringLiteral("至少要保留一个具有系统设置权限的管理员！");

// Gives the quoted right columns joined by commas in allRights() order, e.g. "系统设置","基本操作",… for
// the six rights. Both the insert and the selects rely on this order.
QString rightsSelectList()
{
    QStringList cols;
    for (Right r : allRights())
        cols << quoteIdentifier(rightColumn(r));
    return cols.join(QLatin1Char(','));
}

// Reads each right by column name, so the query must have selected the columns from
// rightsSelectList(). A false or null value leaves the right out.
QList<Right> rightsFrom(const QSqlQuery &q)
{
    QList<Right> out;
    for (Right r : allRights()) {
        if (q.value(rightColumn(r)).toBool())
            out << r;
    }
    return out;
}

bool exists(Database &db, const QString &name)
{
    return db.scalar(QStringLiteral(R"(select count(*) from "管理员" where "用户名"=?)"), {name}).toInt() > 0;
}

// Someone must still be able to manage operators after a change.
void requireSettingsHolder(Database &db)
{
    if (db.scalar(QStringLiteral(R"(select count(*) from "管理员" where "系统设置"=?)"), {true}).toInt() == 0)
        throw Error(kKeepsSettingsRight);
}

// A stored value starting with $argon2id$ is checked by libsodium. Anything else is compared as
// clear text, and a null stored value never matches.
bool passwordMatches(const QString &stored, const QString &given)
{
    if (isPasswordHash(stored))
        return verifyPassword(stored, given);
    // An older database kept passwords in the clear.
    return !stored.isNull() && stored == given;
}

} // namespace

QString rightColumn(Right right)
{
    switch (right) {
    case Right::SystemSettings:
        return QStringLiteral("系统设置");
    case Right::BasicOperations:
        return QStringLiteral("基本操作");
    case Right::SystemAdministration:
        return QStringLiteral("系统管理");
    case Right::SystemQuery:
        return QStringLiteral("系统查询");
    case Right::Statistics:
        return QStringLiteral("统计分析");
    case Right::ReportPrinting:
        break;
    }
    // Reached by ReportPrinting and by any value outside the enum.
    return QStringLiteral("报表打印");
}

const QList<Right> &allRights()
{
    static const QList<Right> rights = {Right::SystemSettings, Right::BasicOperations, Right::SystemAdministration,
        Right::SystemQuery, Right::Statistics, Right::ReportPrinting};
    return rights;
}

QString noRightMessage()
{
    return QStringLiteral("您没有此项操作的权限！");
}

void requireRight(const Operator &actor, Right right)
{
    if (!actor.has(right))
        throw Error(noRightMessage());
}

int operatorCount(Database &db)
{
    return db.scalar(QStringLiteral(R"(select count(*) from "管理员")")).toInt();
}

QList<Operator> listOperators(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral(R"(select "用户名",%1 from "管理员")").arg(rightsSelectList()));
    QList<Operator> out;
    while (q.next())
        out.append({q.value(QStringLiteral("用户名")).toString(), rightsFrom(q)});
    return out;
}

QStringList operatorNames(Database &db)
{
    QStringList out;
    for (const Operator &o : listOperators(db))
        out << o.name;
    return out;
}

void createOperator(Database &db, const QString &rawName, const QString &password, const QList<Right> &rights)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty())
        throw FieldError(QStringLiteral("请输入用户名！"), QStringLiteral("name"));
    if (password.isEmpty())
        throw FieldError(QStringLiteral("请输入密码！"), QStringLiteral("password"));
    // The name check and the insert run in one transaction.
    Transaction tx(db);
    if (exists(db, name))
        throw FieldError(QStringLiteral("用户名已经存在！"), QStringLiteral("name"));
    // There are eight placeholders: name, hash, then one boolean per right in allRights() order. A
    // new right needs one more ? in the insert below.
    QVariantList values {name, hashPassword(password)};
    for (Right r : allRights())
        values << rights.contains(r);
    db.exec(
        QStringLiteral(R"(insert into "管理员" ("用户名","密码",%1) values (?,?,?,?,?,?,?,?))").arg(rightsSelectList()),
        values);
    tx.commit();
}

void addOperator(
    Database &db, const Operator &actor, const QString &name, const QString &password, const QList<Right> &rights)
{
    requireRight(actor, Right::SystemSettings);
    createOperator(db, name, password, rights);
}

void updateOperator(Database &db, const Operator &actor, const QString &oldName, const QString &rawNewName,
    const QString &newPassword, const QList<Right> &rights)
{
    requireRight(actor, Right::SystemSettings);
    const QString newName = rawNewName.trimmed();
    if (newName.isEmpty())
        throw FieldError(QStringLiteral("请输入用户名！"), QStringLiteral("name"));
    Transaction tx(db);
    if (!exists(db, oldName))
        throw Error(QStringLiteral("该管理员已被删除！"));
    if (newName != oldName && exists(db, newName))
        throw FieldError(QStringLiteral("用户名已经存在！"), QStringLiteral("name"));
    QStringList sets {QStringLiteral(R"("用户名"=?)")};
    QVariantList values {newName};
    // An empty newPassword leaves 密码 out of the update, so the stored hash stays.
    if (!newPassword.isEmpty()) {
        sets << QStringLiteral(R"("密码"=?)");
        values << hashPassword(newPassword);
    }
    for (Right r : allRights()) {
        sets << quoteIdentifier(rightColumn(r)) + QStringLiteral("=?");
        values << rights.contains(r);
    }
    // This last value binds the where clause, so it must follow every set value.
    values << oldName;
    db.exec(QStringLiteral(R"(update "管理员" set %1 where "用户名"=?)").arg(sets.join(QLatin1Char(','))), values);
    // This check runs after the update but before commit, so throwing here means the change is
    // never committed. Example: the only 系统设置 holder clearing their own right fails here.
    requireSettingsHolder(db);
    tx.commit();
}

bool deleteOperator(Database &db, const Operator &actor, const QString &name)
{
    requireRight(actor, Right::SystemSettings);
    Transaction tx(db);
    // The count is taken inside the transaction. With one row left, nothing is deleted and false
    // is returned. A name that matches no row deletes nothing yet still returns true.
    if (operatorCount(db) <= 1)
        return false;
    db.exec(QStringLiteral(R"(delete from "管理员" where "用户名"=?)"), {name});
    // Deleting the last 系统设置 holder while other operators remain throws here, before commit.
    requireSettingsHolder(db);
    tx.commit();
    return true;
}

Operator login(Database &db, const QString &rawName, const QString &password)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty())
        throw FieldError(QStringLiteral("请选择用户名！"), QStringLiteral("name"));
    QSqlQuery q
        = db.exec(QStringLiteral(R"(select "密码",%1 from "管理员" where "用户名"=?)").arg(rightsSelectList()), {name});
    // A missing name and a wrong password give the same message and field.
    if (!q.next() || !passwordMatches(q.value(0).toString(), password))
        throw FieldError(QStringLiteral("密码输入错误！"), QStringLiteral("password"));
    Operator op {name, rightsFrom(q)};
    const QString stored = q.value(0).toString();
    // Ends the select before the update below runs on the same connection.
    q.finish();
    // A clear-text match is replaced by its hash at once, so it is accepted in the clear only this
    // one time.
    if (!isPasswordHash(stored))
        db.exec(QStringLiteral(R"(update "管理员" set "密码"=? where "用户名"=?)"), {hashPassword(password), name});
    return op;
}

void changeOwnPassword(Database &db, const QString &name, const QString &oldPassword, const QString &newPassword,
    const QString &confirmation)
{
    const QString stored
        = db.scalar(QStringLiteral(R"(select "密码" from "管理员" where "用户名"=?)"), {name}).toString();
    // The old password is checked before the new fields, so it is reported first even when the
    // others are also wrong.
    if (!passwordMatches(stored, oldPassword))
        throw FieldError(QStringLiteral("旧密码输入错误！"), QStringLiteral("old"));
    if (newPassword.isEmpty())
        throw FieldError(QStringLiteral("请输入新密码！"), QStringLiteral("new"));
    if (newPassword != confirmation)
        throw FieldError(QStringLiteral("两次输入的新密码不一致！"), QStringLiteral("confirm"));
    // No right is required here; only the old password guards the change.
    db.exec(QStringLiteral(R"(update "管理员" set "密码"=? where "用户名"=?)"), {hashPassword(newPassword), name});
}

} // namespace tushu
