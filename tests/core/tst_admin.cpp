/*
 * Drives the tushu-admin command line through test::runAdmin and checks its exit codes, its
 * standard output and error text, and the files and rows it leaves behind. Most cases run init on
 * a fresh library folder under a QTemporaryDir, seed rows straight into the database through
 * test::openLibraryDatabase, and then call the desk, stats, backup or import commands against
 * them. Operator passwords reach the tool as standard-input lines such as "pw\n". In these tests
 * exit code 0 means success, 1 a refused or failed operation and 2 a usage error. Cases that need
 * a database branch on test::onPostgres between a server and the embedded file excel/excel.cab.
 */
#include "admin_library.h"
#include "admin_process.h"
#include "password.h"
#include "states.h"
#include "test_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace tushu;

namespace {

using test::Run;

// Forwards to test::runAdmin with the library folder, the arguments and the bytes to feed on
// standard input; callers read code, out and err of the returned Run.
Run admin(const QString &home, const QStringList &args, const QByteArray &input = {})
{
    return test::runAdmin(home, args, input);
}

// The reader R1 and the book B1 for the desk commands.
void addReaderAndBook(Database &db)
{
    // Both rows are written with a count of 1 and 1 left, so after one lend of B1 a second lend
    // must fail as not on the shelf.
    db.exec(
        R"(insert into "读者资料" ("读者编号","读者姓名","读者类型","读者状态","无限制") values ('R1','张三','普通读者',?,?))",
        {state::kReaderNormal, state::kYes});
    db.exec(
        R"(insert into "书籍资料" ("书籍编号","书籍名称","在馆状态","藏书总量","馆内剩余") values ('B1','红楼梦',?,1,1))",
        {state::kOnShelf});
}

} // namespace

// Qt Test runs these private slots in declaration order, and each slot ending in _data supplies
// the rows for the slot of the same name without that suffix.
class TestAdmin : public QObject {
    Q_OBJECT

private slots:
    void initCheckAndBackup();
    void backupFailureLeavesNoFile();
    void checkNamesAnAccessFile();
    void noCommandIsAnError();
    void deskCommands();
    void itemDeskCommands();
    void statsCommands();
    void importClasses();
    void everyCommandNeedsTheConfiguration_data();
    void everyCommandNeedsTheConfiguration();
    void unknownNetValueIsExplained();
    void onlyInitMakesADatabase_data();
    void onlyInitMakesADatabase();
    void filesAreTheOwnersAlone();
    void databaseFailuresInTheSystemsWords();
};

