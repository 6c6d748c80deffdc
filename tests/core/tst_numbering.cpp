/*
 * Tests the helpers that hand out book, periodical and reader numbers. writeNumberSettings stores
 * each kind's width, prefix, suffix and counter. getNum only proposes the current number, and
 * incNum advances that kind's counter. nextFreeNumber and takeNextNumber pass over numbers already
 * present in the matching table. takeNextNumber stores the number through a callback and advances
 * the counter only when that callback succeeds. formatNumber is checked on its own for padding,
 * and an older settings table without prefix and suffix columns is read as having none.
 */
#include "numbering.h"
#include "schema.h"
#include "test_database.h"

#include <QTest>

using namespace tushu;

class TestNumbering : public QObject {
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void proposingDoesNotAdvance();
    void kindsKeepTheirOwnCounters();
    void takeNextNumberSkipsUsedNumbers();
    void failedStoreKeepsTheCounter();
    void numbersTakenInAnotherCaseAreSkipped_data();
    void numbersTakenInAnotherCaseAreSkipped();
    void missingPrefixColumnsReadEmpty();
};

void TestNumbering::format_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<qint64>("counter");
    QTest::addColumn<QString>("number");
    // Width counts the whole result, prefix and suffix included, and zeros fill the remaining
    // space: width 6 with "A" and "Z" leaves four digits, giving A0001Z.
    QTest::newRow("plain") << 6 << ""
                           << "" << qint64(123) << "000123";
    // A counter longer than the width is kept whole, never cut.
    QTest::newRow("never cut") << 3 << ""
                               << "" << qint64(12345) << "12345";
    QTest::newRow("prefix and suffix") << 6 << "A"
                                       << "Z" << qint64(1) << "A0001Z";
    // The two-character prefix already fills width 2, so no zeros are added.
    QTest::newRow("prefix fills width") << 2 << "AB"
                                        << "" << qint64(7) << "AB7";
    QTest::newRow("zero width") << 0 << ""
                                << "" << qint64(42) << "42";
    // The width counts GBK bytes: a Chinese character takes two.
    QTest::newRow("Chinese prefix") << 6 << "馆"
                                    << "" << qint64(1) << "馆0001";
    // "图A" takes three bytes and "藏" two, so width 9 leaves four digits for 12, giving 0012.
    QTest::newRow("Chinese prefix and suffix") << 9 << "图A"
                                               << "藏" << qint64(12) << "图A0012藏";
}

void TestNumbering::format()
{
    QFETCH(int, width);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QFETCH(qint64, counter);
    QFETCH(QString, number);
    QCOMPARE(formatNumber({width, prefix, suffix, counter}), number);
}

void TestNumbering::proposingDoesNotAdvance()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    writeNumberSettings(*db, NumberKind::Book, {6, "A", "Z", 1});
    // Asking twice gives the same number, because getNum does not advance the counter.
    QCOMPARE(getNum(*db, NumberKind::Book), QString("A0001Z"));
    QCOMPARE(getNum(*db, NumberKind::Book), QString("A0001Z"));
    QCOMPARE(getNumLength(*db, NumberKind::Book), 6);
    incNum(*db, NumberKind::Book);
    QCOMPARE(getNum(*db, NumberKind::Book), QString("A0002Z"));
}

void TestNumbering::kindsKeepTheirOwnCounters()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    writeNumberSettings(*db, NumberKind::Book, {4, "", "", 10});
    writeNumberSettings(*db, NumberKind::Periodical, {5, "Q", "", 20});
    writeNumberSettings(*db, NumberKind::Reader, {6, "", "R", 30});
    // Only the periodical counter moves, from 20 to 21; the book and reader counters stay at 10
    // and 30, since each kind keeps its own.
    incNum(*db, NumberKind::Periodical);
    QCOMPARE(getNum(*db, NumberKind::Book), QString("0010"));
    QCOMPARE(getNum(*db, NumberKind::Periodical), QString("Q0021"));
    // Width 6 minus the one-character suffix leaves five digits, giving 00030R.
    QCOMPARE(getNum(*db, NumberKind::Reader), QString("00030R"));
}

