#pragma once

// yaz-ztest started on a free port of 127.0.0.1 for the run of a test: a real Z39.50 and SRU
// peer that answers every search with its sample MARC 21 records (as many hits as a number
// term says, six for a word).

#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace lookuptest {

class ZtestServer {
public:
    ZtestServer()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("yaz-ztest"));
        if (program.isEmpty())
            return;
        // A port nobody holds: the system's choice, let go just before the server takes it.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return;
        m_port = probe.serverPort();
        probe.close();
        m_process.setProgram(program);
        m_process.setArguments(
            {QStringLiteral("-l"), QStringLiteral("/dev/null"), QStringLiteral("tcp:127.0.0.1:%1").arg(m_port)});
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return;
        for (int i = 0; i < 100; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(m_port));
            if (s.waitForConnected(200)) {
                m_ok = true;
                return;
            }
            QTest::qWait(50);
        }
    }
    ~ZtestServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool ok() const { return m_ok; }
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
    bool m_ok = false;
};

} // namespace lookuptest