void TestAdmin::initCheckAndBackup()
{
    QTemporaryDir dir;
    // When test::libraryOnTestServer reports false, the case returns at once and checks nothing.
    if (!test::libraryOnTestServer(dir))
        return;
    const QString home = dir.filePath("lib");
    // The password line on standard input becomes the password of the new operator.
    Run r = admin(home, {"init", "--operator", "管理员"}, "s3cret!\n");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // init must create every one of these folders under the library home, including the nested
    // bookpic/x.
    for (const char *folder : {"excel", "database", "photo", "skin", "bookpic/x", "report", "backup", "set_ini"})
        QVERIFY2(QDir(home + "/" + folder).exists(), folder);
    QVERIFY(QFile::exists(home + "/set_ini/init_ini.ini"));

    r = admin(home, {"check"});
    QVERIFY2(r.code == 0, qPrintable(r.err + r.out));
    QVERIFY2(r.out.contains("操作员数：1"), qPrintable(r.out));
    QVERIFY2(!r.out.contains("缺少"), qPrintable(r.out));

    // The operator's password is kept as a hash only.
    QString error;
    // Opens the database directly, not through the tool, so the test can read the stored password
    // column itself.
    std::unique_ptr<Database> db = test::onPostgres() ? Database::openPostgres(test::testDatabaseParams(), &error)
                                                      : Database::openSqlite(home + "/excel/excel.cab", false, &error);
    QVERIFY2(db, qPrintable(error));
    const QString stored = db->scalar(R"(select "密码" from "管理员" where "用户名"='管理员')").toString();
    QVERIFY(stored != "s3cret!");
    QVERIFY(verifyPassword(stored, "s3cret!"));
    // The operator made by init must hold both rights; exactly one row may match.
    QCOMPARE(
        db->scalar(R"(select count(*) from "管理员" where "系统设置"=? and "报表打印"=?)", {true, true}).toInt(), 1);

    // A second init keeps the database and refuses a name that exists.
    r = admin(home, {"init", "--operator", "管理员"}, "other\n");
    // A second init exits 1 on the existing name and leaves the first operator, so the later
    // backup copy still counts one row.
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("用户名已经存在！"));

    const QString target = dir.filePath("copy.bak");
    r = admin(home, {"backup", target});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(QFileInfo(target).size() > 0);
    // A successful backup must leave no target.part file beside the target.
    QVERIFY(!QFile::exists(target + ".part"));
    // Only the SQLite backup is a database file the test can open and count rows in.
    if (!test::onPostgres()) {
        auto copy = Database::openSqlite(target, false, &error);
        QVERIFY2(copy, qPrintable(error));
        QCOMPARE(copy->scalar(R"(select count(*) from "管理员")").toInt(), 1);
    }
    r = admin(home, {"backup"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Without a target the backup goes into home/backup, and exactly one file may appear there.
    QCOMPARE(QDir(home + "/backup").entryList(QDir::Files).size(), 1);
}

void TestAdmin::backupFailureLeavesNoFile()
{
    QTemporaryDir dir;
    if (!test::libraryOnTestServer(dir))
        return;
    const QString home = dir.filePath("lib");
    QCOMPARE(admin(home, {"init"}).code, 0);
    // A folder stands where the backup would go.
    const QString target = dir.filePath("taken");
    // The child folder makes the target a non-empty directory rather than an empty one.
    QVERIFY(QDir().mkpath(target + "/inside"));
    Run r = admin(home, {"backup", target});
    QVERIFY(r.code != 0);
    QVERIFY(r.err.contains("数据库备份失败"));
    // The failed backup must leave the folder in place and no .part file behind.
    QVERIFY(QFileInfo(target).isDir());
    QVERIFY(!QFile::exists(target + ".part"));
}

void TestAdmin::checkNamesAnAccessFile()
{
    // The case overwrites the embedded database file, so it has no meaning on the server.
    if (test::onPostgres())
        QSKIP("an embedded database file only");
    QTemporaryDir dir;
    const QString home = dir.filePath("lib");
    QCOMPARE(admin(home, {"init"}).code, 0);
    QFile f(home + "/excel/excel.cab");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Twenty header bytes with embedded nulls, then 2048 filler bytes, replace the database file;
    // check must fail with the connection error and name Access.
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
    Run r = admin(dir.path(), {});
    // No command at all is a usage error: exit 2, usage on standard error and nothing on standard
    // output.
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY(r.err.startsWith("用法: tushu-admin"));
    r = admin(dir.path(), {"frobnicate"});
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.startsWith("用法: tushu-admin"));
    // Asked for, the usage goes to standard output and is no failure.
    for (const char *help : {"--help", "-h"}) {
        r = admin(dir.path(), {help});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.startsWith("用法: tushu-admin"));
        QVERIFY(r.out.contains("import-marc"));
        QVERIFY(r.err.isEmpty());
    }
    r = admin(dir.path(), {"--version"});
    QCOMPARE(r.code, 0);
    // The version line is the tool name, a space, TUSHU_VERSION and a newline, nothing more.
    QCOMPARE(r.out, QString("tushu-admin %1\n").arg(TUSHU_VERSION));
    // check without a configuration file says so and fails.
    r = admin(dir.path(), {"check"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("INI文件连接错误！"));
}

