/*
 * Tests for the database layer, run against an embedded SQLite file or a PostgreSQL server, with a
 * few tests skipped on the engine they do not fit: Transaction guards and nesting, value binding
 * and name quoting, prepared statements, refusal of bad files, the mapping of engine error codes
 * to DbError causes and messages, the log of failed statements, bulk write settings and
 * retryOnConflict. Each test opens a fresh library database in its own temporary folder through
 * TUSHU_OPEN_DB, so rows from one test never reach another.
 */
#include "dates.h"
#include "money.h"
#include "schema.h"
#include "test_database.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTest>
#include <atomic>
#include <latch>
#include <thread>

using namespace tushu;

// Registers the cause enum with Qt's meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(DbError::Cause)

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
    void errorCauses_data();
    void errorCauses();
    void failuresInTheSystemsWords_data();
    void failuresInTheSystemsWords();
    void failedStatementsAreLoggedWithoutValues();
    void bulkWriteSettingsAreSetBack();
    void conflictsAreRunAgain();
    void deadlockedDesksBothFinish();
};

void TestDatabase::guardRollsBackUnlessCommitted()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    try {
        Transaction tx(*db);
        db->exec(R"(insert into "读者资料" ("读者编号") values ('R1'))");
        // The second insert throws before commit, so the guard's destructor rolls back both
        // inserts during unwinding.
        db->exec(R"(insert into "读者资料" ("读者编号") values ('R1'))"); // refused: the number exists
        tx.commit();
        QFAIL("the duplicate was stored");
    } catch (const DbError &) {
    }
    QCOMPARE(db->transactionDepth(), 0);
    // Zero rows, not one: the first R1 insert went with the rollback.
    QCOMPARE(db->scalar(R"(select count(*) from "读者资料")").toInt(), 0);
    {
        Transaction tx(*db);
        db->exec(R"(insert into "读者资料" ("读者编号") values ('R2'))");
        tx.commit();
    }
    // A committed guard keeps its row.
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
        // The duplicate A fails inside the inner transaction; only B is undone with it.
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
    // Ordered by number: A from before the inner transaction and C from after it survive, and B is
    // gone.
    QCOMPARE(got, QStringList({"A", "C"}));
}

void TestDatabase::moneyDatesAndFlagsRoundTrip()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // Money goes in as whole fen (1010 fen is 10.10 yuan) and the date through dateToDb, so the
    // stored forms add and compare exactly.
    db->exec(R"(insert into "读者资料" ("读者编号","押金金额","办证日期","选中") values (?,?,?,?))",
        {"R1", Money::fromFen(1010).toDb(), dateToDb(QDate(2024, 5, 1)), true});
    // Ten deposits of 0.10 add up to exactly one yuan more.
    for (int i = 0; i < 10; ++i)
        db->exec(
            R"(update "读者资料" set "押金金额"="押金金额"+? where "读者编号"=?)", {Money::fromFen(10).toDb(), "R1"});
    // 1010 + 10 × 10 = 1110 fen; an integer sum stays exact where adding a binary floating 0.1 ten
    // times would not.
    QCOMPARE(Money::fromVariant(db->scalar(R"(select "押金金额" from "读者资料")")).fen(), 1110);
    QCOMPARE(dateFromDb(db->scalar(R"(select "办证日期" from "读者资料")")), QDate(2024, 5, 1));
    QCOMPARE(
        db->scalar(R"(select count(*) from "读者资料" where "办证日期"<?)", {dateToDb(QDate(2024, 5, 2))}).toInt(), 1);
    QCOMPARE(
        db->scalar(R"(select count(*) from "读者资料" where "办证日期"<?)", {dateToDb(QDate(2024, 5, 1))}).toInt(), 0);
    // A bool bound as a value matches the stored flag.
    QCOMPARE(db->scalar(R"(select count(*) from "读者资料" where "选中"=?)", {true}).toInt(), 1);
}

void TestDatabase::likePatternsMatchLiterally()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    for (const char *name : {"100%纯棉", "1000纯棉", "a_b", "axb"})
        db->exec(
            R"(insert into "书籍资料" ("书籍编号","书籍名称") values (?,?))", {QString(name) + "#", QString(name)});
    auto count = [&](const QString &prefix) {
        return db
            ->scalar(
                R"(select count(*) from "书籍资料" where "书籍名称" like ? escape '\')", {likeEscape(prefix) + "%"})
            .toInt();
    };
    // "100%" matches only 100%纯棉; left unescaped it would also match 1000纯棉.
    QCOMPARE(count("100%"), 1);
    QCOMPARE(count("a_"), 1);
    // Plain "a" matches both a_b and axb, so the pattern still works as a prefix match.
    QCOMPARE(count("a"), 2);
}

