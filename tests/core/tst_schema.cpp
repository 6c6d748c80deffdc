/*
 * Tests the library schema: building a new database, the default rows it ships, the uniqueness of
 * record numbers, and upgradeSchema bringing older or hand-built databases up to kSchemaVersion.
 * Each test opens a fresh database in its own QTemporaryDir through TUSHU_OPEN_DB, using
 * libraryDatabase for a complete new library or emptyDatabase for one the test fills with
 * old-style tables itself. Refusals are caught as DbError and checked with isUniqueViolation, or
 * read as text through test::errorOf. schemaSnapshot records every table, column and web row count
 * before and after a repeated upgrade to show that a second run changes nothing.
 */
#include "ini_file.h"
#include "money.h"
#include "schema.h"
#include "states.h"
#include "test_database.h"

#include <QSqlRecord>
#include <QTest>

using namespace tushu;

class TestSchema : public QObject {
    Q_OBJECT

private slots:
    void newLibraryHasEveryTableAndColumn();
    void newLibraryShipsDefaults();
    void recordNumbersAreUnique_data();
    void recordNumbersAreUnique();
    void recordNumbersIgnoreCase_data();
    void recordNumbersIgnoreCase();
    void countersAndMarksDefault();
    void upgradeBringsOldDatabaseUp();
    void upgradeMakesNumbersCaseless();
    void upgradeRefusesNumbersDifferingOnlyInCase();
    void defaultsAreNotInstalledTwice();
    void upgradeSeedsTheWebTablesOnce();
    void upgradeRefusesANewerDatabase();
    void upgradeMarksTheFirstAdministratorsPassword();
    void webAdministratorComesFromTheSettings();
};

void TestSchema::newLibraryHasEveryTableAndColumn()
{
    QTemporaryDir dir;
    // TUSHU_OPEN_DB declares db and opens it inside dir; db is a pointer-like handle used through
    // ->.
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // An empty list from missingSchemaItems means every table and column the schema defines is
    // present.
    QCOMPARE(missingSchemaItems(*db), QStringList());
    QCOMPARE(storedSchemaVersion(*db), kSchemaVersion);
    // A few columns the older databases lacked, spelled exactly.
    for (const auto &[table, column] : std::vector<std::pair<QString, QString>> {{"参数设置", "还书"},
             {"书籍资料", "bookimage"}, {"书籍资料", "收藏次数"}, {"书籍资料", "类型"}, {"书籍资料", "年龄"},
             {"系统信息", "读者前置字符"}, {"参数设置", "种类条件"}, {"书籍注销", "bookimage"}, {"书籍注销", "馆藏地"},
             {"期刊注销", "统一刊号"}, {"读者资料", "image"}}) {
        // The failure message names the missing table.column, so one failing pair is easy to find.
        QVERIFY2(db->hasColumn(table, column), qPrintable(table + "." + column));
    }
    // The web side's tables keep exactly their columns.
    QCOMPARE(db->columns("读者预定"),
        QStringList({"读者编号", "读者姓名", "联系电话", "书籍索引", "当前本数", "书籍名称", "中图分类", "预定日期",
            "终止日期"}));
    // 书籍资料 carries the 选中 mark (countersAndMarksDefault reads it), but the removed-books table
    // 书籍注销 must not.
    QVERIFY(!db->hasColumn("书籍注销", "选中"));
}