void TestAdmin::itemDeskCommands()
{
    QTemporaryDir dir;
    if (!test::libraryOnTestServer(dir))
        return;
    const QString home = dir.filePath("lib");
    QCOMPARE(admin(home, {"init", "--operator", "管理员"}, "pw\n").code, 0);
    {
        QString error;
        const std::unique_ptr<Database> db = test::openLibraryDatabase(home, &error);
        QVERIFY2(db, qPrintable(error));
        addReaderAndBook(*db);
        // The item Y1 is seeded with one copy, one left, so a single lend empties it.
        db->exec(
            R"(insert into "音像制品" ("编号","名称","在馆状态","总数量","剩余数量") values ('Y1','纪录片',?,1,1))",
            {state::kOnShelf});
    }
    // The same number given twice, once in lower case, still succeeds and lists Y1 exactly once in
    // the output.
    Run r = admin(home, {"lend", "--items", "管理员", "R1", "y1", "Y1"}, "pw\n");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains("借阅成功！"));
    QCOMPARE(r.out.count("Y1\t纪录片"), 1);
    // Y1 was lent by the call above, so this lend exits 1.
    r = admin(home, {"lend", "--items", "管理员", "R1", "Y1"}, "pw\n");
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("【Y1】不在馆内！"), qPrintable(r.err));
    // An unknown item number is reported by its own message.
    r = admin(home, {"lend", "--items", "管理员", "R1", "Y9"}, "pw\n");
    QVERIFY2(r.err.contains("没有找到该编号！"), qPrintable(r.err));
    // The book desk is not the item desk.
    r = admin(home, {"return", "管理员", "R1", "Y1"}, "pw\n");
    QCOMPARE(r.code, 1);
    r = admin(home, {"return", "--items", "管理员", "R1", "Y1"}, "pw\n");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Lend and return within the same run report one day lent.
    QVERIFY(r.out.contains("借出天数 1"));
    QVERIFY(r.out.contains("归还成功！"));
    r = admin(home, {"return", "--items", "管理员", "R1", "Y1"}, "pw\n");
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("【Y1】还没有借出！"), qPrintable(r.err));
    // Renew has no item desk, so --items with renew is a usage error.
    QCOMPARE(admin(home, {"renew", "--items", "管理员", "R1", "Y1"}, "pw\n").code, 2);
}

