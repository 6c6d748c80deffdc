#include "password.h"
#include "states.h"
#include "test_database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace tushu;

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run admin(const QString &home, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("TUSHU_PASSWORD");
    p.setProcessEnvironment(env);
    p.start(TUSHU_ADMIN, QStringList{"--home", home} + args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// On PostgreSQL the library's configuration is written first, pointing at the test database.
bool prepare(const QTemporaryDir &dir)
{
    if (!test::onPostgres())
        return true;
    auto db = test::emptyDatabase(dir);
    if (!db)
        return false;
    const PgParams p = test::testDatabaseParams();
    QDir().mkpath(dir.filePath("lib/set_ini"));
    QFile f(dir.filePath("lib/set_ini/init_ini.ini"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QString("[setnet]\nnet=1\nsn=%1:%2\nsa=%3\npw=%4\ndn=%5\n")
                .arg(p.host).arg(p.port).arg(p.user, p.password, p.database).toUtf8());
    return true;
}

} // namespace

class TestAdmin : public QObject {
    Q_OBJECT

private slots:
    void initCheckAndBackup();
    void backupFailureLeavesNoFile();
    void checkNamesAnAccessFile();
    void noCommandIsAnError();
    void deskCommands();
};

void TestAdmin::initCheckAndBackup()
{
    QTemporaryDir dir;
    if (!prepare(dir))
        return;
    const QString home = dir.filePath("lib");
    Run r = admin(home, {"init", "--operator", "管理员"}, "s3cret!\n");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    for (const char *folder : {"excel", "database", "photo", "skin", "bookpic/x", "report", "backup", "set_ini"})
        QVERIFY2(QDir(home + "/" + folder).exists(), folder);
    QVERIFY(QFile::exists(home + "/set_ini/init_ini.ini"));

    r = admin(home, {"check"});
    QVERIFY2(r.code == 0, qPrintable(r.err + r.out));
    QVERIFY2(r.out.contains("操作员数：1"), qPrintable(r.out));
    QVERIFY2(!r.out.contains("缺少"), qPrintable(r.out));

    // The operator's password is kept as a hash only.
    QString error;
    std::unique_ptr<Database> db = test::onPostgres()
        ? Database::openPostgres(test::testDatabaseParams(), &error)
        : Database::openSqlite(home + "/excel/excel.cab", false, &error);
    QVERIFY2(db, qPrintable(error));
    const QString stored = db->scalar(R"(select "密码" from "管理员" where "用户名"='管理员')").toString();
    QVERIFY(stored != "s3cret!");
    QVERIFY(verifyPassword(stored, "s3cret!"));
    QCOMPARE(db->scalar(R"(select count(*) from "管理员" where "系统设置"=? and "报表打印"=?)", {true, true}).toInt(), 1);

    // A second init keeps the database and refuses a name that exists.
    r = admin(home, {"init", "--operator", "管理员"}, "other\n");
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("用户名已经存在！"));

    const QString target = dir.filePath("copy.bak");
    r = admin(home, {"backup", target});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(QFileInfo(target).size() > 0);
    QVERIFY(!QFile::exists(target + ".part"));
    if (!test::onPostgres()) {
        auto copy = Database::openSqlite(target, false, &error);
        QVERIFY2(copy, qPrintable(error));
        QCOMPARE(copy->scalar(R"(select count(*) from "管理员")").toInt(), 1);
    }
    r = admin(home, {"backup"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(QDir(home + "/backup").entryList(QDir::Files).size(), 1);
}

void TestAdmin::backupFailureLeavesNoFile()
{
    QTemporaryDir dir;
    if (!prepare(dir))
        return;
    const QString home = dir.filePath("lib");
    QCOMPARE(admin(home, {"init"}).code, 0);
    // A folder stands where the backup would go.
    const QString target = dir.filePath("taken");
    QVERIFY(QDir().mkpath(target + "/inside"));
    Run r = admin(home, {"backup", target});
    QVERIFY(r.code != 0);
    QVERIFY(r.err.contains("数据库备份失败"));
    QVERIFY(QFileInfo(target).isDir());
    QVERIFY(!QFile::exists(target + ".part"));
}

void TestAdmin::checkNamesAnAccessFile()
{
    if (test::onPostgres())
        QSKIP("an embedded database file only");
    QTemporaryDir dir;
    const QString home = dir.filePath("lib");
    QCOMPARE(admin(home, {"init"}).code, 0);
    QFile f(home + "/excel/excel.cab");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2048, '\x01'));
    f.close();
    Run r = admin(home, {"check"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("数据库连接错误！"));
    QVERIFY2(r.err.contains("Access"), qPrintable(r.err));
}

void TestAdmin::noCommandIsAnError()
{
    QTemporaryDir dir;
    QCOMPARE(admin(dir.path(), {}).code, 2);
    QCOMPARE(admin(dir.path(), {"frobnicate"}).code, 2);
    // check without a configuration file says so and fails.
    Run r = admin(dir.path(), {"check"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("INI文件连接错误！"));
}

void TestAdmin::deskCommands()
{
    QTemporaryDir dir;
    if (!prepare(dir))
        return;
    const QString home = dir.filePath("lib");
    QCOMPARE(admin(home, {"init", "--operator", "管理员"}, "pw\n").code, 0);
    {
        QString error;
        std::unique_ptr<Database> db = test::onPostgres() ? Database::openPostgres(test::testDatabaseParams(), &error)
                                                          : Database::openSqlite(home + "/excel/excel.cab", false, &error);
        QVERIFY2(db, qPrintable(error));
        db->exec(
            R"(insert into "读者资料" ("读者编号","读者姓名","读者类型","读者状态","无限制") values ('R1','张三','普通读者',?,?))",
            {state::kReaderNormal, state::kYes});
        db->exec(
            R"(insert into "书籍资料" ("书籍编号","书籍名称","在馆状态","藏书总量","馆内剩余") values ('B1','红楼梦',?,1,1))",
            {state::kOnShelf});
    }
    Run r = admin(home, {"lend", "管理员", "R1", "B1"}, "wrong\n");
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("密码输入错误！"));
    r = admin(home, {"lend", "管理员", "R1", "B1"}, "pw\n");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains("书籍借阅成功！"));
    r = admin(home, {"lend", "管理员", "R1", "B1"}, "pw\n");
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("此书不在馆内！"), qPrintable(r.err));
    r = admin(home, {"renew", "管理员", "R1", "B1"}, "pw\n");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = admin(home, {"return", "管理员", "R1", "B1"}, "pw\n");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains("书籍归还成功！"));
    r = admin(home, {"return", "管理员", "R1", "B1"}, "pw\n");
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("此书还没有借出！"));
}

QTEST_GUILESS_MAIN(TestAdmin)
#include "tst_admin.moc"
