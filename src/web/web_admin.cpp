/*
 * Web administrators' log-in and passwords, kept in the userlogin table. adminLogIn checks the
 * shared failed log-in throttle, looks the administrator up by name and checks the password
 * through passwordMatches, which runs one Argon2id verification in every case. On success it
 * clears the name's failures and replaces a password that is not yet stored as a hash.
 * changeAdminPassword and setAdminPassword store a new hash and close the administrator's sessions
 * inside one transaction, so both changes commit together.
 */
#include "web_admin.h"

#include "password.h"
#include "web_accounts.h"

#include <QSqlQuery>

namespace tushu::web {

namespace {

// Longer names are never looked up, but the log-in still runs a verification and counts a failure.
constexpr int kMaxNameLength = 50;

struct StoredAdmin {
    qint64 id = 0;
    QString name;
    QString hash; // 密码摘要
    QString clear; // userpass of an older database
};

// When several rows share the name, the one with the lowest ID is used.
std::optional<StoredAdmin> storedAdmin(Database &db, const QString &name)
{
    QSqlQuery q = db.exec(QStringLiteral(R"(select "ID","username","密码摘要","userpass" from "userlogin" )"
                                         R"(where "username"=? order by "ID")"),
        {name});
    if (!q.next())
        return std::nullopt;
    return StoredAdmin {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}

// One Argon2id verification whatever the administrator keeps, so the time tells nothing.
bool passwordMatches(const std::optional<StoredAdmin> &admin, const QString &password)
{
    // The clear userpass is compared only when 密码摘要 holds no hash. The throwaway verification
    // makes this path take as long as a hash check.
    if (admin && !isPasswordHash(admin->hash) && !admin->clear.isEmpty()) {
        passwordHashMatches(QString(), password);
        return admin->clear == password;
    }
    return passwordHashMatches(admin ? admin->hash : QString(), password);
}

// Stores the hash of the password; the clear text of an older database goes.
void storeHash(Database &db, qint64 id, const QString &password, bool initial)
{
    db.exec(QStringLiteral(R"(update "userlogin" set "密码摘要"=?,"userpass"=?,"初始密码"=? where "ID"=?)"),
        {hashPassword(password), QString(), initial, id});
}

} // namespace

QString adminLogIn(Database &db, const QString &rawName, const QString &password, const QString &address)
{
    const QString name = rawName.trimmed();
    const QStringList keys = loginKeys(QStringLiteral("admin:") + name.toUpper(), address);
    checkLoginWait(db, keys);
    const std::optional<StoredAdmin> admin = name.size() <= kMaxNameLength ? storedAdmin(db, name) : std::nullopt;
    // passwordMatches runs before the !admin test, so an unknown name still pays for one
    // verification.
    if (!passwordMatches(admin, password) || !admin) {
        countFailedLogin(db, keys);
        throw LoginRefused(QStringLiteral("用户名或密码错误！"), 403);
    }
    // Only the name's key is cleared; the address's key keeps its count.
    db.exec(QStringLiteral(R"(delete from "网上登录失败" where "键"=?)"), {QStringLiteral("admin:") + name.toUpper()});
    // A password matched in the clear is rehashed at once; 初始密码 is read first so storeHash keeps
    // it as it was.
    if (!isPasswordHash(admin->hash)) {
        const bool initial
            = db.scalar(QStringLiteral(R"(select "初始密码" from "userlogin" where "ID"=?)"), {admin->id}).toBool();
        storeHash(db, admin->id, password, initial);
    }
    return admin->name;
}

void changeAdminPassword(Database &db, const QString &name, const QString &oldPassword, const QString &newPassword,
    const QString &confirmation)
{
    const std::optional<StoredAdmin> admin = storedAdmin(db, name);
    // An unknown name gets the same answer as a wrong old password.
    if (!passwordMatches(admin, oldPassword) || !admin)
        throw Error(QStringLiteral("旧密码输入错误！"));
    if (newPassword.isEmpty())
        throw Error(QStringLiteral("请输入新密码！"));
    if (newPassword != confirmation)
        throw Error(QStringLiteral("两次输入的新密码不一致！"));
    Transaction tx(db);
    storeHash(db, admin->id, newPassword, false);
    closeAdminSessions(db, admin->name);
    tx.commit();
}

void setAdminPassword(Database &db, const QString &rawName, const QString &password)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty() || name.size() > kMaxNameLength)
        throw Error(QStringLiteral("请输入用户名！"));
    if (password.isEmpty())
        throw Error(QStringLiteral("请输入密码！"));
    Transaction tx(db);
    const std::optional<StoredAdmin> admin = storedAdmin(db, name);
    if (admin) {
        storeHash(db, admin->id, password, false);
        closeAdminSessions(db, admin->name);
    } else {
        db.exec(QStringLiteral(R"(insert into "userlogin" ("username","userpass","密码摘要","初始密码") )"
                               R"(values (?,?,?,?))"),
            {name, QString(), hashPassword(password), false});
    }
    tx.commit();
}

bool defaultAdminPasswordStands(Database &db)
{
    // Only the row with the lowest ID is checked.
    return db.scalar(QStringLiteral(R"(select "初始密码" from "userlogin" order by "ID" limit 1)")).toBool();
}

} // namespace tushu::web