void TestAdmin::deskCommands()
{
    QTemporaryDir dir;
    if (!test::libraryOnTestServer(dir))
        return;
    const QString home = dir.filePath("lib");
    QCOMPARE(admin(home, {"init", "--operator", "管理员"}, "pw\n").code, 0);
    {
        QString error;
        const std::unique_ptr<Database> db = test::openLibraryDatabase(home, &error);
        QVERIFY2(db, qPrintable(error));
        addReaderAndBook(*db);
    }
    // A wrong password line refuses the lend with exit 1 before any loan is made.
    Run r = admin(home, {"lend", "管理员", "R1", "B1"}, "wrong\n");
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("密码输入错误！"));
    r = admin(home, {"lend", "管理员", "R1", "B1"}, "pw\n");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains("书籍借阅成功！"));
    // B1 has one copy, now lent, so the second lend is refused.
    r = admin(home, {"lend", "管理员", "R1", "B1"}, "pw\n");
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("此书不在馆内！"), qPrintable(r.err));
    r = admin(home, {"renew", "管理员", "R1", "B1"}, "pw\n");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = admin(home, {"return", "管理员", "R1", "B1"}, "pw\n");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains("书籍归还成功！"));
    // After the return the same return is refused, as nothing is out any more.
    r = admin(home, {"return", "管理员", "R1", "B1"}, "pw\n");
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("此书还没有借出！"));

    // The periodical desks, and the overdue lists.
    {
        QString error;
        const std::unique_ptr<Database> db = test::openLibraryDatabase(home, &error);
        QVERIFY2(db, qPrintable(error));
        db->exec(
            R"(insert into "期刊资料" ("期刊编号","期刊名称","在馆状态","馆藏总量","馆内剩余") values ('Q1','读者',?,1,1))",
            {state::kOnShelf});
        // A loan of B1 by R1 whose due date lies long past, written straight into the table, is
        // the one row the overdue list must show.
        db->exec(R"(insert into "书籍借阅清单" ("读者索引","书籍索引","借阅日期","应还日期","操作员")
                    select 'R1',"ID",'2000-01-01','2000-01-31','管理员' from "书籍资料" where "书籍编号"='B1')");
    }
    // Without --periodicals the book desk looks Q1 up among books and does not find it.
    r = admin(home, {"lend", "管理员", "R1", "Q1"}, "pw\n");
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("没有找到该书籍编号！"), qPrintable(r.err));
    r = admin(home, {"lend", "--periodicals", "管理员", "R1", "Q1"}, "pw\n");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains("期刊借阅成功！"));
    r = admin(home, {"renew", "--periodicals", "管理员", "R1", "Q1"}, "pw\n");
    QVERIFY2(r.code == 0 && r.out.contains("期刊续借成功！"), qPrintable(r.err));
    r = admin(home, {"return", "--periodicals", "管理员", "R1", "Q1"}, "pw\n");
    QVERIFY2(r.code == 0 && r.out.contains("期刊归还成功！"), qPrintable(r.err));
    r = admin(home, {"overdue"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // The overdue output is a header line plus the one seeded loan; the returned B1 loans do not
    // appear.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).startsWith("读者编号\t读者姓名\t读者类型\t书籍编号\t书籍名称\t卷册号"));
    QVERIFY2(lines.at(1).startsWith("R1\t张三\t普通读者\tB1\t红楼梦\t"), qPrintable(lines.at(1)));
    r = admin(home, {"overdue", "--periodicals"});
    QCOMPARE(r.code, 0);
    // Q1 was returned above, so the periodical overdue list holds only its header.
    QCOMPARE(r.out.split('\n', Qt::SkipEmptyParts).size(), 1);
}

void TestAdmin::statsCommands()
{
    QTemporaryDir dir;
    if (!test::libraryOnTestServer(dir))
        return;
    const QString home = dir.filePath("lib");
    QCOMPARE(admin(home, {"init"}).code, 0);
    {
        QString error;
        const std::unique_ptr<Database> db = test::openLibraryDatabase(home, &error);
        QVERIFY2(db, qPrintable(error));
        addReaderAndBook(*db);
        // Every book gets a lend count of 4, so the ranking row must begin with 4 and a tab.
        db->exec(R"(update "书籍资料" set "借出次数"=4)");
        // One return record with rent 0.5 and fine 3.5 feeds the money and today reports.
        db->exec(R"(insert into "书籍归还清单" ("读者索引","书籍索引","借阅日期","归还日期","租金金额","罚款金额")
            values ('R1',1,'2026-03-01','2026-03-20',0.5,3.5))");
    }
    Run r = admin(home, {"stats", "ranking", "books", "--top", "3"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QString("借出次数\t书籍名称\t标准ISBN\t作者信息\t中图分类\t分类名称\t出版社名"));
    // With --top 3 but one book in the table, the output is the header plus a single row.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.value(1).startsWith("4\t"), qPrintable(r.out));
    r = admin(home, {"stats", "money", "--from", "2026-03-01", "--to", "2026-03-31"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The fine prints with two places as 3.50, and the total is 0.5 + 3.5 = 4.00.
    QVERIFY2(r.out.contains("书籍超期罚款\t3.50\n") && r.out.contains("合计金额\t4.00\n"), qPrintable(r.out));
    r = admin(home, {"stats", "today", "--date", "2026-03-20"});
    QVERIFY2(r.out.contains("今日归还书籍\t1\n"), qPrintable(r.out));
    // Bad counts and half a range are refused.
    QCOMPARE(admin(home, {"stats", "ranking", "books", "--top", "0"}).code, 2);
    QCOMPARE(admin(home, {"stats", "ranking", "books", "--from", "2026-03-01"}).code, 2);
}

namespace {

// The commands that open the business database, with arguments that pass their own checks.
QList<QStringList> databaseCommands(const QString &scratch)
{
    // Nine commands; the scratch paths copy.bak, in.iso and out.iso are the files the callers look
    // for afterwards.
    return {{"check"}, {"backup", scratch + "/copy.bak"}, {"upgrade"},
        {"import-marc", scratch + "/in.iso", "--operator", "管理员"},
        {"export-marc", scratch + "/out.iso", "--operator", "管理员"}, {"lend", "管理员", "R1", "B1"},
        {"return", "管理员", "R1", "B1"}, {"renew", "管理员", "R1", "B1"}, {"reader-password", "R1"}};
}

int tablesOf(Database &db)
{
    // SQLite counts its tables in sqlite_master; the server counts those of the current schema in
    // information_schema.
    return db.isSqlite()
        ? db.scalar("select count(*) from sqlite_master where type='table'").toInt()
        : db.scalar("select count(*) from information_schema.tables where table_schema=current_schema()").toInt();
}

} // namespace

void TestAdmin::everyCommandNeedsTheConfiguration_data()
{
    QTest::addColumn<bool>("unreadable"); // a folder where the file should be, against no file
    QTest::newRow("missing") << false;
    QTest::newRow("unreadable") << true;
}

void TestAdmin::everyCommandNeedsTheConfiguration()
{
    QFETCH(bool, unreadable);
    QTemporaryDir dir;
    const QString home = dir.filePath("lib");
    // An embedded database is left over from an earlier setup of the folder.
    QCOMPARE(admin(home, {"init", "--operator", "管理员"}, "pw\n").code, 0);
    // With the file removed, the missing row has no configuration; the unreadable row puts a
    // folder in its place.
    QVERIFY(QFile::remove(home + "/set_ini/init_ini.ini"));
    if (unreadable)
        QVERIFY(QDir().mkpath(home + "/set_ini/init_ini.ini"));
    // An empty in.iso exists so that import-marc's own argument check passes.
    QFile marc(dir.filePath("in.iso"));
    QVERIFY(marc.open(QIODevice::WriteOnly));
    marc.close();
    for (const QStringList &command : databaseCommands(dir.path())) {
        const Run r = admin(home, command, "pw\n");
        QVERIFY2(r.code == 1, qPrintable(command.first()));
        // The INI error must be the first thing on standard error for every command.
        QVERIFY2(r.err.startsWith("INI文件连接错误！"), qPrintable(command.first() + ": " + r.err));
    }
    // No command may have written its backup or export file before failing.
    QVERIFY(!QFile::exists(dir.filePath("copy.bak")));
    QVERIFY(!QFile::exists(dir.filePath("out.iso")));
}

void TestAdmin::importClasses()
{
    QTemporaryDir dir;
    if (!test::libraryOnTestServer(dir))
        return;
    const QString home = dir.filePath("lib");
    QCOMPARE(admin(home, {"init", "--operator", "管理员"}, "pw\n").code, 0);
    const QString csv = dir.filePath("classes.csv");
    auto write = [&](const QString &text) {
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    };
    // import-classes without a file is a usage error.
    QCOMPARE(admin(home, {"import-classes", "--operator", "管理员"}, "pw\n").code, 2);
    write("分类号,分类名称\nI24,小说\nI24,重复\n");
    Run r = admin(home, {"import-classes", csv, "--operator", "管理员"}, "pw\n");
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("第3行：分类号“I24”与第2行重复！"), qPrintable(r.err));
    write("分类号,分类名称\nI24,小说\nI2,中国文学\n");
    r = admin(home, {"import-classes", csv, "--operator", "管理员"}, "pw\n");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Both codes are new, so the summary reads 2 classes, 2 added and 0 renamed.
    QVERIFY2(r.out.contains("分类表导入成功！共2个分类，新增2个，修改名称0个。"), qPrintable(r.out));
    QString error;
    auto db = test::openLibraryDatabase(home, &error);
    QVERIFY2(db, qPrintable(error));
    QCOMPARE(db->scalar(R"(select count(*) from "ztfl")").toInt(), 2);
    // I24's parent ID must be the row of I2, though the file names no parent.
    QCOMPARE(db->scalar(R"(select "父号" from "图书类型" where "分类号"='I24')").toLongLong(),
        db->scalar(R"(select "ID" from "图书类型" where "分类号"='I2')").toLongLong());
    // The tree file the screens read follows the table.
    QFile tree(home + "/excel/tree.txt");
    QVERIFY(tree.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(tree.readAll()).contains("I-文学\r\n\tI2-中国文学\r\n\t\tI24-小说\r\n"));
}

void TestAdmin::unknownNetValueIsExplained()
{
    QTemporaryDir dir;
    const QString home = dir.filePath("lib");
    QDir().mkpath(home + "/set_ini");
    QFile f(home + "/set_ini/init_ini.ini");
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 7 is neither of the accepted net values.
    f.write("[setnet]\nnet=7\n");
    f.close();
    for (const QStringList &command : databaseCommands(dir.path())) {
        const Run r = admin(home, command, "pw\n");
        QVERIFY2(r.code == 1, qPrintable(command.first()));
        // For each command the message must quote the bad net=7 and both accepted values net=0 and
        // net=1.
        QVERIFY2(r.err.contains("net=7") && r.err.contains("net=0") && r.err.contains("net=1"),
            qPrintable(command.first() + ": " + r.err));
    }
}

void TestAdmin::onlyInitMakesADatabase_data()
{
    QTest::addColumn<bool>("emptyFile"); // SQLite: an empty file against none at all
    QTest::newRow("missing") << false;
    QTest::newRow("empty") << true;
}

void TestAdmin::onlyInitMakesADatabase()
{
    QFETCH(bool, emptyFile);
    QTemporaryDir dir;
    if (!test::libraryOnTestServer(dir))
        return;
    const QString home = dir.filePath("lib");
    const QString file = home + "/excel/excel.cab";
    // On SQLite the test writes a net=0 configuration by hand, so only the database is missing;
    // both rows take the server path alike.
    if (!test::onPostgres()) {
        QDir().mkpath(home + "/excel");
        QDir().mkpath(home + "/set_ini");
        QFile ini(home + "/set_ini/init_ini.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[setnet]\nnet=0\n");
        ini.close();
        if (emptyFile) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    // The server and the embedded file have different messages for a missing or empty database.
    const QString expected = test::onPostgres() ? "数据库不存在或为空！" : "数据库文件不存在或为空！";
    for (const QStringList &command : databaseCommands(dir.path())) {
        const Run r = admin(home, command, "pw\n");
        QVERIFY2(r.code == 1, qPrintable(command.first()));
        QVERIFY2(r.err.startsWith(expected), qPrintable(command.first() + ": " + r.err));
        if (test::onPostgres()) {
            QString error;
            auto db = Database::openPostgres(test::testDatabaseParams(), &error);
            QVERIFY2(db, qPrintable(error));
            // No command may create tables on the server.
            QCOMPARE(tablesOf(*db), 0);
        } else {
            // No command may create, fill or journal the SQLite file; an empty one stays empty and
            // a missing one stays missing.
            QCOMPARE(QFileInfo::exists(file), emptyFile);
            QCOMPARE(QFileInfo(file).size(), 0);
            QVERIFY(!QFileInfo::exists(file + "-wal"));
        }
    }
    // init makes it, and then the commands find it.
    QCOMPARE(admin(home, {"init"}).code, 0);
    const Run r = admin(home, {"check"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
}

void TestAdmin::filesAreTheOwnersAlone()
{
    QTemporaryDir dir;
    if (!test::libraryOnTestServer(dir))
        return;
    const QString home = dir.filePath("lib");
    const QString ini = home + "/set_ini/init_ini.ini";
    const QString file = home + "/excel/excel.cab";
    const auto ownerOnly = [](const QString &path) {
        // The mask keeps the owner, group and other bits and drops Qt's User bits; owner rw with
        // group and other read gives 0x6644 & 0x7077 = 0x6044, not 0x6000, so it fails.
        return int(QFile::permissions(path) & 0x7077) == int(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    };
    // On the server the test wrote the configuration; init writes it otherwise.
    if (test::onPostgres())
        QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(admin(home, {"init"}).code, 0);
    QVERIFY(ownerOnly(ini));
    // Only the embedded database is a file of the library folder whose mode can be checked.
    if (!test::onPostgres())
        QVERIFY(ownerOnly(file));
    Run r = admin(home, {"check"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(!r.err.contains("警告"), qPrintable(r.err));
    r = admin(home, {"backup", dir.filePath("copy.bak")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Both a named backup and one into home/backup must be readable and writable by the owner
    // alone.
    QVERIFY(ownerOnly(dir.filePath("copy.bak")));
    r = admin(home, {"backup"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList backups = QDir(home + "/backup").entryList(QDir::Files);
    QCOMPARE(backups.size(), 1);
    QVERIFY(ownerOnly(home + "/backup/" + backups.first()));

    // Files others can read are named by check, which still succeeds.
    const QFileDevice::Permissions open
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(ini, open));
    if (!test::onPostgres())
        QVERIFY(QFile::setPermissions(file, open));
    r = admin(home, {"check"});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.contains("警告：" + ini), qPrintable(r.err));
    // check exits 0 but warns with each path others can read; the database file is named only on
    // SQLite.
    QCOMPARE(r.err.contains("警告：" + file), !test::onPostgres());
}

void TestAdmin::databaseFailuresInTheSystemsWords()
{
    QTemporaryDir dir;
    if (!test::libraryOnTestServer(dir))
        return;
    const QString home = dir.filePath("lib");
    QCOMPARE(admin(home, {"init", "--operator", "管理员"}, "pw\n").code, 0);
    {
        QString error;
        const std::unique_ptr<Database> db = test::openLibraryDatabase(home, &error);
        QVERIFY2(db, qPrintable(error));
        addReaderAndBook(*db);
        // Dropping the loan table makes the next lend hit a missing table.
        db->exec(R"(drop table "书籍借阅清单")");
    }
    // A table an older program did not have: the librarian is told to upgrade, the log keeps the engine's words.
    const Run r = admin(home, {"lend", "管理员", "R1", "B1"}, "pw\n");
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("升级"), qPrintable(r.err));
    // None of the engines' own phrases may reach the librarian's error text.
    for (const char *raw : {"no such table", "does not exist", "relation", "ERROR"})
        QVERIFY2(!r.err.contains(raw), qPrintable(r.err));
    QFile log(home + "/log/database.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    QVERIFY2(logged.contains("书籍借阅清单"), qPrintable(logged));
    // The log under home/log keeps the table name and the message of whichever engine is in use.
    QVERIFY2(logged.contains(test::onPostgres() ? "does not exist" : "no such table"), qPrintable(logged));
    // upgrade restores the dropped table, after which the same lend succeeds.
    QVERIFY(admin(home, {"upgrade"}).code == 0);
    QVERIFY(admin(home, {"lend", "管理员", "R1", "B1"}, "pw\n").code == 0);
}

// Runs the cases without creating a GUI application.
QTEST_GUILESS_MAIN(TestAdmin)
#include "tst_admin.moc"