void TestSchema::newLibraryShipsDefaults()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // A new library holds exactly one row of system information; the single-row parameters table
    // is checked below by the final !p.next().
    QCOMPARE(db->scalar(R"(select count(*) from "系统信息")").toInt(), 1);
    QSqlQuery p = db->exec(R"(select "还书","一对一","分页记录","种类条件","书籍罚款" from "参数设置")");
    QVERIFY(p.next());
    QCOMPARE(p.value("还书").toInt(), 1);
    QCOMPARE(db->scalar(R"(select "网上续借次数" from "参数设置")").toInt(), 1);
    QCOMPARE(p.value("一对一").toInt(), 1);
    QCOMPARE(p.value("分页记录").toInt(), 100);
    QCOMPARE(p.value("种类条件").toString(), QString("[书籍名称],[标准ISBN],[作者信息],[出版社名]"));
    // Money::fromVariant reads the numeric column in fen, so 10 fen is a shipped book fine of
    // 0.10.
    QCOMPARE(Money::fromVariant(p.value("书籍罚款")).fen(), 10);
    QVERIFY(!p.next());

    // Each value-list table must ship at least one row; the name goes through quoteIdentifier
    // before being placed in the SQL, and the failure message names the empty list.
    for (const QString &list : valueListTables())
        QVERIFY2(
            db->scalar(QString("select count(*) from %1").arg(quoteIdentifier(list))).toInt() > 0, qPrintable(list));
    QVERIFY(db->scalar(R"(select count(*) from "读者类型")").toInt() >= 2);
    // Every shipped reader type has limits that apply: none is unlimited, each lends a few
    // books for some weeks.
    QCOMPARE(db->scalar(R"(select count(*) from "读者类型" where "无限制"<>'否')").toInt(), 0);
    // Counts reader types outside 1–20 books or 7–90 days. A NULL in either column makes the
    // condition unknown and the row is not counted, so this check alone does not catch missing
    // limits.
    QCOMPARE(db->scalar(R"(select count(*) from "读者类型" where "书籍借出册数" not between 1 and 20
        or "书籍借出天数" not between 7 and 90)")
                 .toInt(),
        0);
    QCOMPARE(db->scalar(R"(select "无限制" from "读者类型" where "类型名称"='教师读者')").toString(), QString("否"));
    // 22 top-level categories (父号 0) ship; defaultsAreNotInstalledTwice counts every row of 图书类型
    // as 22 too.
    QCOMPARE(db->scalar(R"(select count(*) from "图书类型" where "父号"=0)").toInt(), 22);
    QCOMPARE(db->scalar(R"(select "分类名称" from "图书类型" where "分类号"='I')").toString(), QString("文学"));

    // The marc table maps a MARC field and its 标识 to a column of 书籍资料: 200/a to the title, 010/a
    // to the ISBN, 690/a to the classification.
    QCOMPARE(db->scalar(R"(select "导入数据库字段" from "marc" where "marc字段"='200' and "标识"='a')").toString(),
        QString("书籍名称"));
    QCOMPARE(db->scalar(R"(select "导入数据库字段" from "marc" where "marc字段"='010' and "标识"='a')").toString(),
        QString("标准ISBN"));
    QCOMPARE(db->scalar(R"(select "导入数据库字段" from "marc" where "marc字段"='690' and "标识"='a')").toString(),
        QString("中图分类"));
    QVERIFY(db->scalar(R"(select count(*) from "marcqk")").toInt() > 5);
    // Every mapping names a real column of its target table.
    const QStringList bookCols = db->columns("书籍资料");
    // Every mapping must name an existing column of its table, so a misspelt target fails here
    // with its name printed.
    QSqlQuery m = db->exec(R"(select "导入数据库字段" from "marc")");
    while (m.next())
        QVERIFY2(bookCols.contains(m.value(0).toString()), qPrintable(m.value(0).toString()));
    const QStringList qkCols = db->columns("期刊资料");
    QSqlQuery mq = db->exec(R"(select "导入数据库字段" from "marcqk")");
    while (mq.next())
        QVERIFY2(qkCols.contains(mq.value(0).toString()), qPrintable(mq.value(0).toString()));
}

void TestSchema::recordNumbersAreUnique_data()
{
    QTest::addColumn<QString>("insert");
    QTest::newRow("书籍编号") << R"(insert into "书籍资料" ("书籍编号") values ('B1'))";
    QTest::newRow("期刊编号") << R"(insert into "期刊资料" ("期刊编号") values ('Q1'))";
    QTest::newRow("编号") << R"(insert into "音像制品" ("编号") values ('Y1'))";
    QTest::newRow("读者编号") << R"(insert into "读者资料" ("读者编号") values ('R1'))";
    QTest::newRow("类型名称") << R"(insert into "读者类型" ("类型名称") values ('学生'))";
    QTest::newRow("用户名") << R"(insert into "管理员" ("用户名") values ('张三'))";
}

// Each row's insert is run twice; only the second may fail, and it must fail as a unique
// violation, not as some other database error.
void TestSchema::recordNumbersAreUnique()
{
    QFETCH(QString, insert);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // The first insert stands outside the try, so an error there fails the test instead of passing
    // as the expected refusal.
    db->exec(insert);
    try {
        db->exec(insert);
        QFAIL("a second row with the same number was stored");
    } catch (const DbError &e) {
        QVERIFY2(e.isUniqueViolation(), qPrintable(e.message()));
    }
}

