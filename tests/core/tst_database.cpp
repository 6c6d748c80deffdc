#include "dates.h"
#include "money.h"
#include "schema.h"
#include "test_database.h"

#include <QTest>

using namespace tushu;

class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void guardRollsBackUnlessCommitted();
    void innerTransactionRollsBackAlone();
    void moneyDatesAndFlagsRoundTrip();
    void likePatternsMatchLiterally();
    void valueTypedByOperatorStaysAValue();
    void quotedNameDoublesAnEmbeddedQuote_data();
    void quotedNameDoublesAnEmbeddedQuote();
    void preparedStatementRunsManyTimes();
    void notADatabaseFileIsRefused();
};

void TestDatabase::guardRollsBackUnlessCommitted()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    try {
        Transaction tx(*db);
        db->exec(R"(insert into "读者资料" ("读者编号") values ('R1'))");
        db->exec(R"(insert into "读者资料" ("读者编号") values ('R1'))"); // refused: the number exists
        tx.commit();
        QFAIL("the duplicate was stored");
    } catch (const DbError &) {
    }
    QCOMPARE(db->transactionDepth(), 0);
    QCOMPARE(db->scalar(R"(select count(*) from "读者资料")").toInt(), 0);
    {
        Transaction tx(*db);
        db->exec(R"(insert into "读者资料" ("读者编号") values ('R2'))");
        tx.commit();
    }
    QCOMPARE(db->scalar(R"(select count(*) from "读者资料")").toInt(), 1);
}

void TestDatabase::innerTransactionRollsBackAlone()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    Transaction outer(*db);
    db->exec(R"(insert into "读者资料" ("读者编号") values ('A'))");
    try {
        Transaction inner(*db);
        db->exec(R"(insert into "读者资料" ("读者编号") values ('B'))");
        db->exec(R"(insert into "读者资料" ("读者编号") values ('A'))");
        inner.commit();
    } catch (const DbError &e) {
        QVERIFY(e.isUniqueViolation());
    }
    // The outer transaction is still usable after the failed inner one (PostgreSQL too).
    db->exec(R"(insert into "读者资料" ("读者编号") values ('C'))");
    outer.commit();
    QSqlQuery q = db->exec(R"(select "读者编号" from "读者资料" order by "读者编号")");
    QStringList got;
    while (q.next())
        got << q.value(0).toString();
    QCOMPARE(got, QStringList({"A", "C"}));
}

void TestDatabase::moneyDatesAndFlagsRoundTrip()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    db->exec(R"(insert into "读者资料" ("读者编号","押金金额","办证日期","选中") values (?,?,?,?))",
             {"R1", Money::fromFen(1010).toDb(), dateToDb(QDate(2024, 5, 1)), true});
    // Ten deposits of 0.10 add up to exactly one yuan more.
    for (int i = 0; i < 10; ++i)
        db->exec(R"(update "读者资料" set "押金金额"="押金金额"+? where "读者编号"=?)", {Money::fromFen(10).toDb(), "R1"});
    QCOMPARE(Money::fromVariant(db->scalar(R"(select "押金金额" from "读者资料")")).fen(), 1110);
    QCOMPARE(dateFromDb(db->scalar(R"(select "办证日期" from "读者资料")")), QDate(2024, 5, 1));
    QCOMPARE(db->scalar(R"(select count(*) from "读者资料" where "办证日期"<?)", {dateToDb(QDate(2024, 5, 2))}).toInt(), 1);
    QCOMPARE(db->scalar(R"(select count(*) from "读者资料" where "办证日期"<?)", {dateToDb(QDate(2024, 5, 1))}).toInt(), 0);
    QCOMPARE(db->scalar(R"(select count(*) from "读者资料" where "选中"=?)", {true}).toInt(), 1);
}

