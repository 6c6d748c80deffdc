// tushu-web while the database server is away: a Chinese 503 page with Retry-After, and the
// pages again once the server is back, with no restart. The test runs a server of its own.

#include "library.h"
#include "library_folder.h"
#include "pg_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

using namespace tushu;

// Runs tushu-web as a child process against a database server the test owns, so the server can be
// stopped and started under the running web process.
class TestWebOutage : public QObject {
    Q_OBJECT

    test::PgServer m_server;
    QTemporaryDir m_dir;
    QProcess m_web;
    quint16 m_port = 0;
    // ID of the one book inserted in initTestCase; bookPage asks for its page.
    qint64 m_book = 0;

    // The whole answer to a GET (the server closes the connection after it).
    QByteArray fetch(const QByteArray &target)
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, m_port);
        if (!s.waitForConnected(5000))
            return {};
        s.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        QByteArray answer;
        // Reads until the server closes the connection or 30 seconds pass with no data; the final
        // readAll keeps bytes that arrived as the socket closed. An empty result means no
        // connection within 5 seconds.
        while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(30000))
            answer += s.readAll();
        return answer + s.readAll();
    }
    QByteArray bookPage() { return fetch("/book/" + QByteArray::number(m_book)); }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QString error;
        const PgParams p = m_server.params();
        {
            auto db = Database::openPostgres(p, &error);
            QVERIFY2(db, qPrintable(error));
            Library(m_dir.path()).createFolders();
            m_book = db->insertReturningId(
                R"(insert into "书籍资料" ("书籍编号","书籍名称","在馆状态","藏书总量","馆内剩余") )"
                R"(values ('B1','红楼梦','在馆',1,1) returning "ID")");
        }
        // Points tushu-web at the same server, user and database that the test connection used.
        test::writeLibraryIni(m_dir,
            QStringLiteral("[setnet]\nnet=1\nsn=%1:%2\nsa=%3\ndn=%4\n")
                .arg(p.host)
                .arg(p.port)
                .arg(p.user, p.database)
                .toUtf8());
        // Listening on port 0 lets the system choose a free port; closing the probe frees it for
        // tushu-web to bind.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        m_port = probe.serverPort();
        probe.close();
        // The wait loop below looks for the start message in this log.
        m_web.setStandardErrorFile(m_dir.filePath("web.log"));
        m_web.start(TUSHU_WEB, {"--home", m_dir.path(), "--listen", QStringLiteral("127.0.0.1:%1").arg(m_port)});
        QVERIFY(m_web.waitForStarted(10000));
        // Polls every 50 ms for up to 30 seconds; the timer starts on the first pass, and the loop
        // gives up early if the process has exited.
        for (QElapsedTimer t; !t.isValid() || t.elapsed() < 30000; QThread::msleep(50)) {
            if (!t.isValid())
                t.start();
            QFile log(m_dir.filePath("web.log"));
            if (log.open(QIODevice::ReadOnly) && log.readAll().contains("已启动"))
                return;
            if (m_web.state() != QProcess::Running)
                break;
        }
        QFAIL("tushu-web did not start");
    }

    void cleanupTestCase()
    {
        m_web.terminate();
        // Kill only if tushu-web does not end within 5 seconds of the terminate request.
        if (!m_web.waitForFinished(5000))
            m_web.kill();
    }

    void serverAway()
    {
        // A 200 before the stop shows that the later 503 comes from the outage.
        QVERIFY(bookPage().startsWith("HTTP/1.1 200"));
        QVERIFY2(m_server.stop(), qPrintable(m_server.error()));
        const QByteArray away = bookPage();
        QVERIFY2(away.startsWith("HTTP/1.1 503"), away.constData());
        QVERIFY(away.contains("\r\nRetry-After: "));
        QVERIFY(QString::fromUtf8(away).contains(QStringLiteral("图书馆系统暂时无法连接数据库，请稍后再试。")));
        // Only the database server restarts; the same tushu-web process must reconnect on its own
        // for the next page to succeed.
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        const QByteArray back = bookPage();
        QVERIFY2(back.startsWith("HTTP/1.1 200"), back.constData());
        QVERIFY(QString::fromUtf8(back).contains(QStringLiteral("红楼梦")));
    }
};

QTEST_GUILESS_MAIN(TestWebOutage)
#include "tst_web_outage.moc"
