/*
 * Serves HTTP/1.1 requests. On the server's thread, each accepted socket gathers its bytes in an
 * Incoming record attached to it as a property. Once the headers and declared body are complete,
 * the request is queued as a Job under m_mutex. Worker threads, each holding its own handler from
 * the factory, wait on m_wake and take jobs oldest first. They post the result back to the
 * server's thread with a queued call, and answer() writes it there and closes the connection.
 * Requests that fail parsing, exceed the size limit or arrive over the connection limit are
 * answered directly through m_error by refuse().
 */
#include "http_server.h"

#include "error.h"

#include <QMetaObject>
#include <QUrl>
#include <optional>

namespace tushu::web {

namespace {

// What a connection has received of its request so far.
struct Incoming {
    // These are the bytes received so far; they are never allowed to exceed kMaxRequestBytes by
    // more than one byte before the request is refused.
    QByteArray data;
    qsizetype headerEnd = -1; // the offset of the body, once the headers are complete
    // The length comes from Content-Length, and is 0 when that header is absent.
    qint64 bodyLength = 0;
    // This is set once the request has been queued or refused; any later bytes are read and
    // discarded.
    bool answered = false;
};

// This is the property name under which each socket carries the pointer to its Incoming record.
const char *const kIncoming = "tushu_incoming";

// Parses the request line and headers of data (up to the empty line); the status to refuse
// with, or 0.
int parseHead(const QByteArray &head, HttpRequest &r, qint64 &bodyLength)
{
    // Lines are split on '\n' alone, and trimmed() then removes the '\r' left at each line end.
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return 400;
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    // The request line must have exactly three parts, for example "GET /a?b=c HTTP/1.1".
    if (first.size() != 3 || !first.at(2).startsWith("HTTP/1."))
        return 400;
    r.method = first.at(0);
    const QByteArray target = first.at(1);
    if (!target.startsWith('/'))
        return 400;
    const qsizetype q = target.indexOf('?');
    const QByteArray rawPath = q < 0 ? target : target.left(q);
    r.path = QUrl::fromPercentEncoding(rawPath);
    if (q >= 0)
        r.query = QUrlQuery(QString::fromUtf8(target.mid(q + 1)).replace(QLatin1Char('+'), QLatin1Char(' ')));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return 400;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Repeated headers are joined with ", ", but cookies are joined with "; " so that cookie()
        // splits them all alike.
        if (r.headers.contains(name) && name != "cookie")
            r.headers[name] += ", " + value;
        else if (name == "cookie" && r.headers.contains(name))
            r.headers[name] += "; " + value;
        else
            r.headers.insert(name, value);
    }
    // A body only by its length: chunked uploads are not taken.
    if (r.headers.contains("transfer-encoding"))
        return 411;
    bodyLength = 0;
    if (r.headers.contains("content-length")) {
        bool ok = false;
        bodyLength = r.headers.value("content-length").toLongLong(&ok);
        // A Content-Length such as "abc" or "-1" is refused with 400.
        if (!ok || bodyLength < 0)
            return 400;
    }
    return 0;
}

} // namespace

QString HttpRequest::cookie(const QString &name) const
{
    // For "a=1; b=2" and the name "b", this gives "2". Parts without '=' or with an empty name are
    // skipped, and the first match wins.
    const QList<QByteArray> parts = headers.value("cookie").split(';');
    for (const QByteArray &part : parts) {
        const qsizetype eq = part.indexOf('=');
        if (eq > 0 && QString::fromLatin1(part.left(eq).trimmed()) == name)
            return QString::fromLatin1(part.mid(eq + 1).trimmed());
    }
    return {};
}

QUrlQuery HttpRequest::form() const
{
    // '+' means a space in form encoding, which QUrlQuery does not decode.
    QByteArray text = body;
    text.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(text));
}

void HttpResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Names are compared without case, so setting "retry-after" replaces "Retry-After" where it
    // stands instead of adding a second header.
    for (auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray statusText(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 429:
        return "Too Many Requests";
    case 503:
        return "Service Unavailable";
    default:
        // An unknown 5xx status gets the generic server-error text, and any other unknown status
        // gets "Error".
        return status >= 500 ? "Internal Server Error" : "Error";
    }
}

HttpServer::HttpServer(HandlerFactory factory, int workers, std::function<HttpResponse(int)> error, QObject *parent)
    : QTcpServer(parent), m_error(std::move(error))
{
    setMaxPendingConnections(64);
    // At least one worker is started even for workers ≤ 0, and each worker thread gets its own
    // copy of the factory.
    for (int i = 0; i < qMax(1, workers); ++i)
        m_workers.emplace_back([this, factory] { work(factory); });
}