void TestDatabase::valueTypedByOperatorStaysAValue()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // A name holding a quote, a statement separator and a comment marker.
    const QString evil = R"(O'Brien'); delete from "读者资料"; --)";
    db->exec(R"(insert into "读者资料" ("读者编号","读者姓名") values (?,?))", {"R1", evil});
    QCOMPARE(db->scalar(R"(select "读者姓名" from "读者资料" where "读者姓名"=?)", {evil}).toString(), evil);
    // One row: the text was stored as data and the delete inside it never ran.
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
    // A name whose inner quote, if left single, would end the identifier early and let the rest be
    // read as SQL.
    QTest::newRow("quote that would close the name") << R"(x" text, "y)"
                                                     << R"("x"" text, ""y")";
}

void TestDatabase::quotedNameDoublesAnEmbeddedQuote()
{
    QFETCH(QString, name);
    QFETCH(QString, quoted);
    QCOMPARE(quoteIdentifier(name), quoted);
    // With a second argument the column is quoted too and joined to the table with a dot.
    QCOMPARE(quoteIdentifier(name, "ID"), quoted + R"(."ID")");
    // The engine reads the quoted text back as the one name it was.
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // A real table with the odd name as its column shows the engine reads the quoted text back as
    // that one name.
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
        // Each exec uses the values bound just before it.
        insert.exec();
    }
    try {
        // Running again without new bindings reuses P2, so the insert breaks the unique book
        // number.
        insert.exec();
        QFAIL("a book number stored twice");
    } catch (const DbError &e) {
        QVERIFY(e.isUniqueViolation());
    }
    PreparedStatement count = db->prepare(QStringLiteral(R"(select count(*) from "书籍资料" where "书籍名称"=?)"));
    for (const QString &title : {QStringLiteral("书名"), QStringLiteral("别的")}) {
        count.bind(0, title);
        // Bound by position here, 0 being the first "?".
        count.exec();
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), title == QStringLiteral("书名") ? 2 : 0);
        // finish releases the result set before the statement runs again with the next title.
        count.finish();
    }
    // A statement naming a missing table fails already at prepare, not at its first exec.
    QVERIFY_THROWS_EXCEPTION(DbError, db->prepare(QStringLiteral(R"(select count(*) from "无此表")")));
}

