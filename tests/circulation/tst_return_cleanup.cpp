/*
 * Checks how finished book and periodical returns are counted with countReturns and deleted with
 * clearReturns over a date range. Each test opens a fresh temporary database and fills it through
 * fill, then compares the CleanupResult and the row counts from rows. The cases cover inclusive
 * bounds, deleting only the kinds asked for, an operator without the needed right, and a range
 * given backwards.
 */
#include "return_cleanup.h"
#include "dates.h"
#include "circulation_fixture.h"
#include "test_database.h"

#include <QTest>

using namespace tushu;
using namespace tushu::circulation;
using namespace tushu::test;

namespace {

const QDate kFrom(2026, 3, 10);
const QDate kTo(2026, 3, 20);

// One finished loan of each kind returned on each of these days, and one open loan.
void fill(Database &db)
{
    fillCirculation(db);
    // Three of these days fall inside kFrom..kTo (03-10, 03-15 and 03-20), and one lies a day
    // outside each end.
    for (const QDate &day : {kFrom.addDays(-1), kFrom, kFrom.addDays(5), kTo, kTo.addDays(1)}) {
        for (const char *table : {"书籍归还清单", "期刊归还清单"}) {
            // The item column is named after the table's kind.
            const QString link = QString::fromUtf8(table) == "书籍归还清单" ? "书籍索引" : "期刊索引";
            db.exec(QStringLiteral(R"(insert into %1 ("读者索引",%2,"借阅日期","归还日期","借出天数","超期天数",
                "租金金额","罚款金额","操作员") values ('R1',1,?,?,1,'未超期',0,0,'x'))")
                        .arg(quoteIdentifier(QString::fromUtf8(table)), quoteIdentifier(link)),
                {dateToDb(day.addDays(-10)), dateToDb(day)});
        }
    }
    db.exec(R"(insert into "书籍借阅清单" ("读者索引","书籍索引","借阅日期","应还日期") values ('R1',1,?,?))",
        {dateToDb(kFrom), dateToDb(kTo)});
}

int rows(Database &db, const char *table)
{
    return db.scalar(QStringLiteral("select count(*) from %1").arg(quoteIdentifier(QString::fromUtf8(table)))).toInt();
}

} // namespace

class TestReturnCleanup : public QObject {
    Q_OBJECT

private slots:
    void bothBoundsAreIncluded();
    void onlyTheTickedTables();
    void aReversedRangeDeletesNothing();
};

void TestReturnCleanup::bothBoundsAreIncluded()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fill(*db);
    // Both bounds count: 03-10 and 03-20 are among the three, and a one-day range finds its one
    // periodical.
    QCOMPARE(countReturns(*db, bookKind(), kFrom, kTo), 3);
    QCOMPARE(countReturns(*db, periodicalKind(), kTo, kTo), 1);
    // Clearing both kinds leaves the two returns outside the range in each table.
    const CleanupResult r = clearReturns(*db, kDeskOperator, true, true, kFrom, kTo);
    QCOMPARE(r.books, 3);
    QCOMPARE(r.periodicals, 3);
    QCOMPARE(rows(*db, "书籍归还清单"), 2);
    QCOMPARE(rows(*db, "期刊归还清单"), 2);
    QCOMPARE(rows(*db, "书籍借阅清单"), 1); // open loans stay
}

void TestReturnCleanup::onlyTheTickedTables()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fill(*db);
    const CleanupResult r = clearReturns(*db, kDeskOperator, false, true, kFrom, kFrom);
    QCOMPARE(r.books, 0);
    QCOMPARE(r.periodicals, 1);
    QCOMPARE(rows(*db, "书籍归还清单"), 5);
    QCOMPARE(rows(*db, "期刊归还清单"), 4);
    const Operator clerk {"前台", {Right::BasicOperations}};
    // An operator with only BasicOperations is refused, and no book return is deleted.
    QVERIFY(!test::errorOf([&] { clearReturns(*db, clerk, true, true, kFrom, kTo); }).isEmpty());
    QCOMPARE(rows(*db, "书籍归还清单"), 5);
}

void TestReturnCleanup::aReversedRangeDeletesNothing()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fill(*db);
    // When from is after to, no day matches; the bounds are not swapped.
    QCOMPARE(countReturns(*db, bookKind(), kTo, kFrom), 0);
    const CleanupResult r = clearReturns(*db, kDeskOperator, true, true, kTo, kFrom);
    QCOMPARE(r.books + r.periodicals, 0);
    QCOMPARE(rows(*db, "书籍归还清单"), 5);
}

QTEST_GUILESS_MAIN(TestReturnCleanup)
#include "tst_return_cleanup.moc"