void TestSchema::recordNumbersIgnoreCase_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("书籍编号") << "书籍资料"
                              << "书籍编号";
    QTest::newRow("期刊编号") << "期刊资料"
                              << "期刊编号";
    QTest::newRow("编号") << "音像制品"
                          << "编号";
}

// B002 and b002 are one number: the second spelling is refused whichever comes first.
void TestSchema::recordNumbersIgnoreCase()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    const QString insert = QString(R"(insert into "%1" ("%2") values (?))").arg(table, column);
    // The pairs try both case orders, upper first for B002 and lower first for x-7c, so the
    // refusal cannot depend on which spelling arrives first.
    for (const auto &[first, second] : {std::pair<QString, QString> {"B002", "b002"}, {"x-7c", "X-7C"}}) {
        db->exec(insert, {first});
        try {
            db->exec(insert, {second});
            QFAIL(qPrintable(second + " was stored beside " + first));
        } catch (const DbError &e) {
            QVERIFY2(e.isUniqueViolation(), qPrintable(e.message()));
        }
    }
    // Other numbers are stored as typed.
    db->exec(insert, {"B003"});
    db->exec(insert, {"b004"});
    // Four rows: B002, x-7c, B003 and b004; the refused spellings left nothing behind.
    QCOMPARE(db->scalar(QString(R"(select count(*) from "%1")").arg(table)).toInt(), 4);
    QCOMPARE(db->scalar(QString(R"(select "%2" from "%1" where "%2"='b004')").arg(table, column)).toString(),
        QString("b004"));
}

void TestSchema::countersAndMarksDefault()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // The returning clause hands back the new row's ID, which the select below uses to find that
    // row.
    const qint64 id = db->insertReturningId(R"(insert into "书籍资料" ("书籍编号") values (?) returning "ID")", {"B9"});
    QVERIFY(id > 0);
    QSqlQuery q = db->exec(
        R"(select "藏书总量","馆内剩余","借出次数","收藏次数","书籍价格","选中" from "书籍资料" where "ID"=?)", {id});
    QVERIFY(q.next());
    for (const char *counter : {"藏书总量", "馆内剩余", "借出次数", "收藏次数"})
        QCOMPARE(q.value(counter).toInt(), 0);
    QCOMPARE(Money::fromVariant(q.value("书籍价格")).fen(), 0);
    QCOMPARE(q.value("选中").toBool(), false);
    db->exec(R"(insert into "读者资料" ("读者编号") values ('R9'))");
    QCOMPARE(Money::fromVariant(db->scalar(R"(select "押金金额" from "读者资料" where "读者编号"='R9')")).fen(), 0);
    // The mark is compared with a bound false, leaving the driver to turn it into the backend's
    // form of false; only R9 matches.
    QCOMPARE(db->scalar(R"(select count(*) from "读者资料" where "选中"=?)", {false}).toInt(), 1);
}

void TestSchema::upgradeBringsOldDatabaseUp()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, emptyDatabase);
    // A database from before the return-mode, cover and prefix columns.
    db->exec(R"(create table "参数设置" ("有效期" integer, "书籍罚款" numeric(12,2), "期刊罚款" numeric(12,2),
                "分页记录" integer, "显示超期" text, "一对一" integer))");
    // state::kNo is bound as the stored value of 显示超期 in the old row.
    db->exec(R"(insert into "参数设置" values (3, 0.1, 0.1, 50, ?, 0))", {state::kNo});
    db->exec(R"(create table "书籍资料" ("ID" integer primary key, "书籍编号" text, "书籍名称" text))");
    db->exec(R"(insert into "书籍资料" ("ID","书籍编号","书籍名称") values (1,'B1','旧书'))");
    db->exec(R"(create table "系统信息" ("图书馆名称" text, "编号宽度" integer, "编号值" integer))");
    db->exec(R"(insert into "系统信息" values ('老馆', 6, 7))");

    // upgradeSchema returns what it added, as table names or table.column names.
    const QStringList added = upgradeSchema(*db);
    QVERIFY(added.contains("参数设置.还书"));
    QVERIFY(added.contains("书籍资料.bookimage"));
    QVERIFY(added.contains("系统信息.前置字符"));
    QCOMPARE(missingSchemaItems(*db), QStringList());
    QCOMPARE(db->scalar(R"(select "还书" from "参数设置")").toInt(), 1);
    QCOMPARE(db->scalar(R"(select "网上续借次数" from "参数设置")").toInt(), 1);
    QCOMPARE(db->scalar(R"(select "一对一" from "参数设置")").toInt(), 0); // kept
    QCOMPARE(db->scalar(R"(select "分页记录" from "参数设置")").toInt(), 50); // kept
    // The upgrade fills the new columns of the existing row instead of inserting a second
    // parameters row.
    QCOMPARE(db->scalar(R"(select count(*) from "参数设置")").toInt(), 1);
    QCOMPARE(db->scalar(R"(select "图书馆名称" from "系统信息")").toString(), QString("老馆"));
    QCOMPARE(db->scalar(R"(select "收藏次数" from "书籍资料" where "ID"=1)").toInt(), 0);
    // Running it again changes nothing.
    QCOMPARE(upgradeSchema(*db), QStringList());
    QCOMPARE(db->scalar(R"(select count(*) from "联系我们")").toInt(), 1);
}

