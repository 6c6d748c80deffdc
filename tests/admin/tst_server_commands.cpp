// tushu-admin init --server, move-to-server and connect against the test server.

#include "admin_process.h"
#include "config.h"
#include "library.h"
#include "states.h"
#include "test_database.h"

#include <QDir>
#include <QProcess>
#include <QTest>

using namespace tushu;

namespace {

using test::Run;

// The server's password comes from standard input: no ~/.pgpass, no $PGPASSWORD.
Run admin(const QString &home, const QStringList &args, const QByteArray &input = {})
{
    // The environment is built empty and only these two variables are set. PGPASSWORD is empty,
    // and PGPASSFILE names a file in the library home that no test creates, so the only password
    // the command can find is the one piped to it on standard input.
    QProcessEnvironment env;
    env.insert("PGPASSWORD", "");
    env.insert("PGPASSFILE", home + "/no-pgpass");
    return test::runAdmin(home, args, input, env);
}

QString databaseName(const QString &suffix)
{
    // The test process id keeps parallel runs on one server apart. For example, pid 4321 with
    // suffix "moved" gives tushu_srv_4321_moved.
    return QStringLiteral("tushu_srv_%1_%2").arg(QCoreApplication::applicationPid()).arg(suffix);
}

QStringList serverArgs(const QString &database)
{
    // Host and port are joined into one host:port value for --server. The password never goes on
    // the command line; serverPassword() supplies it on standard input.
    const PgParams p = test::serverParams();
    return {"--server", QStringLiteral("%1:%2").arg(p.host).arg(p.port), "--database", database, "--user", p.user};
}

QByteArray serverPassword()
{
    // The newline ends the line the command reads as the password. initOnServer appends the
    // operator's password as a second line after it.
    return test::serverParams().password.toUtf8() + "\n";
}

std::unique_ptr<Database> openServerDatabase(const QString &name)
{
    // The test server parameters are copied and only the database is swapped, so the check
    // connects as the same user to the database the command worked on. On failure the error is
    // logged and a null pointer returned, which each caller checks with QVERIFY.
    PgParams p = test::serverParams();
    p.database = name;
    QString error;
    auto db = Database::openPostgres(p, &error);
    if (!db)
        qWarning("%s", qPrintable(error));
    return db;
}

// An embedded library with an operator, the reader R1 and the book B1.
QString embeddedLibrary(const QTemporaryDir &dir, const QString &name)
{
    // Operator 管理员 gets the password "pw" from standard input, which later lend and return calls
    // repeat. An empty string is returned if init fails or the database cannot be opened.
    const QString home = dir.filePath(name);
    if (admin(home, {"init", "--operator", "管理员"}, "pw\n").code != 0)
        return {};
    QString error;
    auto db = Database::openSqlite(home + "/excel/excel.cab", false, &error);
    if (!db)
        return {};
    // Reader R1 is inserted as a normal reader, and book B1 has one copy in total and one
    // remaining. A single lend therefore takes the only copy.
    db->exec(
        R"(insert into "读者资料" ("读者编号","读者姓名","读者类型","读者状态","无限制") values ('R1','张三','普通读者',?,?))",
        {state::kReaderNormal, state::kYes});
    db->exec(
        R"(insert into "书籍资料" ("书籍编号","书籍名称","在馆状态","藏书总量","馆内剩余") values ('B1','红楼梦',?,1,1))",
        {state::kOnShelf});
    return home;
}

} // namespace

class TestServerCommands : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void moveThenLendAndConnect();
    void refusedMovesChangeNothing_data();
    void refusedMovesChangeNothing();
    void initOnServer();

private:
    // Connection to the server with the unchanged test parameters, opened once in init. It creates
    // and drops every per-test database.
    std::unique_ptr<Database> m_admin;
    // Each name newDatabase hands out, so cleanupTestCase can drop them all.
    QStringList m_databases;
    // A new empty database on the server, dropped at the end.
    QString newDatabase(const QString &suffix);
};

