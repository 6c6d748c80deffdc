#include "web_accounts.h"

#include "clock.h"
#include "dates.h"
#include "password.h"
#include "readers.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <algorithm>
#include <array>

namespace tushu::web {

using readers::Reader;

namespace {

// A session lives this long after its last use; its expiry is written at most once a minute.
constexpr qint64 kSessionSeconds = 2 * 60 * 60;
constexpr qint64 kSlideSeconds = 60;
// Failures a key may have before each further attempt waits; the longest wait; and how long
// a key must stay quiet before its failures are forgotten.
constexpr int kFreeFailures = 5;
constexpr int kLongestWait = 900;
constexpr qint64 kForgetSeconds = 24 * 60 * 60;

// Checked when the reader number is unknown or has no password, so that every refusal costs
// one Argon2id verification. Its password is a random value nobody knows.
const char *const kDummyHash
    = "$argon2id$v=19$m=65536,t=2,p=1$XVxi7QNDxBKkaUe8bZ2Uig$xlnrrvGa39CTgWad2uWMackdHA/p7WLWbcQeFj1hPBg";

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Times are stored to the second as text the two engines compare alike.
QDateTime wholeSeconds(const QDateTime &t)
{
    return t.addMSecs(-t.time().msec());
}

QString timeToDb(const QDateTime &t)
{
    return t.toString(kTimeFormat);
}

QDateTime timeFromDb(const QVariant &v)
{
    return QDateTime::fromString(v.toString().left(19), kTimeFormat);
}

QByteArray digest(const QString &text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

// What the database keeps of a token.
QString tokenKey(const QString &token)
{
    return QString::fromLatin1(digest(token).toHex());
}

QString randomToken()
{
    std::array<quint32, 8> words {};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof(words)));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The reader with exactly this stored number.
std::optional<Reader> storedReader(Database &db, const QString &number)
{
    QSqlQuery q = db.exec(QStringLiteral(R"(select "读者姓名","读者状态","无限制","截止日期" from "读者资料" )"
                                         R"(where "读者编号"=?)"),
        {number});
    if (!q.next())
        return std::nullopt;
    Reader r;
    r.number = number;
    r.name = q.value(0).toString();
    r.status = q.value(1).toString().trimmed();
    r.unlimited = q.value(2).toString().trimmed();
    r.expiryDate = dateFromDb(q.value(3));
    return r;
}

// Why the reader's card may not log in today; empty when it may.
QString cardRefusal(const Reader &r, const QDate &today)
{
    const QString status = r.status.trimmed();
    if (status == readers::kStatusLost)
        return QStringLiteral("此读者证已挂失，不能登录！");
    if (status == readers::kStatusCancelled)
        return QStringLiteral("此读者证已注销，不能登录！");
    if (!r.isUnlimited() && r.expiryDate.isValid() && r.expiryDate < today)
        return QStringLiteral("此读者证已过期，不能登录！");
    return {};
}

// The failed log-ins are counted by reader number (letter case aside) and by address.
QString readerKey(const QString &number)
{
    return QStringLiteral("reader:") + number.trimmed().toUpper();
}

// Seconds until the keys may try again; 0 when they may now.
int secondsToWait(Database &db, const QStringList &keys, const QDateTime &now)
{
    qint64 longest = 0;
    for (const QString &key : keys) {
        const QVariant until
            = db.scalar(QStringLiteral(R"(select cast("解禁时间" as text) from "网上登录失败" where "键"=?)"), {key});
        if (!until.isNull())
            longest = std::max(longest, (now.msecsTo(timeFromDb(until)) + 999) / 1000);
    }
    return int(std::min<qint64>(longest, kLongestWait));
}

// The wait after the nth failure of a key.
int waitAfter(int failures)
{
    if (failures < kFreeFailures)
        return 0;
    const int doublings = failures - kFreeFailures;
    return doublings >= 10 ? kLongestWait : std::min(1 << doublings, kLongestWait);
}

// Counts a failure against each key. The upsert takes the key's row, so failures of several
// processes at once are each counted.
void recordFailure(Database &db, const QStringList &keys, const QDateTime &now)
{
    retryOnConflict(db, [&] {
        Transaction tx(db);
        for (const QString &key : keys) {
            db.exec(QStringLiteral(R"(insert into "网上登录失败" ("键","次数","解禁时间") values (?,1,?) )"
                                   R"(on conflict ("键") do update set "次数"=case when "网上登录失败"."解禁时间"<? )"
                                   R"(then 1 else "网上登录失败"."次数"+1 end)"),
                {key, timeToDb(now), timeToDb(now.addSecs(-kForgetSeconds))});
            const int failures
                = db.scalar(QStringLiteral(R"(select "次数" from "网上登录失败" where "键"=?)"), {key}).toInt();
            db.exec(QStringLiteral(R"(update "网上登录失败" set "解禁时间"=? where "键"=?)"),
                {timeToDb(now.addSecs(waitAfter(failures))), key});
        }
        tx.commit();
    });
}

} // namespace

void checkLoginWait(Database &db, const QStringList &keys)
{
    if (const int wait = secondsToWait(db, keys, wholeSeconds(Clock::now())); wait > 0)
        throw LoginRefused(QStringLiteral("登录失败次数过多，请%1秒后再试！").arg(wait), 429, wait);
}

void countFailedLogin(Database &db, const QStringList &keys)
{
    recordFailure(db, keys, wholeSeconds(Clock::now()));
}

QStringList loginKeys(const QString &name, const QString &address)
{
    QStringList keys {name};
    if (!address.trimmed().isEmpty())
        keys << QStringLiteral("address:") + address.trimmed();
    keys.sort();
    return keys;
}

bool passwordHashMatches(const QString &stored, const QString &password)
{
    // One verification whatever is wrong, so that the time taken tells nothing.
    const bool usable = isPasswordHash(stored);
    return verifyPassword(usable ? stored : QString::fromLatin1(kDummyHash), password) && usable;
}

LoggedIn logIn(Database &db, const QString &readerNumber, const QString &password, const QString &address)
{
    const QStringList keys = loginKeys(readerKey(readerNumber), address);
    checkLoginWait(db, keys);

    const std::optional<Reader> reader = readers::findReader(db, readerNumber);
    const QString stored = reader
        ? db.scalar(QStringLiteral(R"(select "网上密码" from "读者资料" where "读者编号"=?)"), {reader->number})
              .toString()
        : QString();
    if (!passwordHashMatches(stored, password)) {
        countFailedLogin(db, keys);
        throw LoginRefused(QStringLiteral("读者编号或密码错误！"), 403);
    }
    db.exec(QStringLiteral(R"(delete from "网上登录失败" where "键"=?)"), {readerKey(readerNumber)});
    const QString refusal = cardRefusal(*reader, Clock::today());
    if (!refusal.isEmpty())
        throw LoginRefused(refusal, 403);
    return {reader->number, reader->name};
}

namespace {

// A session of a reader (admin empty) or of a web administrator.
NewSession insertSession(Database &db, const QString &reader, const QString &admin)
{
    const QDateTime now = wholeSeconds(Clock::now());
    NewSession session {randomToken(), randomToken(), now.addSecs(kSessionSeconds)};
    Transaction tx(db);
    db.exec(QStringLiteral(R"(delete from "网上会话" where "到期时间"<=?)"), {timeToDb(now)});
    db.exec(QStringLiteral(R"(insert into "网上会话" ("令牌","读者编号","表单令牌","到期时间","管理员") )"
                           R"(values (?,?,?,?,?))"),
        {tokenKey(session.token), reader.isEmpty() ? QVariant() : QVariant(reader), session.formToken,
            timeToDb(session.expires), admin.isEmpty() ? QVariant() : QVariant(admin)});
    tx.commit();
    return session;
}

struct StoredSession {
    QString key;
    QString reader;
    QString admin;
    QString formToken;
    QDateTime expires;
};

// The unexpired session of a token.
std::optional<StoredSession> liveSession(Database &db, const QString &token)
{
    if (token.isEmpty())
        return std::nullopt;
    StoredSession s;
    s.key = tokenKey(token);
    QSqlQuery q = db.exec(QStringLiteral(R"(select "读者编号","管理员","表单令牌",cast("到期时间" as text) )"
                                         R"(from "网上会话" where "令牌"=?)"),
        {s.key});
    if (!q.next())
        return std::nullopt;
    s.reader = q.value(0).toString();
    s.admin = q.value(1).toString();
    s.formToken = q.value(2).toString();
    s.expires = timeFromDb(q.value(3));
    q.finish();
    if (!s.expires.isValid() || s.expires <= wholeSeconds(Clock::now()))
        return std::nullopt;
    return s;
}

// Keeps a session in use alive.
void slide(Database &db, const StoredSession &s)
{
    const QDateTime slid = wholeSeconds(Clock::now()).addSecs(kSessionSeconds);
    if (s.expires.secsTo(slid) >= kSlideSeconds)
        db.exec(QStringLiteral(R"(update "网上会话" set "到期时间"=? where "令牌"=?)"), {timeToDb(slid), s.key});
}

} // namespace

NewSession openSession(Database &db, const QString &reader)
{
    return insertSession(db, reader, QString());
}

NewSession openAdminSession(Database &db, const QString &admin)
{
    return insertSession(db, QString(), admin);
}

std::optional<WebSession> findSession(Database &db, const QString &token)
{
    const std::optional<StoredSession> s = liveSession(db, token);
    if (!s || !s->admin.isEmpty())
        return std::nullopt;
    const std::optional<Reader> reader = storedReader(db, s->reader);
    if (!reader || !cardRefusal(*reader, Clock::today()).isEmpty()) {
        closeSession(db, token);
        return std::nullopt;
    }
    slide(db, *s);
    return WebSession {reader->number, reader->name, s->formToken};
}

std::optional<WebSession> findAdminSession(Database &db, const QString &token)
{
    const std::optional<StoredSession> s = liveSession(db, token);
    if (!s || s->admin.isEmpty())
        return std::nullopt;
    if (db.scalar(QStringLiteral(R"(select count(*) from "userlogin" where "username"=?)"), {s->admin}).toInt() == 0) {
        closeSession(db, token);
        return std::nullopt;
    }
    slide(db, *s);
    return WebSession {QString(), s->admin, s->formToken};
}

void closeAdminSessions(Database &db, const QString &admin)
{
    db.exec(QStringLiteral(R"(delete from "网上会话" where "管理员"=?)"), {admin});
}

void closeSession(Database &db, const QString &token)
{
    if (token.isEmpty())
        return;
    db.exec(QStringLiteral(R"(delete from "网上会话" where "令牌"=?)"), {tokenKey(token)});
}

bool formTokenMatches(const WebSession &session, const QString &formToken)
{
    if (session.formToken.isEmpty() || formToken.isEmpty())
        return false;
    // Digests of equal length, compared without stopping at the first difference.
    const QByteArray a = digest(session.formToken);
    const QByteArray b = digest(formToken);
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace tushu::web
