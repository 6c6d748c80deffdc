// Moving an embedded library onto a server database, and recognising a server library.

#include "library_move.h"
#include "money.h"
#include "schema.h"
#include "test_database.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QTest>

using namespace tushu;

namespace {

// Schema names are UTF-8 bytes.
QString tableName(const TableDef &t)
{
    return QString::fromUtf8(t.name);
}

// A value of every kind a column can hold, different for each row.
QVariant sampleValue(const ColumnDef &c, int row)
{
    // AutoId columns give a null value, but populate skips them, so their keys come from the
    // database. Every other kind varies with the row.
    switch (c.kind) {
    case ColKind::AutoId:
        return {};
    case ColKind::Integer:
        return 1000 + row;
    case ColKind::Counter:
        return row;
    case ColKind::Money:
        // Row 1 stores 124457 fen and row 2 stores 125458 fen.
        return Money::fromFen(123456 + row * 1001).toDb();
    case ColKind::Number:
        return 0.25 * row;
    case ColKind::Date:
        // Rows 1, 2 and 3 give 2024-02-28, 2024-02-29 and 2024-03-01.
        return QDate(2024, 2, 27).addDays(row);
    case ColKind::DateTime:
        // %1 fills both the day and the minute digit: row 1 gives 2024-05-01 08:31:15. This only
        // holds for rows 1 to 9.
        return QStringLiteral("2024-05-0%1 08:3%1:15").arg(row);
    case ColKind::Text: {
        // Mixes quote characters, percent, underscore, backslash and a character outside the Basic
        // Multilingual Plane, cut to the column's length when it has one.
        const QString text = QStringLiteral("甲乙’\"'%%_\\ 𠀀%1").arg(row);
        return c.length > 0 ? text.left(c.length) : text;
    }
    case ColKind::LongText:
        return QStringLiteral("第一行\n第二行 «ü» 🙂 %1").arg(row).repeated(50);
    case ColKind::Bool:
        return row % 2 == 1;
    case ColKind::Image: {
        QByteArray bytes("\xff\xd8\xff\xe0", 4);
        // After the four leading bytes come a zero byte, 3000 bytes of the row number, and three
        // trailing bytes that include another zero.
        bytes.append('\0').append(QByteArray(3000, char(row))).append("\x00\x01\xfe", 3);
        return bytes;
    }
    }
    return {};
}

// Three rows in every table on top of the shipped defaults; the last book deleted again so
// that the key sequence has gone past the highest key left.
void populate(Database &db)
{
    // All inserts share one transaction, which is committed only at the end.
    Transaction tx(db);
    for (const TableDef &t : schemaTables()) {
        // schema_info is left untouched, so the stored version stays as it is.
        if (tableName(t) == QLatin1String("schema_info"))
            continue;
        for (int row = 1; row <= 3; ++row) {
            QStringList cols;
            QVariantList values;
            for (const ColumnDef &c : t.columns) {
                if (c.kind == ColKind::AutoId)
                    continue;
                cols << quoteIdentifier(c.name);
                values << sampleValue(c, row);
            }
            // One ? per column, for example "?,?,?" for three columns, with values bound in the
            // same order.
            db.exec(QStringLiteral("insert into %1 (%2) values (%3)")
                        .arg(quoteIdentifier(t.name), cols.join(','), QStringList(cols.size(), "?").join(',')),
                values);
        }
    }
    // Removing the highest book leaves the key sequence beyond the highest ID that remains.
    // movesEveryTableIntact then checks that the move carries this over.
    db.exec(R"(delete from "书籍资料" where "ID"=(select max("ID") from "书籍资料"))");
    tx.commit();
}

// A value as both engines agree on it.
QString normalised(const ColumnDef &c, const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    switch (c.kind) {
    case ColKind::Money:
        return Money::fromVariant(v).toString();
    case ColKind::Date:
        // Whether a date comes back as a QDate or as text, only the first 10 characters compare.
        return v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString().left(10);
    case ColKind::DateTime:
        return v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString("yyyy-MM-dd hh:mm:ss") : v.toString();
    case ColKind::Bool:
        // Gives 1 or 0 whether the engine returns a bool or a number.
        return v.toBool() ? "1" : "0";
    case ColKind::Image:
        // Hex makes bytes compare exactly, zeros included.
        return QString::fromLatin1(v.toByteArray().toHex());
    case ColKind::Number:
        return QString::number(v.toDouble());
    default:
        return v.toString();
    }
}

// Every row of a table, each as one line, in key order.
QStringList tableRows(Database &db, const TableDef &t)
{
    QStringList cols;
    for (const ColumnDef &c : t.columns)
        cols << quoteIdentifier(c.name);
    // %1 is used twice, so rows are ordered by every column, first column first. This gives both
    // engines the same order.
    QSqlQuery q = db.exec(QStringLiteral("select %1 from %2 order by %1").arg(cols.join(','), quoteIdentifier(t.name)));
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (size_t i = 0; i < t.columns.size(); ++i)
            values << normalised(t.columns[i], q.value(int(i)));
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// Includes schema_info, keyed by table name.
QMap<QString, QStringList> snapshot(Database &db)
{
    QMap<QString, QStringList> all;
    for (const TableDef &t : schemaTables())
        all.insert(tableName(t), tableRows(db, t));
    return all;
}

// An embedded library with rows in every table.
std::unique_ptr<Database> populatedSource(const QTemporaryDir &dir)
{
    QString error;
    auto db = Database::openSqlite(dir.filePath("excel.cab"), true, &error);
    if (!db) {
        // qFail records the failure, and the null pointer returned makes the caller's QVERIFY stop
        // the test.
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return db;
    }
    createSchema(*db);
    populate(*db);
    return db;
}

} // namespace

class TestLibraryMove : public QObject {
    Q_OBJECT

private slots:
    void movesEveryTableIntact();
    void largePicturesAreCopied();
    void failureLeavesBothUnchanged_data();
    void failureLeavesBothUnchanged();
    void killedConnectionLeavesServerEmpty();
    void serverLibraryIsRecognised_data();
    void serverLibraryIsRecognised();
};

void TestLibraryMove::movesEveryTableIntact()
{
    QTemporaryDir dir;
    auto source = populatedSource(dir);
    QVERIFY(source);
    TUSHU_OPEN_DB(target, dir, emptyDatabase);

    QStringList started;
    qint64 lastDone = -1;
    // Each table reports done = 0 when it starts. The lambda also checks that progress never
    // exceeds the total.
    const MoveReport report = copyLibrary(*source, *target, [&](const QString &table, qint64 done, qint64 total) {
        if (done == 0)
            started << table;
        QVERIFY(done <= total);
        lastDone = done;
    });
    QCOMPARE(started.size(), int(schemaTables().size()) - 1);
    // The last progress reported is 3 rows.
    QCOMPARE(lastDone, 3);
    QCOMPARE(report.tables.size(), schemaTables().size() - 1);
    for (const auto &t : report.tables)
        QVERIFY2(t.rows >= 2, qPrintable(t.name));
    // 书籍借阅清单, 期刊借阅清单 and 音像借阅清单 hold one loan for each of three readers.
    QCOMPARE(report.readersWithLoans, 3);
    // Rows 1 and 2 only, because row 3 was deleted: 124457 + 125458 fen.
    QCOMPARE(report.moneySums.value("书籍资料.书籍价格"), Money::fromFen(123456 + 1001 + 123456 + 2002));
    QCOMPARE(storedSchemaVersion(*target), kSchemaVersion);
    QCOMPARE(report.otherTables, QStringList());

    const auto before = snapshot(*source);
    const auto after = snapshot(*target);
    // Every source table must match the target row for row after normalisation.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(after.value(it.key()), it.value());

    // The key sequence continues past the deleted book, and the record numbers still refuse a twin.
    const qint64 id = target->insertReturningId(
        R"(insert into "书籍资料" ("书籍编号","书籍名称") values ('NEW1','新书') returning "ID")");
    // ID 4, not 3: the sequence continued past the deleted third book instead of restarting from
    // the highest key left.
    QCOMPARE(id, 4);
    const qint64 loan = target->insertReturningId(
        R"(insert into "书籍借阅清单" ("读者索引","书籍索引") values ('R9',1) returning "序号")");
    // The loan list kept its three rows, so the next key is 4.
    QCOMPARE(loan, 4);
    // A book number built from the same sample text as row 1 must raise an error on the target.
    QVERIFY(!test::errorOf([&] {
        target->exec(R"(insert into "书籍资料" ("书籍编号") values (?))",
            {sampleValue(ColumnDef {"x", ColKind::Text}, 1).toString().toLower()});
    }).isEmpty());
}

void TestLibraryMove::largePicturesAreCopied()
{
    QTemporaryDir dir;
    QString error;
    auto source = Database::openSqlite(dir.filePath("excel.cab"), true, &error);
    QVERIFY2(source, qPrintable(error));
    createSchema(*source);
    for (int i = 1; i <= 3; ++i) {
        // Pictures of several megabytes each: the batches are cut by size.
        QByteArray photo(5 * 1024 * 1024, char(i));
        // A zero byte at offset 1, 2 or 3 makes each picture hold a NUL and differ from the others
        // in more than its fill.
        photo[i] = '\0';
        source->exec(R"(insert into "读者资料" ("读者编号","image") values (?,?))", {QString("R%1").arg(i), photo});
    }
    source->exec(R"(create table "手工备份" ("a" integer))");
    TUSHU_OPEN_DB(target, dir, emptyDatabase);
    // A table outside the schema is reported in otherTables and not created on the target.
    QCOMPARE(copyLibrary(*source, *target).otherTables, QStringList {"手工备份"});
    QVERIFY(!target->hasTable("手工备份"));
    const TableDef *readers = findTable("读者资料");
    QCOMPARE(tableRows(*target, *readers), tableRows(*source, *readers));
}

void TestLibraryMove::failureLeavesBothUnchanged_data()
{
    // Each row names a fault to inject and a fragment the error must contain.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("target not empty") << "target"
                                      << "目标数据库不是空的";
    QTest::newRow("error halfway") << "halfway"
                                   << "injected";
    QTest::newRow("a date that is none") << "date"
                                         << "不是日期";
    QTest::newRow("older source") << "version"
                                  << "请先运行 tushu-admin upgrade";
}

// "target" makes the target non-empty, "date" puts non-date text in reader 2's date column,
// "version" sets the source's schema version to 1, and "halfway" throws from the progress
// callback. After any of these, no transaction may stay open, the target must hold nothing new,
// and the source must be unchanged and still writable.
void TestLibraryMove::failureLeavesBothUnchanged()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QTemporaryDir dir;
    auto source = populatedSource(dir);
    QVERIFY(source);
    TUSHU_OPEN_DB(target, dir, emptyDatabase);
    if (fault == "target")
        target->exec(R"(create table "别的程序" ("a" integer))");
    if (fault == "date")
        source->exec(R"(update "读者资料" set "办证日期"='下周二' where "读者编号"=?)",
            {sampleValue(ColumnDef {"读者编号", ColKind::Text}, 2)});
    if (fault == "version")
        source->exec(R"(update "schema_info" set "version"=1)");
    const auto before = snapshot(*source);

