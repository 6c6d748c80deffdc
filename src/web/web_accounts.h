#pragma once

#include "database.h"
#include "error.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tushu::web {

// Reader log-in and sessions of the web side. Sessions, form tokens and failed log-ins live in
// the database, so several web processes can serve one library. Tokens are random 256-bit
// values given to the browser; the database keeps only their SHA-256 digests.

// A refused log-in: message() is what the page says; status is the HTTP status to answer
// with (403 for a wrong password or a card that may not log in, 429 while throttled) and
// retryAfter the seconds to wait when throttled.
class LoginRefused : public Error {
public:
    LoginRefused(QString message, int status, int retryAfter = 0)
        : Error(std::move(message)), m_status(status), m_retryAfter(retryAfter)
    {
    }
    int status() const { return m_status; }
    int retryAfter() const { return m_retryAfter; }

private:
    int m_status;
    int m_retryAfter;
};

struct LoggedIn {
    QString reader; // 读者编号 as stored
    QString name; // 读者姓名
};

// Checks 读者编号 and web password. A wrong number and a wrong password get the same answer
// and take the same time; after five failures for the number or for the address each further
// attempt waits longer. A card that is 挂失, 注销 or past its 截止日期 is refused with the
// reason. Throws LoginRefused.
LoggedIn logIn(Database &db, const QString &readerNumber, const QString &password, const QString &address);

// The failed log-ins throttle, shared by the readers' and the administrators' log-ins: each
// key ("reader:…", "address:…", …) counts its failures. checkLoginWait throws LoginRefused
// (429) while one of the keys must wait; countFailedLogin counts a failure against each.
void checkLoginWait(Database &db, const QStringList &keys);
void countFailedLogin(Database &db, const QStringList &keys);
// The keys of a log-in: the name's key and, when known, the address's.
QStringList loginKeys(const QString &nameKey, const QString &address);
// True when password matches the stored Argon2id hash; with no usable hash it verifies
// against a hash nobody knows the password of, so that every refusal takes the same time.
bool passwordHashMatches(const QString &stored, const QString &password);

struct NewSession {
    QString token; // for the cookie
    QString formToken; // for the forms of the session
    QDateTime expires;
};
// Opens a session for the reader (after logIn).
NewSession openSession(Database &db, const QString &reader);

struct WebSession {
    QString reader;
    QString name;
    QString formToken;
};
// Opens a session for a web administrator (after his log-in).
NewSession openAdminSession(Database &db, const QString &admin);

// The live session of a cookie token, or none (unknown, expired, or its card no longer
// valid). A session in use is kept alive. A reader's token is never an administrator's.
std::optional<WebSession> findSession(Database &db, const QString &token);
// The live session of an administrator's token (name: the administrator, reader empty), or
// none (unknown, expired, a reader's, or the administrator no longer exists).
std::optional<WebSession> findAdminSession(Database &db, const QString &token);
// Ends every session of the administrator (his password changed).
void closeAdminSessions(Database &db, const QString &admin);
// Ends the session (log-out); unknown tokens are ignored.
void closeSession(Database &db, const QString &token);
// True when formToken is the session's form token (compared in constant time).
bool formTokenMatches(const WebSession &session, const QString &formToken);

} // namespace tushu::web
