#pragma once

// A peer on 127.0.0.1 that answers every connection with bytes chosen by the test: all at once
// (a hostile answer), or one byte at a time with pauses (a peer that drips, never silent long
// enough for a silence timeout and never done). It records when a connection was closed by
// the other side, so a test sees that the searching process let go of it.

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace lookuptest {

class HostilePeer : public QObject {
public:
    // dripMs 0: the whole answer once the first bytes of a request arrive, then, when endless is
    // not empty, endless over and over for as long as the other side reads; otherwise one byte
    // of the answer every dripMs, repeating its last byte once it is out.
    HostilePeer(QByteArray answer, int dripMs, QByteArray endless = {})
        : m_answer(std::move(answer)), m_dripMs(dripMs), m_endless(std::move(endless))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                ++connections;
                connect(s, &QTcpSocket::disconnected, this, [this] { ++closedByPeer; });
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    s->readAll();
                    if (s->property("answered").toBool())
                        return;
                    s->setProperty("answered", true);
                    if (m_dripMs == 0) {
                        s->write(m_answer);
                        if (!m_endless.isEmpty()) {
                            connect(s, &QTcpSocket::bytesWritten, s, [this, s](qint64 n) {
                                written += n;
                                while (s->bytesToWrite() < 256 * 1024)
                                    s->write(m_endless);
                            });
                        }
                        return;
                    }
                    auto *timer = new QTimer(s);
                    connect(timer, &QTimer::timeout, s, [this, s] {
                        const qsizetype at = qMin(s->property("at").toLongLong(), m_answer.size() - 1);
                        s->write(m_answer.mid(at, 1));
                        s->setProperty("at", at + 1);
                    });
                    timer->start(m_dripMs);
                });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    int connections = 0;
    int closedByPeer = 0;
    // What the other side took of an endless answer, in bytes.
    qint64 written = 0;

private:
    QTcpServer m_server;
    QByteArray m_answer;
    int m_dripMs;
    QByteArray m_endless;
};

} // namespace lookuptest
