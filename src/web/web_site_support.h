#pragma once

// What the pages of tushu-web share: tokens of forms, cookies, the IDs of addresses, the
// reader's address behind a proxy, and the values of the lists of books.

#include "http_server.h"
#include "web_catalogue.h"

#include <QTextStream>
#include <QVariant>
#include <optional>

namespace tushu::web {

// One line of the log on standard error, written whole when the statement that makes it ends,
// so the lines of workers answering at the same time never mix: log() << "…" << value << "\n".
class LogLine {
public:
    LogLine() : m_stream(&m_text) { }
    ~LogLine();
    LogLine(const LogLine &) = delete;
    LogLine &operator=(const LogLine &) = delete;

    template<typename T> LogLine &operator<<(const T &value)
    {
        m_stream << value;
        return *this;
    }

private:
    QString m_text;
    QTextStream m_stream;
};
inline LogLine log()
{
    return {};
}

// A random token of 256 bits as hexadecimal text.
QByteArray randomToken();
// True when the two tokens are equal and not empty (compared in constant time).
bool sameToken(const QString &a, const QString &b);
// A record ID of an address: digits only.
std::optional<qint64> idOf(const QString &text);
// A Set-Cookie value: HttpOnly, SameSite=Strict; without an age (maxAge < 0) the cookie
// lasts while the browser runs.
QByteArray cookie(const QString &name, const QString &value, const QString &path, int maxAge, bool secure);
// The browser's address: behind a proxy on this machine, the last the proxy added.
QString clientAddress(const HttpRequest &request);
// The fixed text of a message a redirect names by a code (?m=…); empty for an unknown code.
QString noticeText(const QString &code);
// The template values of a list of books.
QVariantList hitList(const QList<CatalogueHit> &hits);

} // namespace tushu::web