HttpServer::~HttpServer()
{
    {
        // Setting the flag under the mutex means a worker cannot check the predicate, miss the
        // flag and then sleep through the notify.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread &t : m_workers)
        t.join();
}

void HttpServer::work(const HandlerFactory &factory)
{
    // The factory runs in this worker thread, so whatever the handler opens belongs to this
    // thread.
    Handler handler = factory();
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Stopping is checked before the queue, so jobs still waiting are dropped instead of
            // run.
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        std::optional<HttpResponse> response;
        // Any failure defaults to 500. Only a DbError caused by the connection becomes 503, which
        // is sent with Retry-After: 30.
        int failure = 500;
        try {
            response = handler(job.request);
        } catch (const DbError &e) {
            if (e.cause() == DbError::Cause::Connection)
                failure = 503;
        } catch (...) {
        }
        // The answer is written by the socket's own thread, if the client is still there.
        QMetaObject::invokeMethod(
            this,
            [this, socket = job.socket, response = std::move(response), failure] {
                if (!socket)
                    return;
                if (response) {
                    answer(socket, *response);
                    return;
                }
                HttpResponse error = m_error(failure);
                if (failure == 503)
                    error.setHeader("Retry-After", "30");
                answer(socket, error);
            },
            Qt::QueuedConnection);
    }
}

void HttpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // The connection is counted before the limit check, so a refused connection also counts until
    // its socket is destroyed.
    ++m_open;
    // Never more than a request's worth waits in the socket.
    socket->setReadBufferSize(kMaxRequestBytes);
    socket->setProperty(kIncoming, QVariant::fromValue<void *>(new Incoming));
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this] { --m_open; });
    connect(socket, &QObject::destroyed, socket,
        [socket] { delete static_cast<Incoming *>(socket->property(kIncoming).value<void *>()); });
    // The whole request within the time, or the connection is closed.
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
    timer->start(kRequestTimeoutMs);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    // With kMaxConnections = 128, the 129th open connection is answered 503 at once.
    if (m_open > kMaxConnections) {
        refuse(socket, 503);
        return;
    }
}

void HttpServer::readFrom(QTcpSocket *socket)
{
    auto *in = static_cast<Incoming *>(socket->property(kIncoming).value<void *>());
    if (!in || in->answered) {
        socket->readAll();
        return;
    }
    const qint64 room = kMaxRequestBytes - in->data.size();
    // At most room + 1 bytes are read so that an oversized request shows up. If 65,500 bytes are
    // held, room is 36 and up to 37 are read; 65,537 bytes in total exceeds 65,536 and gets 413.
    in->data += socket->read(qMax<qint64>(0, room) + 1);
    if (in->data.size() > kMaxRequestBytes) {
        refuse(socket, 413);
        return;
    }
    HttpRequest request;
    if (in->headerEnd < 0) {
        const qsizetype end = in->data.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        in->headerEnd = end + 4;
        const int refusal = parseHead(in->data.left(end), request, in->bodyLength);
        if (refusal) {
            refuse(socket, refusal);
            return;
        }
        // A declared body that cannot fit is refused before it arrives.
        if (in->headerEnd + in->bodyLength > kMaxRequestBytes) {
            refuse(socket, 413);
            return;
        }
    }
    if (in->data.size() < in->headerEnd + in->bodyLength)
        return;
    request = HttpRequest {};
    qint64 length = 0;
    // The head is parsed again because the request from the first parse belonged to an earlier
    // readyRead call; only headerEnd and bodyLength are kept between calls.
    parseHead(in->data.left(in->headerEnd - 4), request, length);
    // Only the declared length is taken as the body: with headerEnd 100 and length 20, the body is
    // bytes 100 to 119.
    request.body = in->data.mid(in->headerEnd, length);
    request.peer = socket->peerAddress();
    in->answered = true;
    in->data.clear();
    // The whole request is in: the time limit is for the client, not for the answer.
    if (auto *timer = socket->findChild<QTimer *>())
        timer->stop();
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back({std::move(request), socket});
    }
    m_wake.notify_one();
}

void HttpServer::refuse(QTcpSocket *socket, int status)
{
    if (auto *in = static_cast<Incoming *>(socket->property(kIncoming).value<void *>())) {
        // Marking the connection as answered makes readFrom() discard anything the client still
        // sends.
        in->answered = true;
        in->data.clear();
    }
    answer(socket, m_error(status));
}

void HttpServer::answer(QTcpSocket *socket, const HttpResponse &response)
{
    // The status line has the form "HTTP/1.1 404 Not Found".
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + statusText(response.status) + "\r\n";
    for (const auto &h : response.headers)
        out += h.first + ": " + h.second + "\r\n";
    // Content-Length is always computed from the body, and every response closes the connection.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    out += response.body;
    socket->write(out);
    // A client that does not take its answer is let go after the same time.
    if (auto *timer = socket->findChild<QTimer *>())
        timer->start(kRequestTimeoutMs);
    // What is still on its way in is read and dropped until the answer is out.
    socket->disconnectFromHost();
}

} // namespace tushu::web
