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
// The live session of a cookie token, or none (unknown, expired, or its card no longer
// valid). A session in use is kept alive.
std::optional<WebSession> findSession(Database &db, const QString &token);
// Ends the session (log-out); unknown tokens are ignored.
void closeSession(Database &db, const QString &token);
// True when formToken is the session's form token (compared in constant time).
bool formTokenMatches(const WebSession &session, const QString &formToken);

} // namespace tushu::web