void TestSchema::upgradeMakesNumbersCaseless()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // A database of the first version: numbers unique only as typed, a plain caseless index.
    db->exec(R"(drop index "uxc_书籍资料_书籍编号")");
    db->exec(db->isSqlite()
            ? R"(create index "ixc_书籍资料_书籍编号" on "书籍资料" ("书籍编号" collate nocase))"
            : R"(create index "ixc_书籍资料_书籍编号" on "书籍资料" (upper("书籍编号") text_pattern_ops))");
    // Version 1 makes storedSchemaVersion report the first version, so upgradeSchema runs the
    // caseless-number step.
    db->exec(R"(update "schema_info" set "version"=1)");
    db->exec(R"(insert into "书籍资料" ("书籍编号") values ('B002'))");
    // B002 and b003 differ in more than case, so the upgrade can build the unique caseless index
    // without a conflict.
    db->exec(R"(insert into "书籍资料" ("书籍编号") values ('b003'))");
    QCOMPARE(storedSchemaVersion(*db), 1);

    upgradeSchema(*db);
    QCOMPARE(storedSchemaVersion(*db), kSchemaVersion);
    try {
        db->exec(R"(insert into "书籍资料" ("书籍编号") values ('b002'))");
        QFAIL("b002 was stored beside B002 after the upgrade");
    } catch (const DbError &e) {
        QVERIFY2(e.isUniqueViolation(), qPrintable(e.message()));
    }
    // The older index is gone; the numbers stay as they were typed.
    const QString indexes = db->isSqlite() ? R"(select count(*) from sqlite_master where type='index' and name=?)"
                                           : R"(select count(*) from pg_indexes where indexname=?)";
    // Index names are looked up in sqlite_master or pg_indexes by backend: the old index is gone
    // and the unique one exists.
    QCOMPARE(db->scalar(indexes, {"ixc_书籍资料_书籍编号"}).toInt(), 0);
    QCOMPARE(db->scalar(indexes, {"uxc_书籍资料_书籍编号"}).toInt(), 1);
    QCOMPARE(db->scalar(R"(select count(*) from "书籍资料" where "书籍编号"='b003')").toInt(), 1);
}

void TestSchema::upgradeRefusesNumbersDifferingOnlyInCase()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, emptyDatabase);
    db->exec(R"(create table "书籍资料" ("ID" integer primary key, "书籍编号" text, "书籍名称" text))");
    // Two pairs collide only in case, B002/b002 and c9/C9; B003 has no twin and must stay out of
    // the refusal.
    db->exec(
        R"(insert into "书籍资料" values (1,'B002','甲'), (2,'b002','乙'), (3,'B003','丙'), (4,'c9','丁'), (5,'C9','戊'))");
    db->exec(R"(create table "读者资料" ("读者编号" text, "读者姓名" text))");
    db->exec(R"(insert into "读者资料" values ('R1','张三'), ('r2','李四'))");

    // test::errorOf runs the upgrade and returns the message of the error it throws.
    const QString refusal = test::errorOf([&] { upgradeSchema(*db); });
    // What collides, and what to do about it.
    QVERIFY2(refusal.contains("书籍编号") && refusal.contains("B002、b002") && refusal.contains("C9、c9")
            && refusal.contains("书籍资料管理") && refusal.contains("升级程序"),
        qPrintable(refusal));
    QVERIFY(!refusal.contains("B003"));
    // Nothing changed.
    QVERIFY(!db->hasColumn("书籍资料", "bookimage"));
    QVERIFY(!db->hasTable("参数设置"));

    // Once the numbers are told apart the upgrade goes through.
    db->exec(R"(update "书籍资料" set "书籍编号"='B002-2' where "ID"=2)");
    db->exec(R"(update "书籍资料" set "书籍编号"='C9-2' where "ID"=4)");
    QVERIFY(!upgradeSchema(*db).isEmpty());
    QCOMPARE(missingSchemaItems(*db), QStringList());
    try {
        // b003 against the existing B003 shows that the index built by the upgrade ignores case.
        db->exec(R"(insert into "书籍资料" ("ID","书籍编号") values (9,'b003'))");
        QFAIL("b003 was stored beside B003 after the upgrade");
    } catch (const DbError &e) {
        QVERIFY2(e.isUniqueViolation(), qPrintable(e.message()));
    }
}