void TestServerCommands::init()
{
    // init runs before every test function. Without TUSHU_TEST_PG the test is skipped, unless
    // TUSHU_TEST_REQUIRE_PG is "1", in which case it fails.
    if (!test::onPostgres())
        QSKIP("the server commands need the test server");
    if (qEnvironmentVariableIsEmpty("TUSHU_TEST_PG")) {
        if (qEnvironmentVariable("TUSHU_TEST_REQUIRE_PG") == QLatin1String("1"))
            QFAIL("TUSHU_TEST_PG is not set");
        QSKIP("TUSHU_TEST_PG is not set");
    }
    // The admin connection is opened only the first time and reused by later test functions.
    if (!m_admin) {
        QString error;
        m_admin = Database::openPostgres(test::serverParams(), &error);
        QVERIFY2(m_admin, qPrintable(error));
    }
}

void TestServerCommands::cleanupTestCase()
{
    // When every test was skipped no connection was opened and there is nothing to drop.
    if (!m_admin)
        return;
    // "with (force)" drops a database even while other sessions are still connected to it.
    for (const QString &name : std::as_const(m_databases))
        m_admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdentifier(name)));
}

QString TestServerCommands::newDatabase(const QString &suffix)
{
    const QString name = databaseName(suffix);
    // A leftover of the same name from an earlier run is dropped first, so each test starts from
    // an empty database. template0 with UTF8 yields a database with no objects that holds the
    // Chinese table names.
    m_admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdentifier(name)));
    m_admin->exec(QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(quoteIdentifier(name)));
    // The name is recorded before it is returned, so it is dropped even if the test fails later.
    m_databases << name;
    return name;
}

void TestServerCommands::moveThenLendAndConnect()
{
    QTemporaryDir dir;
    const QString home = embeddedLibrary(dir, "lib");
    QVERIFY(!home.isEmpty());
    // B1 is lent before the move, so the move has one reader's unreturned loan to carry over and
    // report.
    QCOMPARE(admin(home, {"lend", "管理员", "R1", "B1"}, "pw\n").code, 0);
    const QString database = newDatabase("moved");

    Run r = admin(home, QStringList {"move-to-server"} + serverArgs(database), serverPassword());
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains("核对无误") && r.out.contains("1 位读者的未还记录"), qPrintable(r.out));
    const Library library(home);
    Config config(library);
    // After the move the configuration points at the server: net is 1 and it holds the given
    // database and the password read from standard input. The embedded file is gone, and exactly
    // one excel.cab.local-* copy is kept beside it.
    QCOMPARE(config.net(), 1);
    QCOMPARE(config.serverDatabase(), database);
    QCOMPARE(config.serverPassword(), test::serverParams().password);
    QVERIFY(!QFile::exists(library.databasePath()));
    QCOMPARE(QDir(home + "/excel").entryList({"excel.cab.local-*"}).size(), 1);

    // The moved library returns the book lent before the move, and lends it again.
    r = admin(home, {"return", "管理员", "R1", "B1"}, "pw\n");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = admin(home, {"lend", "管理员", "R1", "B1"}, "pw\n");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    auto server = openServerDatabase(database);
    QVERIFY(server);
    // After the carried-over loan is returned and the book lent again on the server, each list
    // holds exactly one row.
    QCOMPARE(server->scalar(R"(select count(*) from "书籍借阅清单")").toInt(), 1);
    QCOMPARE(server->scalar(R"(select count(*) from "书籍归还清单")").toInt(), 1);
    // A second move of a library already on the server is refused.
    r = admin(home, QStringList {"move-to-server"} + serverArgs(database), serverPassword());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("已在使用服务器数据库"), qPrintable(r.err));

    // A further desk connects to it; one pointed at a database of another program is refused.
    const QString desk = dir.filePath("desk2");
    r = admin(desk, QStringList {"connect"} + serverArgs(database), serverPassword());
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(Config(Library(desk)).serverDatabase(), database);
    r = admin(desk, {"check"});
    QVERIFY2(r.code == 0 && r.out.contains("操作员数：1"), qPrintable(r.out + r.err));

    // This database holds only a table with one of the program's table names. connect must refuse
    // it and leave desk3's net at 0.
    const QString foreign = newDatabase("foreign");
    auto other = openServerDatabase(foreign);
    QVERIFY(other);
    other->exec(R"(create table "书籍资料" ("ID" integer))");
    const QString desk3 = dir.filePath("desk3");
    r = admin(desk3, QStringList {"connect"} + serverArgs(foreign), serverPassword());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("没有本程序的图书馆"), qPrintable(r.err));
    QCOMPARE(Config(Library(desk3)).net(), 0);
    // A library of a newer program is refused as well.
    server->exec(R"(update "schema_info" set "version"="version"+1)");
    r = admin(desk3, QStringList {"connect"} + serverArgs(database), serverPassword());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("请先更新本程序"), qPrintable(r.err));
    QCOMPARE(Config(Library(desk3)).net(), 0);
}

