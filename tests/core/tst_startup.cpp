/*
 * Checks how Tdm::start reacts to each kind of library setup: no configuration file, a working
 * database of the run's engine, a database file of another kind, a server that does not answer, an
 * unknown net value, an extended catalogue that does not answer, a missing or empty database, and
 * a failed connection whose log must not hold the password. Each test builds a library folder in a
 * QTemporaryDir and writes its configuration through writeIni. It then starts a fresh Tdm on that
 * folder and reads back its messages, its database handle and the settings it reports. makeLibrary
 * also returns a second connection to the same database, so a test can seed rows before start and
 * read them after it. cleanup resets Clock so that a time fixed by one test does not carry into
 * the next.
 */
#include "clock.h"
#include "dates.h"
#include "schema.h"
#include "data_module.h"
#include "states.h"
#include "test_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace tushu;

namespace {

// Makes the configuration folder first, so a library whose folders were never made can still get a
// configuration; the file is truncated, so an empty text leaves an empty file.
void writeIni(const Library &library, const QByteArray &text)
{
    QDir().mkpath(library.path("set_ini"));
    QFile f(library.iniPath());
    // On failure QVERIFY marks the test failed but returns from this helper only, so the calling
    // test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// A library folder whose configuration points at a new database of the run's engine.
std::unique_ptr<Database> makeLibrary(const QTemporaryDir &dir, const Library &library)
{
    library.createFolders();
    // The run's engine decides the configuration: net=0 uses the embedded SQLite file at the
    // library's database path, net=1 a server.
    if (!test::onPostgres()) {
        writeIni(library, "[setnet]\nnet=0\n");
        QString error;
        auto db = Database::openSqlite(library.databasePath(), true, &error);
        // The schema is made here, before start, because start does not build a missing or empty
        // database.
        if (db)
            createSchema(*db);
        // A null result makes the callers return early without any checks.
        return db;
    }
    auto db = test::libraryDatabase(dir);
    const PgParams p = test::testDatabaseParams();
    // sn holds the host and port joined by a colon, sa the user, pw the password and dn the
    // database name.
    writeIni(library,
        QString("[setnet]\nnet=1\nsn=%1:%2\nsa=%3\npw=%4\ndn=%5\n")
            .arg(p.host)
            .arg(p.port)
            .arg(p.user, p.password, p.database)
            .toUtf8());
    return db;
}

// Keeps only the message texts, so a whole list can be compared at once; with no messages the list
// is empty.
QStringList texts(const Tdm &dm)
{
    QStringList out;
    for (const StartupMessage &m : dm.messages())
        out << m.text;
    return out;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Clock::reset(); }
    void missingConfigurationFile();
    void startsAndClearsExpiredReservations();
    void accessFileIsNotOpened();
    void unreachableServer();
    void otherNetValueOpensNothing_data();
    void otherNetValueOpensNothing();
    void unreachableExtendedCatalogue();
    void missingOrEmptyDatabaseIsNotMade_data();
    void missingOrEmptyDatabaseIsNotMade();
    void failureGoesToTheLogWithoutPassword();
};

void TestStartup::missingConfigurationFile()
{
    QTemporaryDir dir;
    Tdm dm(dir.path());
    dm.start();
    QCOMPARE(texts(dm), QStringList {"INI文件连接错误！"});
    QVERIFY(!dm.db());
}

void TestStartup::startsAndClearsExpiredReservations()
{
    QTemporaryDir dir;
    Library library(dir.path());
    auto setup = makeLibrary(dir, library);
    // Without a database for the run's engine the test returns early and counts as passed.
    if (!setup)
        return;
    // The clock is fixed at eight in the morning of a day; the first reservation ended the day
    // before it, the second ends on that same day.
    Clock::setFixed(QDateTime(QDate(2026, 6, 15), QTime(8, 0)));
    const QString add = R"(insert into "书籍资料" ("书籍编号","在馆状态") values (?,?) returning "ID")";
    const qint64 b1 = setup->insertReturningId(add, {"B1", state::kReserved});
    const qint64 b2 = setup->insertReturningId(add, {"B2", state::kReserved});
    const QString reserve = R"(insert into "读者预定" ("读者编号","书籍索引","终止日期") values ('R1',?,?))";
    setup->exec(reserve, {b1, dateToDb(QDate(2026, 6, 14))});
    setup->exec(reserve, {b2, dateToDb(QDate(2026, 6, 15))});

    Tdm dm(dir.path());
    // Start works on the database the setup connection sees, so its changes can be read through
    // setup afterwards.
    dm.start();
    QCOMPARE(texts(dm), QStringList());
    QVERIFY(dm.db());
    QCOMPARE(dm.isEmbedded(), !test::onPostgres());
    QCOMPARE(dm.dateDelimiter(), test::onPostgres() ? QString("'") : QString("#"));
    QCOMPARE(dm.neutralPresentation(), true);
    QCOMPARE(dm.listMode(), QString("36036"));
    QVERIFY(!dm.hasRemoteCatalogue());
    QVERIFY(!dm.extendedCatalogue());
    const QString state = R"(select "在馆状态" from "书籍资料" where "ID"=?)";
    // The reservation that ended before today is removed and its book put back on the shelf; the
    // one ending today stays, which leaves one reservation row.
    QCOMPARE(setup->scalar(state, {b1}).toString(), state::kOnShelf);
    QCOMPARE(setup->scalar(state, {b2}).toString(), state::kReserved);
    QCOMPARE(setup->scalar(R"(select count(*) from "读者预定")").toInt(), 1);
}

// Only a file on disk can be of the wrong kind, so the server run skips this test.
void TestStartup::accessFileIsNotOpened()
{
    if (test::onPostgres())
        QSKIP("an embedded database file only");
    QTemporaryDir dir;
    Library library(dir.path());
    library.createFolders();
    writeIni(library, "");
    QFile f(library.databasePath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file begins with a header that start must recognise as another kind of database, named
    // in the message detail, and is padded past 2048 bytes.
    f.write(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2048, '\x01'));
    f.close();
    Tdm dm(dir.path());
    dm.start();
    QCOMPARE(texts(dm), QStringList {"数据库连接错误！"});
    QVERIFY(dm.messages().first().detail.contains("Access"));
    QVERIFY(!dm.db());
}

void TestStartup::unreachableServer()
{
    QTemporaryDir dir;
    Library library(dir.path());
    // Port 1 on the local host gets no server; writeIni makes the configuration folder itself, so
    // createFolders is not needed here.
    writeIni(library, "[setnet]\nnet=1\nsn=127.0.0.1:1\nsa=nobody\ndn=none\n");
    Tdm dm(dir.path());
    dm.start();
    QCOMPARE(texts(dm), QStringList {"数据库连接错误！"});
    QVERIFY(!dm.db());
    // Even though the connection fails, net=1 has already set the server's date delimiter and
    // non-embedded mode.
    QCOMPARE(dm.dateDelimiter(), QString("'"));
    QVERIFY(!dm.isEmbedded());
}

void TestStartup::otherNetValueOpensNothing_data()
{
    QTest::addColumn<QString>("net");
    QTest::newRow("7") << "7";
    QTest::newRow("-1") << "-1";
}

void TestStartup::otherNetValueOpensNothing()
{
    QFETCH(QString, net);
    QTemporaryDir dir;
    Library library(dir.path());
    writeIni(library, "[setnet]\nnet=" + net.toUtf8() + "\n");
    Tdm dm(dir.path());
    dm.start();
    // The operator is told what the value does and which values there are.
    QCOMPARE(dm.messages().size(), 1);
    const StartupMessage m = dm.messages().first();
    // The message names the value that was read, and its detail lists the two values that are
    // accepted.
    QVERIFY2(m.text.contains("net=" + net) && m.text.endsWith("！"), qPrintable(m.text));
    QVERIFY2(m.detail.contains("net=0") && m.detail.contains("net=1"), qPrintable(m.detail));
    QVERIFY(!dm.db());
    // An unknown net value sets no date delimiter at all, unlike a failed server connection.
    QCOMPARE(dm.dateDelimiter(), QString());
}

void TestStartup::unreachableExtendedCatalogue()
{
    QTemporaryDir dir;
    Library library(dir.path());
    auto setup = makeLibrary(dir, library);
    if (!setup)
        return;
    library.createFolders();
    IniFile ini(library.iniPath());
    // cqb=1 turns the extended catalogue on and masternew/host points it at port 1, while the main
    // database stays reachable.
    ini.setValue("setnet", "cqb", "1");
    ini.setValue("masternew", "host", "127.0.0.1:1");
    Tdm dm(dir.path());
    dm.start();
    // Only the extended catalogue fails: the main database is still open and the setting still
    // reads as on.
    QCOMPARE(texts(dm), QStringList {"超强版数据库连接错误！"});
    QVERIFY(dm.db());
    QCOMPARE(dm.extendedCatalogueOn(), true);
}

void TestStartup::missingOrEmptyDatabaseIsNotMade_data()
{
    QTest::addColumn<bool>("fileExists"); // SQLite: an empty file against none at all
    QTest::newRow("missing") << false;
    QTest::newRow("empty") << true;
}

void TestStartup::missingOrEmptyDatabaseIsNotMade()
{
    QFETCH(bool, fileExists);
    QTemporaryDir dir;
    Library library(dir.path());
    library.createFolders();
    if (test::onPostgres()) {
        // A database on the server without a single table.
        auto empty = test::emptyDatabase(dir);
        if (!empty)
            return;
        const PgParams p = test::testDatabaseParams();
        writeIni(library,
            QString("[setnet]\nnet=1\nsn=%1:%2\nsa=%3\ndn=%4\n")
                .arg(p.host)
                .arg(p.port)
                .arg(p.user, p.database)
                .toUtf8());
        Tdm dm(dir.path());
        dm.start();
        QCOMPARE(texts(dm), QStringList {"数据库不存在或为空！"});
        QVERIFY(!dm.db());
        // Start must not create tables in the empty server database.
        QVERIFY(!empty->hasTables());
        return;
    }
    writeIni(library, "[setnet]\nnet=0\n");
    // Opening the file for writing creates it with no content, which is the empty case; the
    // missing case creates nothing.
    if (fileExists) {
        QFile f(library.databasePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    Tdm dm(dir.path());
    dm.start();
    QCOMPARE(texts(dm), QStringList {"数据库文件不存在或为空！"});
    QVERIFY(dm.messages().first().detail.contains(library.databasePath()));
    QVERIFY(!dm.db());
    // Nothing was made in its place.
    QCOMPARE(QFileInfo::exists(library.databasePath()), fileExists);
    QCOMPARE(QFileInfo(library.databasePath()).size(), 0);
    QVERIFY(!QFileInfo::exists(library.databasePath() + "-wal"));
}

void TestStartup::failureGoesToTheLogWithoutPassword()
{
    QTemporaryDir dir;
    Library library(dir.path());
    // The password is also the name of a database that does not exist, so the server's
    // own text repeats it; without a server nobody answers at all.
    const QString secret = "pw-s3cr3t";
    const PgParams server = test::serverParams();
    // With a server configured the real server answers with its own error text, which names the
    // database; otherwise port 1 on the local host gets no answer.
    const QString where = test::onPostgres() && !server.host.isEmpty()
        ? QString("%1:%2").arg(server.host).arg(server.port)
        : QString("127.0.0.1:1");
    // The same value fills both pw and dn.
    writeIni(library,
        QString("[setnet]\nnet=1\nsn=%1\nsa=%2\npw=%3\ndn=%3\n")
            .arg(where, server.user.isEmpty() ? QString("postgres") : server.user, secret)
            .toUtf8());
    Tdm dm(dir.path());
    dm.start();
    QCOMPARE(texts(dm), QStringList {"数据库连接错误！"});
    const QString detail = dm.messages().first().detail;
    QVERIFY2(detail.contains("数据库服务器") && detail.endsWith("！"), qPrintable(detail));
    QFile log(library.logPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    // The log must hold the engine's text but not the password, even when that text repeats the
    // database name.
    QVERIFY2(!logged.trimmed().isEmpty(), "the engine's text is logged");
    QVERIFY2(!logged.contains(secret), qPrintable(logged));
    // The log file must not be readable by its group or by others.
    QCOMPARE(int(log.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)), 0);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