void TestNumbering::takeNextNumberSkipsUsedNumbers()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    writeNumberSettings(*db, NumberKind::Reader, {4, "", "", 1});
    // Numbers 0001 and 0002 were typed by hand earlier.
    db->exec(R"(insert into "读者资料" ("读者编号") values ('0001'), ('0002'))");
    // The callback receives the chosen free number and must store it; takeNextNumber returns that
    // same number.
    const QString n = takeNextNumber(*db, NumberKind::Reader, [&](const QString &number) {
        db->exec(R"(insert into "读者资料" ("读者编号","读者姓名") values (?,?))", {number, "李四"});
    });
    // The counter stood at 1, but 0001 and 0002 were taken, so 0003 is handed out and the counter
    // moves past it to 4.
    QCOMPARE(n, QString("0003"));
    QCOMPARE(getNum(*db, NumberKind::Reader), QString("0004"));
    QCOMPARE(db->scalar(R"(select "读者姓名" from "读者资料" where "读者编号"='0003')").toString(), QString("李四"));
}

void TestNumbering::numbersTakenInAnotherCaseAreSkipped_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("书籍编号") << int(NumberKind::Book) << "书籍资料"
                              << "书籍编号";
    QTest::newRow("期刊编号") << int(NumberKind::Periodical) << "期刊资料"
                              << "期刊编号";
}

// With the prefix "B", a hand-typed b0001 holds the number B0001: proposals and takes pass it by.
void TestNumbering::numbersTakenInAnotherCaseAreSkipped()
{
    QFETCH(int, kind);
    QFETCH(QString, table);
    QFETCH(QString, column);
    const auto k = NumberKind(kind);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    writeNumberSettings(*db, k, {5, "B", "", 1});
    db->exec(QString(R"(insert into "%1" ("%2") values ('b0001'), ('B0002'))").arg(table, column));
    // The lower-case b0001 counts as B0001, and B0002 is taken too, so the first free number is
    // B0003.
    QCOMPARE(nextFreeNumber(*db, k), QString("B0003"));
    const QString taken = takeNextNumber(*db, k, [&](const QString &number) {
        db->exec(QString(R"(insert into "%1" ("%2") values (?))").arg(table, column), {number});
    });
    QCOMPARE(taken, QString("B0003"));
    QCOMPARE(getNum(*db, k), QString("B0004"));
}

void TestNumbering::failedStoreKeepsTheCounter()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    writeNumberSettings(*db, NumberKind::Book, {3, "", "", 5});
    // The callback inserts a row and then throws, and the Error must reach the caller.
    QVERIFY_THROWS_EXCEPTION(Error, takeNextNumber(*db, NumberKind::Book, [&](const QString &number) {
        db->exec(R"(insert into "书籍资料" ("书籍编号") values (?))", {number});
        throw Error("书籍编号已经存在！请重新输入！");
    }));
    // No transaction is left open, the counter has not moved, and the row inserted inside the
    // callback is gone.
    QCOMPARE(db->transactionDepth(), 0);
    QCOMPARE(getNum(*db, NumberKind::Book), QString("005"));
    QCOMPARE(db->scalar(R"(select count(*) from "书籍资料")").toInt(), 0);
}

void TestNumbering::missingPrefixColumnsReadEmpty()
{
    QTemporaryDir dir;
    // Only the width and counter columns exist in this table, so each number has no prefix or
    // suffix: width 5 and counter 7 give 00007.
    TUSHU_OPEN_DB(db, dir, emptyDatabase);
    db->exec(R"(create table "系统信息" ("编号宽度" integer, "编号值" integer, "期刊编号宽度" integer,
                "期刊编号值" integer, "读者编号宽度" integer, "读者编号值" integer))");
    db->exec(R"(insert into "系统信息" values (5, 7, 4, 8, 3, 9))");
    QCOMPARE(getNum(*db, NumberKind::Book), QString("00007"));
    QCOMPARE(getNum(*db, NumberKind::Periodical), QString("0008"));
    QCOMPARE(getNum(*db, NumberKind::Reader), QString("009"));
}

QTEST_GUILESS_MAIN(TestNumbering)
#include "tst_numbering.moc"