void TestServerCommands::refusedMovesChangeNothing_data()
{
    // Each row gives a target the move must refuse and a part of the expected error text. Both
    // "closed port" and "missing" fail while connecting.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    QTest::newRow("database not empty") << "full"
                                        << "目标数据库不是空的";
    QTest::newRow("connection refused") << "closed port"
                                        << "数据库连接错误！";
    QTest::newRow("no such database") << "missing"
                                      << "数据库连接错误！";
}

void TestServerCommands::refusedMovesChangeNothing()
{
    QFETCH(QString, target);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString home = embeddedLibrary(dir, "lib");
    QVERIFY(!home.isEmpty());
    QStringList args = {"move-to-server"};
    // "full" is a fresh database holding another program's table. "closed port" uses port 1 on the
    // local host. "missing" uses a generated name that newDatabase never created.
    if (target == "full") {
        const QString database = newDatabase("full");
        auto db = openServerDatabase(database);
        QVERIFY(db);
        db->exec(R"(create table "别的程序" ("a" integer))");
        args += serverArgs(database);
    } else if (target == "closed port") {
        args += {"--server", "127.0.0.1:1", "--database", "x", "--user", "postgres"};
    } else {
        args += serverArgs(databaseName("missing"));
    }
    const Library library(home);
    // The embedded database is read whole before the attempt and compared byte for byte after it,
    // so a refused move must not touch it. The final lend shows the library still works locally.
    QFile file(library.databasePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    const Run r = admin(home, args, serverPassword());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(Config(library).net(), 0);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QVERIFY(admin(home, {"lend", "管理员", "R1", "B1"}, "pw\n").code == 0);
}

void TestServerCommands::initOnServer()
{
    QTemporaryDir dir;
    const QString database = newDatabase("new");
    const QString home = dir.filePath("lib");
    // Standard input carries two lines: the server password first, then the new operator's
    // password.
    Run r = admin(home, QStringList {"init"} + serverArgs(database) + QStringList {"--operator", "管理员"},
        serverPassword() + "pw\n");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains("新建数据库"), qPrintable(r.out));
    QCOMPARE(Config(Library(home)).net(), 1);
    r = admin(home, {"check"});
    QVERIFY2(r.code == 0 && r.out.contains("操作员数：1"), qPrintable(r.out + r.err));
    // The settings file must be readable by neither group nor others.
    QVERIFY(!(QFileInfo(home + "/set_ini/init_ini.ini").permissions() & (QFile::ReadGroup | QFile::ReadOther)));

    // A folder that keeps an embedded library is moved, not set up again.
    const QString local = embeddedLibrary(dir, "local");
    QVERIFY(!local.isEmpty());
    // The folder already holds an embedded library, so init with server options is refused, and
    // the error names move-to-server.
    r = admin(local, QStringList {"init"} + serverArgs(database), serverPassword());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("move-to-server"), qPrintable(r.err));
    // A database of another program is refused.
    auto server = openServerDatabase(newDatabase("other"));
    QVERIFY(server);
    server->exec(R"(create table "别的程序" ("a" integer))");
    // databaseName("other") recomputes the name newDatabase gave a few lines above, whose result
    // went straight into openServerDatabase.
    r = admin(dir.filePath("lib3"), QStringList {"init"} + serverArgs(databaseName("other")), serverPassword());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("其他程序"), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestServerCommands)
#include "tst_server_commands.moc"