void TestSchema::defaultsAreNotInstalledTwice()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // 密级 is left with one custom value, so shipped values installed again would show as extra
    // rows.
    db->exec(R"(delete from "密级")");
    db->exec(R"(insert into "密级" values ('绝密'))");
    // On a filled library installDefaults leaves all three counts as they were, and 密级 keeps only
    // its custom row.
    installDefaults(*db);
    QCOMPARE(db->scalar(R"(select count(*) from "系统信息")").toInt(), 1);
    QCOMPARE(db->scalar(R"(select count(*) from "图书类型")").toInt(), 22);
    QCOMPARE(db->scalar(R"(select count(*) from "密级")").toInt(), 1);
}

// Every table and column of the database, with the row counts of the web side's tables.
QStringList schemaSnapshot(Database &db)
{
    QStringList out;
    // One line per schema table with its columns, then the row counts of the three web tables, so
    // a second seeding shows as a changed count.
    for (const TableDef &t : schemaTables()) {
        const QString table = QString::fromUtf8(t.name);
        QStringList columns = db.columns(table);
        // Sorting makes the snapshot ignore the order the columns were added in.
        columns.sort();
        out << table + ":" + columns.join(",");
    }
    for (const char *t : {"联系我们", "userlogin", "公告栏"})
        out << QString::fromUtf8(t) + "=" + db.scalar(QStringLiteral(R"(select count(*) from "%1")").arg(t)).toString();
    return out;
}

void TestSchema::upgradeSeedsTheWebTablesOnce()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, emptyDatabase);
    // A database of an early release: no web tables but the notice board the web side made,
    // books without the favourites count, no schema version.
    db->exec(R"(create table "书籍资料" ("ID" integer primary key, "书籍编号" text, "书籍名称" text))");
    db->exec(R"(insert into "书籍资料" ("ID","书籍编号","书籍名称") values (1,'B1','旧书'))");
    db->exec(R"(create table "公告栏" ("ID" integer primary key, "标题" text))");
    db->exec(R"(insert into "公告栏" values (1,'开馆通知'))");
    // With no schema_info table the stored version reads as 0.
    QCOMPARE(storedSchemaVersion(*db), 0);

    // The administrator passed in becomes the single seeded userlogin row, marked with 初始密码 true.
    const WebAdministrator web {"网站管理员", "换过的密码"};
    const QStringList added = upgradeSchema(*db, web);
    for (const char *item : {"联系我们", "userlogin", "我的收藏", "书籍资料.收藏次数", "公告栏.阅读次数"})
        QVERIFY2(added.contains(QString::fromUtf8(item)), item);
    QCOMPARE(missingSchemaItems(*db), QStringList());
    QCOMPARE(storedSchemaVersion(*db), kSchemaVersion);
    QCOMPARE(db->scalar(R"(select "收藏次数" from "书籍资料" where "ID"=1)").toInt(), 0);
    QCOMPARE(db->scalar(R"(select "阅读次数" from "公告栏" where "ID"=1)").toInt(), 0);
    QCOMPARE(db->scalar(R"(select "联系我们" from "联系我们")").toString(), QString("图书馆"));
    QCOMPARE(webAdministrators(*db), QList<WebAdministrator> {web});
    QCOMPARE(db->scalar(R"(select "初始密码" from "userlogin")").toBool(), true);

    // Twice in a row: nothing to add, nothing seeded again.
    const QStringList before = schemaSnapshot(*db);
    QCOMPARE(upgradeSchema(*db, web), QStringList());
    QCOMPARE(schemaSnapshot(*db), before);
    QVERIFY(before.contains("联系我们=1") && before.contains("userlogin=1"));

    // A table the library has filled keeps its rows: the seed goes only into an empty one.
    db->exec(R"(delete from "userlogin")");
    db->exec(R"(insert into "userlogin" ("username","userpass") values ('馆长','另一个'))");
    upgradeSchema(*db, WebAdministrator {"超级用户", "36036"});
    QCOMPARE(db->scalar(R"(select count(*) from "userlogin")").toInt(), 1);
    QCOMPARE(db->scalar(R"(select "username" from "userlogin")").toString(), QString("馆长"));
}