void TestDatabase::notADatabaseFileIsRefused()
{
    // Only SQLite reads its database from a file this test can write.
    if (test::onPostgres())
        QSKIP("an embedded database file only");
    QTemporaryDir dir;
    const QString path = dir.filePath("excel.cab");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Twenty header bytes that SQLite does not recognise, followed by 4000 filler bytes.
    f.write(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4000, 'x'));
    f.close();
    QString error;
    // With false a missing file is not created; opening fails and fills the error text.
    QVERIFY(!Database::openSqlite(path, false, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!Database::openSqlite(dir.filePath("missing.cab"), false, &error));
    // Refusing a missing file leaves no new file behind.
    QVERIFY(!QFile::exists(dir.filePath("missing.cab")));
    // An empty file is no database either, and stays as it is.
    const QString empty = dir.filePath("empty.cab");
    QVERIFY(QFile(empty).open(QIODevice::WriteOnly));
    QVERIFY(!Database::openSqlite(empty, false, &error));
    QVERIFY2(error.contains("数据库文件不存在或为空"), qPrintable(error));
    QCOMPARE(QFileInfo(empty).size(), 0);
    // No "-wal" side file appears, so the empty file was never opened as a database.
    QVERIFY(!QFile::exists(empty + "-wal"));
    // Made on purpose, a database is its owner's alone.
    const QString made = dir.filePath("new.cab");
    // With true, openSqlite creates the file.
    QVERIFY(Database::openSqlite(made, true, &error));
    // Among the bits the mask keeps, only owner read and write may remain.
    QCOMPARE(int(QFile::permissions(made) & 0x7077), int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

void TestDatabase::errorCauses_data()
{
    QTest::addColumn<bool>("sqlite");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<DbError::Cause>("cause");
    using C = DbError::Cause;
    QTest::newRow("sqlite busy") << true << "5"
                                 << "database is locked" << C::Conflict;
    QTest::newRow("sqlite read-only") << true << "8"
                                      << "attempt to write a readonly database" << C::ReadOnly;
    // SQLite extended codes keep the primary code in their low byte: 1032 = 4 × 256 + 8, and 8 is
    // read-only.
    QTest::newRow("sqlite read-only, extended") << true << "1032"
                                                << "attempt to write a readonly database" << C::ReadOnly;
    QTest::newRow("sqlite i/o") << true << "10"
                                << "disk I/O error" << C::IoError;
    QTest::newRow("sqlite full") << true << "13"
                                 << "database or disk is full" << C::DiskFull;
    // Code 1 comes with missing tables, missing columns and syntax errors alike, so the text
    // decides between MissingSchema and Other.
    QTest::newRow("sqlite no table") << true << "1"
                                     << "no such table: 读者预定" << C::MissingSchema;
    QTest::newRow("sqlite no column") << true << "1"
                                      << "table 书籍资料 has no column named 选中" << C::MissingSchema;
    // 2067 = 8 × 256 + 19, an extended form of SQLite's constraint code 19, here the unique case.
    QTest::newRow("sqlite unique") << true << "2067"
                                   << "UNIQUE constraint failed: 读者资料.读者编号" << C::Unique;
    QTest::newRow("sqlite not a database") << true << "26"
                                           << "file is not a database" << C::Damaged;
    QTest::newRow("sqlite syntax") << true << "1"
                                   << "near \"x\": syntax error" << C::Other;
    // PostgreSQL rows carry SQLSTATE codes; deadlock and serialization failure both count as
    // Conflict, the cause retryOnConflict runs again.
    QTest::newRow("pg deadlock") << false << "40P01"
                                 << "deadlock detected" << C::Conflict;
    QTest::newRow("pg serialization") << false << "40001"
                                      << "could not serialize access" << C::Conflict;
    QTest::newRow("pg read-only") << false << "25006"
                                  << "cannot execute UPDATE in a read-only transaction" << C::ReadOnly;
    QTest::newRow("pg disk full") << false << "53100"
                                  << "could not extend file: No space left on device" << C::DiskFull;
    QTest::newRow("pg no table") << false << "42P01"
                                 << "relation \"读者预定\" does not exist" << C::MissingSchema;
    QTest::newRow("pg no column") << false << "42703"
                                  << "column \"选中\" does not exist" << C::MissingSchema;
    QTest::newRow("pg unique") << false << "23505"
                               << "duplicate key value violates unique constraint" << C::Unique;
    // A lost connection comes with no code at all, so only the text can mark it as Connection.
    QTest::newRow("pg connection") << false << ""
                                   << "server closed the connection unexpectedly" << C::Connection;
    QTest::newRow("pg shutdown") << false << "57P01"
                                 << "terminating connection due to administrator command" << C::Connection;
    QTest::newRow("pg rights") << false << "42501"
                               << "permission denied for table 读者资料" << C::NoPermission;
    QTest::newRow("pg syntax") << false << "42601"
                               << "syntax error at or near \"x\"" << C::Other;
}

void TestDatabase::errorCauses()
{
    QFETCH(bool, sqlite);
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(DbError::Cause, cause);
    QCOMPARE(classifyDbError(sqlite ? Database::Kind::SQLite : Database::Kind::PostgreSQL, code, text), cause);
    // Every cause has the librarian's words, in the system's style.
    const QString message = dbErrorMessage(cause);
    // "！" is the full-width exclamation mark that ends the system's messages.
    QVERIFY(message.endsWith("！"));
    // The message shown to the librarian never repeats the engine's text.
    QVERIFY(!message.contains(text));
}

void TestDatabase::failuresInTheSystemsWords_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<DbError::Cause>("cause");
    QTest::addColumn<QString>("words");
    QTest::newRow("read-only") << "read-only" << DbError::Cause::ReadOnly << "只读";
    QTest::newRow("missing table") << "missing table" << DbError::Cause::MissingSchema << "升级";
    QTest::newRow("disk full") << "disk full" << DbError::Cause::DiskFull << "磁盘空间已满";
}

void TestDatabase::failuresInTheSystemsWords()
{
    QFETCH(QString, failure);
    QFETCH(DbError::Cause, cause);
    QFETCH(QString, words);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    const QString log = dir.filePath("log/database.log");
    db->setLogFile(log);
    QString statement = R"(insert into "读者资料" ("读者编号","读者姓名") values ('R1','张三'))";
    // Each branch makes the chosen failure really happen: a session setting forbids writes, a
    // dropped table leaves the delete nothing to act on, and on SQLite a page cap stops the file
    // growing.
    if (failure == "read-only") {
        db->exec(db->isSqlite() ? "pragma query_only=1" : "set default_transaction_read_only=on");
    } else if (failure == "missing table") {
        db->exec(R"(drop table "读者预定")");
        statement = R"(delete from "读者预定" where "终止日期"<'2026-01-01')";
    } else if (db->isSqlite()) {
        // The file may grow no further than it is.
        const int pages = db->scalar("pragma page_count").toInt();
        db->exec(QString("pragma max_page_count=%1").arg(pages));
        // Fifty rows of 100000 zero bytes each, about 5 MB, cannot fit into a file that may not
        // grow.
        statement = R"(insert into "读者资料" ("读者编号","备注信息") select 'R'||x, zeroblob(100000) from
            (with recursive n(x) as (select 1 union all select x+1 from n where x<50) select x from n))";
    } else {
        QSKIP("a full disk is made on SQLite only; the server's code is in errorCauses");
    }
    try {
        db->exec(statement);
        QFAIL("the statement ran");
    } catch (const DbError &e) {
        QCOMPARE(e.cause(), cause);
        QVERIFY2(e.message().contains(words), qPrintable(e.message()));
        QVERIFY(!e.databaseText().isEmpty());
        // databaseText keeps the engine's own text apart from the message the user sees.
        QVERIFY(!e.message().contains(e.databaseText()));
        // The engine's own text (its first line) is kept for whoever looks into it.
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Only the first line of the engine's text, with its whitespace collapsed, is required in
        // the log.
        QVERIFY(QString::fromUtf8(f.readAll()).contains(e.databaseText().section('\n', 0, 0).simplified()));
    }
}

