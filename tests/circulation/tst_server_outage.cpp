// The shared server going away under a running desk: a stopped server, a restart while the
// desk is idle, a session cut in the middle of a loan, and a server that stops answering.
// The test runs a server of its own (pg_server.h).

#include "circulation_fixture.h"
#include "loans.h"
#include "pg_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <libpq-fe.h>
#include <thread>

using namespace tushu;

namespace {

const QString kLost = QStringLiteral("与数据库服务器的连接已经断开……");

// The cause of the DbError an action throws; Other when it throws none.
DbError::Cause causeOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const DbError &e) {
        if (e.cause() == DbError::Cause::Connection && !e.message().startsWith(kLost))
            qWarning("connection error with the message %s", e.what());
        return e.message().startsWith(kLost) ? e.cause() : DbError::Cause::Other;
    }
    return DbError::Cause::Other;
}

// Ends the session of backendPid as soon as it waits for a lock, from a connection of its own.
void terminateWhenWaiting(const PgParams &params, qint64 backendPid)
{
    const QByteArray info = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                .arg(params.host)
                                .arg(params.port)
                                .arg(params.user, params.database)
                                .toUtf8();
    PGconn *conn = PQconnectdb(info.constData());
    const QByteArray pid = QByteArray::number(backendPid);
    const char *values[] = {pid.constData()};
    for (bool done = false; !done && PQstatus(conn) == CONNECTION_OK;) {
        PGresult *r = PQexecParams(conn,
            "select pg_terminate_backend(pid) from pg_stat_activity where pid=$1::int and wait_event_type='Lock'", 1,
            nullptr, values, nullptr, nullptr, 0);
        done = PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) > 0;
        PQclear(r);
        if (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    PQfinish(conn);
}

} // namespace

class TestServerOutage : public QObject {
    Q_OBJECT

    test::PgServer m_server;
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;

    QString logText() const
    {
        QFile f(m_dir.filePath(QStringLiteral("database.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    int loans(const QString &reader) { return test::openLoanCount(*m_db, reader); }
    int lendings(const QString &reader)
    {
        return m_db->scalar(QStringLiteral(R"(select "借阅次数" from "读者资料" where "读者编号"=?)"), {reader})
            .toInt();
    }
    void lend(const QString &reader, const QString &book)
    {
        circulation::lendBooks(
            *m_db, test::kDeskOperator, reader, {test::bookId(*m_db, book)}, true, test::kLendingDay);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QString error;
        m_db = Database::openPostgres(m_server.params(), &error);
        QVERIFY2(m_db, qPrintable(error));
        m_db->setLogFile(m_dir.filePath(QStringLiteral("database.log")));
        test::fillCirculation(*m_db);
    }

    // While the server is down every action says the connection is lost; once it is back
    // the same Database works again, and the log says what happened.
    void stoppedServer()
    {
        QVERIFY2(m_server.stop(), qPrintable(m_server.error()));
        QCOMPARE(causeOf([&] { lend(QStringLiteral("R1"), QStringLiteral("B1")); }), DbError::Cause::Connection);
        QCOMPARE(causeOf([&] { loans(QStringLiteral("R1")); }), DbError::Cause::Connection);
        QVERIFY(!m_db->isConnected());
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QCOMPARE(loans(QStringLiteral("R1")), 0);
        lend(QStringLiteral("R1"), QStringLiteral("B1"));
        QCOMPARE(loans(QStringLiteral("R1")), 1);
        const QString log = logText();
        QVERIFY2(log.contains(QLatin1String("connection lost")), qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("reconnect failed")), qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("reconnected")), qPrintable(log));
    }

    // A restart while the desk is idle: a read runs again on a new connection unseen.
    void restartWhileIdle()
    {
        QVERIFY2(m_server.stop(), qPrintable(m_server.error()));
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QCOMPARE(loans(QStringLiteral("R1")), 1);
        QVERIFY(m_db->isConnected());
    }

    // A loan whose session ends after its first write: nothing of it stays, and the desk
    // runs it again once, with nothing doubled.
    void sessionCutInTheMiddle()
    {
        const int before = lendings(QStringLiteral("R2"));
        const qint64 pid = m_db->scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();
        QString error;
        auto other = Database::openPostgres(m_server.params(), &error);
        QVERIFY2(other, qPrintable(error));
        {
            // Another desk holds the book: the loan has counted the reader's lending and waits.
            Transaction holding(*other);
            other->lockRows(QStringLiteral(R"("书籍资料")"), QStringLiteral(R"("ID")"),
                {test::bookId(*other, QStringLiteral("B2"))});
            std::thread cutter(terminateWhenWaiting, m_server.params(), pid);
            const DbError::Cause cause = causeOf([&] { lend(QStringLiteral("R2"), QStringLiteral("B2")); });
            cutter.join();
            QCOMPARE(cause, DbError::Cause::Connection);
        }
        QCOMPARE(loans(QStringLiteral("R2")), 0);
        QCOMPARE(lendings(QStringLiteral("R2")), before);
        lend(QStringLiteral("R2"), QStringLiteral("B2"));
        QCOMPARE(loans(QStringLiteral("R2")), 1);
        QCOMPARE(lendings(QStringLiteral("R2")), before + 1);
    }

    // A server that keeps the connection but answers nothing: the statement fails as a lost
    // connection within seconds (the bound below only guards against a hang), and the
    // connection works again once the server goes on.
    void pausedServer()
    {
        const qint64 pid = m_db->scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();
        QElapsedTimer waited;
        DbError::Cause cause = DbError::Cause::Other;
        {
            Transaction tx(*m_db);
            m_server.pause(pid);
            waited.start();
            cause = causeOf([&] {
                m_db->exec(QStringLiteral(R"(update "读者资料" set "借阅次数"=0 where "读者编号"=?)"), {"R1"});
            });
            m_server.resume(pid);
        }
        QCOMPARE(cause, DbError::Cause::Connection);
        QVERIFY2(waited.elapsed() < 30000, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(loans(QStringLiteral("R1")), 1);
        QVERIFY(lendings(QStringLiteral("R1")) > 0);
    }
};

QTEST_GUILESS_MAIN(TestServerOutage)
#include "tst_server_outage.moc"
