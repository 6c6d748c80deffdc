// tushu-admin lookup on both engines: every source of a library (the catalogue, the remote
// catalogue as an SQLite file, a Z39.50 target served by yaz-ztest) or the ones named.

#include "admin_process.h"
#include "app_library.h"
#include "ztest_server.h"

#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>

using namespace tushu;

class TestLookupAdmin : public QObject {
    Q_OBJECT
private slots:
    void lookup();
};

void TestLookupAdmin::lookup()
{
    lookuptest::ZtestServer ztest;
    QVERIFY2(ztest.ok(), "yaz-ztest did not start");
    // A second target on a port nobody listens on: libyaz fails to connect, and says so in
    // English unless it is kept quiet.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    APP_LIBRARY(lib,
        QStringLiteral("[allmarc]\ndriver=QSQLITE\ndatabase=allmarc.db\n[z3950]\ncount=2\n[z3950_1]\nname=ztest\n"
                       "host=127.0.0.1\nport=%1\ndatabase=Default\nsyntax=USMARC\nrecords=1\n"
                       "[z3950_2]\nname=closed\nhost=127.0.0.1\nport=%2\nprotocol=sru\n")
            .arg(ztest.port())
            .arg(closedPort)
            .toUtf8());
    lib.db->exec(
        R"(insert into "书籍资料" ("书籍编号","书籍名称","标准ISBN","书籍价格","中图分类") values (?,?,?,?,?))",
        {"B1", "三体", "9787536692930", "23.00", "I247.5"});
    {
        QString error;
        auto remote = Database::openSqlite(lib.path("allmarc.db"), true, &error);
        QVERIFY2(remote, qPrintable(error));
        remote->exec(R"(create table "bookinfo" ("IsbnNo" text, "Title" text, "Author" text, "Publisher" text,
            "Price" text, "ClassCode" text))");
        remote->exec(R"(create table "NotFind" ("ISBN" text, "GetTime" text))");
        remote->exec(R"(insert into "bookinfo" values ('9787111075752','计算机网络','谢希仁','机械工业出版社',
            'CNY33.00','TP393'))");
    }

    test::Run run = test::runAdmin(lib.dir.path(), {"lookup", "9787536692930", "9787111075752"});
    QCOMPARE(run.code, 0);
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    QVERIFY(lines.contains("local\t9787536692930\t三体\t\t\t23.00\tI247.5"));
    QVERIFY(lines.contains("local\t9787111075752\t未找到"));
    QVERIFY(lines.contains("allmarc\t9787111075752\t计算机网络\t谢希仁\t机械工业出版社\t33.00\tTP393"));
    QVERIFY(lines.contains("precatalogue\t9787536692930\t未找到"));
    QVERIFY(lines.contains("ztest\t9787111075752\tHow to program a computer\tJack Collins\t\t0\t123-xyz"));
    QVERIFY(lines.contains("closed\t9787111075752\t未找到"));
    // Nothing of libyaz's own reaches the terminal.
    QVERIFY2(
        !run.err.contains(QLatin1String("[log]")) && !run.err.contains(QLatin1String("error")), qPrintable(run.err));
    // Checking a configuration writes nothing.
    {
        QString error;
        auto remote = Database::openSqlite(lib.path("allmarc.db"), false, &error);
        QVERIFY(!remote->exec(R"(select * from "NotFind")").next());
    }

    // One source; an ISBN nobody has; a source the library does not have.
    run = test::runAdmin(lib.dir.path(), {"lookup", "--source", "allmarc", "9787536692930"});
    QCOMPARE(run.code, 1);
    QCOMPARE(run.out, QStringLiteral("allmarc\t9787536692930\t未找到\n"));
    run = test::runAdmin(lib.dir.path(), {"lookup", "--source", "nowhere", "9787536692930"});
    QCOMPARE(run.code, 2);
    QVERIFY(run.err.contains("没有这个查询来源：nowhere"));
    QCOMPARE(test::runAdmin(lib.dir.path(), {"lookup"}).code, 2);
}

QTEST_GUILESS_MAIN(TestLookupAdmin)
#include "tst_lookup_admin.moc"