// A failed statement is logged as it was prepared, with the engine's reason, but never with
// the values bound to it: they are a reader's personal data. PostgreSQL repeats them in its
// DETAIL ("Failing row contains …"), in the reason ("invalid input syntax …: "value"") and,
// for a NUL, in the statement text it quotes.
void TestDatabase::failedStatementsAreLoggedWithoutValues()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    const QString log = dir.filePath("log/database.log");
    db->setLogFile(log);
    // The value holds a single and a double quote besides the characters searched for in the log
    // below.
    const QString secret = QStringLiteral("王秘密'\"值");
    // The check makes any value of three or more characters fail; the secret has six.
    db->exec(R"(create table "短名" ("x" text check (length("x") < 3)))");
    QStringList statements {R"(insert into "短名" ("x") values (?))"};
    if (!db->isSqlite())
        statements << "select cast(? as integer)"
                   << R"(insert into "短名" ("x") values (? || chr(0)))";
    for (const QString &sql : std::as_const(statements)) {
        QVERIFY_THROWS_EXCEPTION(DbError, db->exec(sql, {secret}));
        // Each statement fails twice, once through exec and once through a prepared statement
        // whose value ends in a NUL.
        QVERIFY_THROWS_EXCEPTION(DbError, {
            PreparedStatement q = db->prepare(sql);
            q.bind(0, secret + QChar(u'\0'));
            q.exec();
        });
    }
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(f.readAll());
    // One log line per failure, two per statement: 2 lines on SQLite and 6 on PostgreSQL.
    QCOMPARE(logged.count(QLatin1Char('\n')), 2 * statements.size());
    // Neither part of the secret appears anywhere in the log.
    QVERIFY2(!logged.contains(QStringLiteral("秘密")) && !logged.contains(QStringLiteral("值")), qPrintable(logged));
    // The statement itself is logged with its placeholder.
    QVERIFY2(logged.contains(QStringLiteral(R"(insert into "短名" ("x") values (?))")), qPrintable(logged));
}

// An import's settings for SQLite hold while it lives and are set back after it.
void TestDatabase::bulkWriteSettingsAreSetBack()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    if (!db->isSqlite()) {
        // Building the settings on a server must simply not throw.
        const BulkWriteSettings settings(*db); // nothing to set on a server
        return;
    }
    // The values from before the import are kept so the end can check that they come back exactly.
    const QVariant tempStore = db->scalar("pragma temp_store");
    const QVariant cacheSize = db->scalar("pragma cache_size");
    {
        const BulkWriteSettings settings(*db);
        // temp_store 2 keeps temporary data in memory, and a negative cache_size counts kibibytes,
        // so -65536 gives 64 MiB of cache.
        QCOMPARE(db->scalar("pragma temp_store").toInt(), 2);
        QCOMPARE(db->scalar("pragma cache_size").toInt(), -65536);
    }
    QCOMPARE(db->scalar("pragma temp_store"), tempStore);
    QCOMPARE(db->scalar("pragma cache_size"), cacheSize);
}