    const QString error = test::errorOf([&] {
        copyLibrary(*source, *target, [&](const QString &table, qint64, qint64) {
            // Throwing from the progress callback aborts the copy once this table is reached.
            if (fault == "halfway" && table == QStringLiteral("书籍归还清单"))
                throw Error("injected");
        });
    });
    QVERIFY2(error.contains(message), qPrintable(error));
    // Depth 0 on both sides means every transaction was closed on the way out.
    QCOMPARE(target->transactionDepth(), 0);
    QCOMPARE(source->transactionDepth(), 0);
    if (fault == "target") {
        QVERIFY(target->hasTable("别的程序"));
        QVERIFY(!target->hasTable("书籍资料"));
    } else {
        QVERIFY(!target->hasTables());
    }
    QCOMPARE(snapshot(*source), before);
    // Desks write to the source again.
    source->exec(R"(update "系统信息" set "编号值"="编号值")");
}

void TestLibraryMove::killedConnectionLeavesServerEmpty()
{
    // Kills the target's server backend from a second connection once reader rows have begun to
    // arrive.
    if (!test::onPostgres())
        QSKIP("a server connection only");
    QTemporaryDir dir;
    auto source = populatedSource(dir);
    QVERIFY(source);
    TUSHU_OPEN_DB(target, dir, emptyDatabase);
    // The backend id of the target connection, which is the one to terminate.
    const QVariant pid = target->scalar("select pg_backend_pid()");
    QString error;
    auto killer = Database::openPostgres(test::testDatabaseParams(), &error);
    QVERIFY2(killer, qPrintable(error));

    error = test::errorOf([&] {
        copyLibrary(*source, *target, [&](const QString &table, qint64 done, qint64) {
            if (table == QStringLiteral("读者资料") && done > 0)
                killer->exec("select pg_terminate_backend(?)", {pid});
        });
    });
    QVERIFY(!error.isEmpty());
    // Checked through the second connection, since the target's own connection is gone.
    QVERIFY(!killer->hasTables());
    // The source still holds its three readers.
    QCOMPARE(source->scalar(R"(select count(*) from "读者资料")").toInt(), 3);
    source->exec(R"(update "系统信息" set "编号值"="编号值")");
}