void TestDatabase::likePatternsMatchLiterally()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    for (const char *name : {"100%纯棉", "1000纯棉", "a_b", "axb"})
        db->exec(R"(insert into "书籍资料" ("书籍编号","书籍名称") values (?,?))", {QString(name) + "#", QString(name)});
    auto count = [&](const QString &prefix) {
        return db->scalar(R"(select count(*) from "书籍资料" where "书籍名称" like ? escape '\')",
                          {likeEscape(prefix) + "%"}).toInt();
    };
    QCOMPARE(count("100%"), 1);
    QCOMPARE(count("a_"), 1);
    QCOMPARE(count("a"), 2);
}

void TestDatabase::valueTypedByOperatorStaysAValue()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    const QString evil = R"(O'Brien'); delete from "读者资料"; --)";
    db->exec(R"(insert into "读者资料" ("读者编号","读者姓名") values (?,?))", {"R1", evil});
    QCOMPARE(db->scalar(R"(select "读者姓名" from "读者资料" where "读者姓名"=?)", {evil}).toString(), evil);
    QCOMPARE(db->scalar(R"(select count(*) from "读者资料")").toInt(), 1);
}

void TestDatabase::quotedNameDoublesAnEmbeddedQuote_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "书籍资料"
                           << R"("书籍资料")";
    QTest::newRow("embedded quote") << R"(a"b)"
                                    << R"("a""b")";
    QTest::newRow("quote that would close the name") << R"(x" text, "y)"
                                                     << R"("x"" text, ""y")";
}

void TestDatabase::quotedNameDoublesAnEmbeddedQuote()
{
    QFETCH(QString, name);
    QFETCH(QString, quoted);
    QCOMPARE(quoteIdentifier(name), quoted);
    QCOMPARE(quoteIdentifier(name, "ID"), quoted + R"(."ID")");
    // The engine reads the quoted text back as the one name it was.
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    db->exec(QStringLiteral("create table %1 (%2 text)").arg(quoteIdentifier("名单"), quoteIdentifier(name)));
    db->exec(
        QStringLiteral("insert into %1 (%2) values (?)").arg(quoteIdentifier("名单"), quoteIdentifier(name)), {"v"});
    QCOMPARE(db->columns("名单"), QStringList {name});
    QCOMPARE(db->scalar(QStringLiteral("select %1 from %2").arg(quoteIdentifier("名单", name), quoteIdentifier("名单")))
                 .toString(),
        QString("v"));
}

// A statement prepared once runs with new values each time, bound by name or by
// position; a failure throws DbError, a unique one marked so.
void TestDatabase::preparedStatementRunsManyTimes()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    PreparedStatement insert
        = db->prepare(QStringLiteral(R"(insert into "书籍资料" ("书籍编号","书籍名称") values (:number,:title))"));
    for (const char *number : {"P1", "P2"}) {
        insert.bind(QStringLiteral(":number"), QString::fromLatin1(number));
        insert.bind(QStringLiteral(":title"), QStringLiteral("书名"));
        insert.exec();
    }
    try {
        insert.exec();
        QFAIL("a book number stored twice");
    } catch (const DbError &e) {
        QVERIFY(e.isUniqueViolation());
    }
    PreparedStatement count = db->prepare(QStringLiteral(R"(select count(*) from "书籍资料" where "书籍名称"=?)"));
    for (const QString &title : {QStringLiteral("书名"), QStringLiteral("别的")}) {
        count.bind(0, title);
        count.exec();
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), title == QStringLiteral("书名") ? 2 : 0);
        count.finish();
    }
    QVERIFY_THROWS_EXCEPTION(DbError, db->prepare(QStringLiteral(R"(select count(*) from "无此表")")));
}

void TestDatabase::notADatabaseFileIsRefused()
{
    if (test::onPostgres())
        QSKIP("an embedded database file only");
    QTemporaryDir dir;
    const QString path = dir.filePath("excel.cab");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4000, 'x'));
    f.close();
    QString error;
    QVERIFY(!Database::openSqlite(path, false, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!Database::openSqlite(dir.filePath("missing.cab"), false, &error));
    QVERIFY(!QFile::exists(dir.filePath("missing.cab")));
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