void TestDatabase::conflictsAreRunAgain()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // A conflict built by hand with PostgreSQL's deadlock code, so retries are tested on either
    // engine.
    const DbError conflict(
        DbError::Cause::Conflict, dbErrorMessage(DbError::Cause::Conflict), "deadlock detected", "40P01");
    // Two conflicts, then the action goes through: everything of the failed runs is undone.
    int runs = 0;
    retryOnConflict(*db, [&] {
        Transaction tx(*db);
        // Each row is named after the run's count, so the surviving row shows which run committed.
        db->exec(R"(insert into "读者资料" ("读者编号") values (?))", {QString("R%1").arg(++runs)});
        if (runs < 3)
            throw conflict;
        tx.commit();
    });
    QCOMPARE(runs, 3);
    QCOMPARE(db->scalar(R"(select "读者编号" from "读者资料")").toString(), QString("R3"));
    // R3 alone: the rows R1 and R2 of the failed runs were rolled back.
    QCOMPARE(db->scalar(R"(select count(*) from "读者资料")").toInt(), 1);
    // A conflict that never ends reaches the caller in the librarian's words, after a bounded number of runs.
    runs = 0;
    // The comma operator counts the run and then throws, on every run.
    QCOMPARE(test::errorOf([&] { retryOnConflict(*db, [&] { ++runs, throw conflict; }); }),
        dbErrorMessage(DbError::Cause::Conflict));
    // retryOnConflict gives up after kConflictAttempts runs and passes the conflict on.
    QCOMPARE(runs, kConflictAttempts);
    // Other failures, and conflicts inside a transaction of the caller, are not run again.
    runs = 0;
    QVERIFY(!test::errorOf([&] {
        retryOnConflict(*db, [&] { ++runs, throw DbError(DbError::Cause::ReadOnly, "只读！", "readonly", "8"); });
    }).isEmpty());
    // A read-only failure is no conflict and gets exactly one run.
    QCOMPARE(runs, 1);
    runs = 0;
    {
        Transaction outer(*db);
        // With a transaction of the caller open, the conflict passes out after a single run.
        QVERIFY(!test::errorOf([&] { retryOnConflict(*db, [&] { ++runs, throw conflict; }); }).isEmpty());
    }
    QCOMPARE(runs, 1);
    // Leaving the block without commit rolls the outer transaction back, so none is left open.
    QCOMPARE(db->transactionDepth(), 0);
}

void TestDatabase::deadlockedDesksBothFinish()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    if (db->isSqlite())
        QSKIP("a write transaction holds the whole SQLite file: two desks queue and never meet in a circle");
    // Two books with 5 copies each, 10 in all.
    const qint64 a
        = db->insertReturningId(R"(insert into "书籍资料" ("书籍编号","馆内剩余") values ('A',5) returning "ID")");
    const qint64 b
        = db->insertReturningId(R"(insert into "书籍资料" ("书籍编号","馆内剩余") values ('B',5) returning "ID")");
    // Each desk takes one row, waits until the other has its row, then wants the other's:
    // the server breaks the circle, and the desk it stopped runs its action again.
    std::latch bothHoldOne(2);
    std::atomic<int> runs {0};
    QStringList errors;
    QMutex mutex;
    auto desk = [&](qint64 first, qint64 second) {
        QString error;
        // Each thread opens its own connection, so the server sees two separate transactions.
        auto own = Database::openPostgres(test::testDatabaseParams(), &error);
        // firstRun sends only the first run to the latch; a second arrival from a rerun would take
        // the latch below zero, which std::latch does not allow.
        bool firstRun = true;
        try {
            retryOnConflict(*own, [&] {
                ++runs;
                Transaction tx(*own);
                own->exec(R"(update "书籍资料" set "馆内剩余"="馆内剩余"-1 where "ID"=?)", {first});
                if (firstRun) {
                    firstRun = false;
                    // Here both threads hold their first row lock, so each second update waits for
                    // the other: a deadlock the server ends by failing one of them.
                    bothHoldOne.arrive_and_wait();
                }
                own->exec(R"(update "书籍资料" set "馆内剩余"="馆内剩余"-1 where "ID"=?)", {second});
                tx.commit();
            });
        } catch (const Error &e) {
            // Both threads append to one list, so the lock keeps their writes apart.
            QMutexLocker lock(&mutex);
            errors << e.message();
        }
    };
    std::thread one(desk, a, b);
    std::thread two(desk, b, a);
    one.join();
    two.join();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
    // Three runs: one for each desk, plus the rerun of the desk the server stopped.
    QCOMPARE(runs.load(), 3);
    // Each desk took one copy from each book once: 10 − 2 × 2 = 6, so the stopped run's first
    // update was undone.
    QCOMPARE(db->scalar(R"(select sum("馆内剩余") from "书籍资料")").toInt(), 6);
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