void TestSchema::upgradeMarksTheFirstAdministratorsPassword()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, emptyDatabase);
    // The administrators of a database of schema 3, their passwords in the clear.
    db->exec(R"(create table "userlogin" ("ID" integer primary key, "username" varchar(50), "userpass" varchar(50)))");
    db->exec(R"(insert into "userlogin" values (1,'超级用户','36036'),(2,'馆长','36036'))");
    // Row 1 matches the administrator by name and password and gets 初始密码; row 2 shares only the
    // password and stays unmarked.
    upgradeSchema(*db, WebAdministrator {"超级用户", "36036"});
    QCOMPARE(db->scalar(R"(select "初始密码" from "userlogin" where "ID"=1)").toBool(), true);
    QCOMPARE(db->scalar(R"(select "初始密码" from "userlogin" where "ID"=2)").toBool(), false);
    // The marked row gets no password digest from the upgrade.
    QVERIFY(db->scalar(R"(select "密码摘要" from "userlogin" where "ID"=1)").isNull());

    // One whose first password was changed keeps no mark.
    db.reset();
    QTemporaryDir other;
    TUSHU_OPEN_DB(changed, other, emptyDatabase);
    changed->exec(
        R"(create table "userlogin" ("ID" integer primary key, "username" varchar(50), "userpass" varchar(50)))");
    changed->exec(R"(insert into "userlogin" values (1,'超级用户','换过了'))");
    // The name matches but the password was changed, so the row is not marked.
    upgradeSchema(*changed, WebAdministrator {"超级用户", "36036"});
    QCOMPARE(changed->scalar(R"(select "初始密码" from "userlogin")").toBool(), false);
}

void TestSchema::upgradeRefusesANewerDatabase()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, emptyDatabase);
    db->exec(R"(create table "schema_info" ("version" integer not null default 0))");
    // A version one above kSchemaVersion stands for a database written by a newer program.
    db->exec(R"(insert into "schema_info" values (?))", {kSchemaVersion + 1});
    db->exec(R"(create table "书籍资料" ("ID" integer primary key, "书籍编号" text))");

    // The refusal text is exactly newerSchemaMessage for that version and names the number.
    const QString refusal = test::errorOf([&] { upgradeSchema(*db, WebAdministrator {"超级用户", "36036"}); });
    QCOMPARE(refusal, newerSchemaMessage(kSchemaVersion + 1));
    QVERIFY(refusal.contains(QString::number(kSchemaVersion + 1)));
    // Nothing changed.
    QVERIFY(!db->hasColumn("书籍资料", "书籍名称"));
    QVERIFY(!db->hasTable("userlogin"));
    QCOMPARE(storedSchemaVersion(*db), kSchemaVersion + 1);
}

void TestSchema::webAdministratorComesFromTheSettings()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("init_ini.ini");
    // The settings file does not exist yet, so webAdministrator falls back to 超级用户 and 36036, the
    // pair the other tests pass to upgradeSchema.
    IniFile ini(path);
    const WebAdministrator unset = webAdministrator(ini);
    QCOMPARE(unset.user, QString("超级用户"));
    QCOMPARE(unset.password, QString("36036"));
    // Once [web] user and password are set, the same call returns them instead.
    ini.setValue("web", "user", "网站管理员");
    ini.setValue("web", "password", "s3cret");
    const WebAdministrator set = webAdministrator(ini);
    QCOMPARE(set.user, QString("网站管理员"));
    QCOMPARE(set.password, QString("s3cret"));
}

// QTEST_GUILESS_MAIN runs the tests on a QCoreApplication, without a display.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