void TestLibraryMove::serverLibraryIsRecognised_data()
{
    // Each row gives a setup, the ServerContents that inspectServer must report, and a fragment of
    // checkServerLibrary's error; empty means no error.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("contents");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("empty") << "" << int(ServerContents::Empty) << "没有本程序的图书馆";
    QTest::newRow("another program") << "foreign" << int(ServerContents::Foreign) << "没有本程序的图书馆";
    QTest::newRow("without version") << "noversion" << int(ServerContents::Foreign) << "没有本程序的图书馆";
    QTest::newRow("newer version") << "newer" << int(ServerContents::Library) << "请先更新本程序";
    QTest::newRow("a library") << "library" << int(ServerContents::Library) << "";
}

void TestLibraryMove::serverLibraryIsRecognised()
{
    QFETCH(QString, setup);
    QFETCH(int, contents);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, emptyDatabase);
    // A lone book table without the schema's version counts as another program's.
    if (setup == "foreign")
        db->exec(R"(create table "书籍资料" ("ID" integer))");
    if (setup == "noversion" || setup == "newer" || setup == "library")
        createSchema(*db);
    if (setup == "noversion")
        db->exec(R"(delete from "schema_info")");
    if (setup == "newer")
        db->exec(R"(update "schema_info" set "version"=?)", {kSchemaVersion + 1});

    QCOMPARE(int(inspectServer(*db)), contents);
    const QString error = test::errorOf([&] { checkServerLibrary(*db); });
    QVERIFY2(refusal.isEmpty() ? error.isEmpty() : error.contains(refusal), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestLibraryMove)
#include "tst_library_move.moc"
