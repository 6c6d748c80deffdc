#pragma once

// A small HTTP server on 127.0.0.1 for the tests of the online services: each request's path
// and query go to a handler that writes the answer (status, headers, body), or holds the
// connection without answering to stand for a server that never replies.

#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

namespace lookuptest {

struct Answer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray location; // for a redirect
    bool silent = false; // never answer
};

inline Answer withStatus(int status, const QByteArray &body)
{
    Answer a;
    a.status = status;
    a.body = body;
    return a;
}

class HttpTestServer : public QObject {
public:
    using Handler = std::function<Answer(const QString &pathAndQuery)>;

    explicit HttpTestServer(Handler handler) : m_handler(std::move(handler))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    // Every path asked for, in order.
    QStringList requests;

private:
    void serve(QTcpSocket *s)
    {
        QByteArray &buffer = m_buffers[s];
        buffer += s->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> first = buffer.left(buffer.indexOf("\r\n")).split(' ');
        m_buffers.remove(s);
        const QString target = first.size() > 1 ? QString::fromUtf8(first.at(1)) : QString();
        requests << target;
        const Answer a = m_handler(target);
        if (a.silent)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\n";
        out += "Content-Type: " + a.contentType + "\r\n";
        if (!a.location.isEmpty())
            out += "Location: " + a.location + "\r\n";
        out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n";
        out += a.body;
        s->write(out);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    Handler m_handler;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace lookuptest
