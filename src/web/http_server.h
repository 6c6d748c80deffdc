#pragma once

// A small HTTP/1.1 server for tushu-web: one request a connection (answered with
// Connection: close), requests of at most kMaxRequestBytes (headers and body; larger ones get
// 413), a connection closed when it has not sent its whole request within kRequestTimeoutMs
// (slow clients), and at most kMaxConnections open at once (503 beyond).

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>
#include <functional>

class QTcpSocket;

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
    // Answers with `error` for requests the server refuses itself (413, 400, 503, …).
    HttpServer(Handler handler, std::function<HttpResponse(int status)> error, QObject *parent = nullptr);

    int openConnections() const { return m_open; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const HttpResponse &response);
    void refuse(QTcpSocket *socket, int status);

    Handler m_handler;
    std::function<HttpResponse(int)> m_error;
    int m_open = 0;
};

} // namespace tushu::web
