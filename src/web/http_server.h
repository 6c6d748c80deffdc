#pragma once

// A small HTTP/1.1 server for tushu-web: one request a connection (answered with
// Connection: close), requests of at most kMaxRequestBytes (headers and body; larger ones get
// 413), a connection closed when it has not sent its whole request within kRequestTimeoutMs
// (slow clients), and at most kMaxConnections open at once (503 beyond). The sockets live in the
// thread of the server; the requests are answered by a pool of worker threads, each with a handler
// of its own (its own database connection), so a slow search holds up no other reader.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tushu::web {

constexpr qint64 kMaxRequestBytes = 64 * 1024;
constexpr int kRequestTimeoutMs = 10000;
constexpr int kMaxConnections = 128;

struct HttpRequest {
    QByteArray method;
    QString path; // decoded, without the query
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QHostAddress peer;

    QByteArray header(const QByteArray &name) const { return headers.value(name); }
    // The value of a cookie, empty when the request has none.
    QString cookie(const QString &name) const;
    // The fields of an application/x-www-form-urlencoded body.
    QUrlQuery form() const;
};

struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    void setHeader(const QByteArray &name, const QByteArray &value);
};

QByteArray statusText(int status);

class HttpServer : public QTcpServer {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;
    // Makes the handler of one worker; it runs in the worker's thread, so what the handler opens
    // there (a database connection) belongs to that thread and is closed in it at the end.
    using HandlerFactory = std::function<Handler()>;
    // `workers` threads answer the requests, each through a handler of its own; the server
    // answers with `error` (in its own thread) for requests it refuses itself (413, 400, 503, …).
    HttpServer(
        HandlerFactory factory, int workers, std::function<HttpResponse(int status)> error, QObject *parent = nullptr);
    ~HttpServer() override;

    int openConnections() const { return m_open; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const HttpResponse &response);
    void refuse(QTcpSocket *socket, int status);
    void work(const HandlerFactory &factory);

    struct Job {
        HttpRequest request;
        QPointer<QTcpSocket> socket;
    };

    std::function<HttpResponse(int)> m_error;
    int m_open = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace tushu::web
