/*
 * Tests writing off library holdings: finding a copy by its number, copying its row into the
 * write-off table and deleting it, ending its loans and reservations, and putting it back on the
 * shelf one at a time or in a batch. Each test opens a new database in a temporary directory,
 * fills it with the circulation or periodical fixture, and checks the stored rows with direct SQL.
 * Books and periodicals go through the same functions, chosen by the HoldingKind passed in.
 */
#include "write_offs.h"
#include "loans.h"
#include "dates.h"
#include "states.h"
#include "circulation_fixture.h"
#include "test_database.h"

#include <QTest>

using namespace tushu;
using namespace tushu::circulation;
using namespace tushu::test;

namespace {

// Fixed day for every write-off and most reshelving, so the stored dates can be compared exactly.
const QDate kToday(2026, 4, 5);

// The table name goes through quoteIdentifier, because it is pasted into the SQL text and cannot
// be a bound parameter.
int rows(Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("select count(*) from %1").arg(quoteIdentifier(table))).toInt();
}

// Shared write-off path: a one-to-one lookup, then writeOffItem on the first match with kToday and
// the remark 备注一. Returns the write-off row's id, or 0 when the number finds nothing.
qint64 writeOffOf(Database &db, const HoldingKind &kind, const QString &number, const QString &reason = "破损")
{
    const QList<WriteOffCandidate> found = findForWriteOff(db, kind, number, true);
    if (found.isEmpty())
        return 0;
    return writeOffItem(db, kDeskOperator, kind, {found.first().id, kToday, reason, "备注一"});
}

} // namespace

class TestWriteOffs : public QObject {
    Q_OBJECT

private slots:
    void lookUp();
    void writeOffCopiesTheRowAndDeletesIt();
    void writingOffALentCopyEndsItsLoans();
    void endedLoansGiveTheirCopiesBack_data();
    void endedLoansGiveTheirCopiesBack();
    void reshelvingBringsTheRowBack();
    void reshelvingInBatch();
    void periodicals();
    void search();
};

void TestWriteOffs::lookUp()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    // The number is padded and lower case, yet B1 is still found, so the lookup trims it and
    // ignores case.
    const QList<WriteOffCandidate> b1 = findForWriteOff(*db, bookKind(), " b1 ", true);
    QCOMPARE(b1.size(), 1);
    QCOMPARE(b1.first().title, QString("红楼梦"));
    QCOMPARE(b1.first().price.fen(), 2500);
    QVERIFY(!b1.first().out);
    // Lent one-to-one copy: out is true.
    QVERIFY(findForWriteOff(*db, bookKind(), "B3", true).first().out); // lent
    // One-to-many: out when fewer are on the shelf than held.
    QVERIFY(findForWriteOff(*db, bookKind(), "B4", false).first().out);
    // B6 is one-to-many with every copy on the shelf, so it is not out.
    QVERIFY(!findForWriteOff(*db, bookKind(), "B6", false).first().out);
    // An unknown number gives an empty list, not an error.
    QVERIFY(findForWriteOff(*db, bookKind(), "NOPE", true).isEmpty());
}

void TestWriteOffs::writeOffCopiesTheRowAndDeletesIt()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    const qint64 id = writeOffOf(*db, bookKind(), "B2");
    QVERIFY(id > 0);
    // The fixture holds nine books (the batch test sees 9 after reshelving two), so deleting B2
    // leaves 8.
    QCOMPARE(rows(*db, "书籍资料"), 8);
    QSqlQuery q = db->exec(
        R"(select "书籍编号","书籍名称","标准ISBN","书籍价格","分类名称","注销日期","注销原因","备注","操作员"
                             from "书籍注销" where "ID"=?)",
        {id});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("B2"));
    QCOMPARE(q.value(1).toString(), QString("水浒传"));
    QCOMPARE(q.value(2).toString(), QString("9787020008735"));
    QCOMPARE(Money::fromVariant(q.value(3)).fen(), 3050);
    QCOMPARE(q.value(4).toString(), QString("古典小说"));
    QCOMPARE(dateFromDb(q.value(5)), kToday);
    QCOMPARE(q.value(6).toString(), QString("破损"));
    QCOMPARE(q.value(7).toString(), QString("备注一"));
    QCOMPARE(q.value(8).toString(), kDeskOperator.name);
    // Id 0 means no copy was looked up; writeOffItem refuses it with a message.
    QCOMPARE(test::errorOf([&] {
        writeOffItem(*db, kDeskOperator, bookKind(), {0, kToday, "", ""});
    }),
        QString("请查找要注销的书籍！"));
}

void TestWriteOffs::writingOffALentCopyEndsItsLoans()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    lendBooks(*db, kDeskOperator, "R1", {bookId(*db, "B1"), bookId(*db, "B2")}, true, kLendingDay);
    reserve(*db, "R2", "B1", kLendingDay, kToday.addDays(5));
    QCOMPARE(openLoanCount(*db, "R1"), 2);
    // Writing off B1 ends R1's loan on it (2 becomes 1), drops R2's reservation of B1, and appends
    // the open loan's reader and dates to the remark.
    const qint64 id = writeOffOf(*db, bookKind(), "B1");
    QCOMPARE(openLoanCount(*db, "R1"), 1);
    QCOMPARE(rows(*db, "读者预定"), 0);
    QCOMPARE(db->scalar(R"(select "备注" from "书籍注销" where "ID"=?)", {id}).toString(),
        QString("备注一\n注销时未归还：读者R1，借阅日期2026-03-01，应还日期2026-03-31"));
    // The limit of two frees up: another book can be lent.
    lendBooks(*db, kDeskOperator, "R1", {bookId(*db, "B5")}, true, kToday);
    // The new loan counts, so R1 is back at 2.
    QCOMPARE(openLoanCount(*db, "R1"), 2);
}

void TestWriteOffs::endedLoansGiveTheirCopiesBack_data()
{
    QTest::addColumn<bool>("oneToOne");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("held");
    // held is the copy count. B1 is a single copy; B6 holds 3 copies lent one-to-many.
    QTest::newRow("one-to-one") << true << "B1" << 1;
    QTest::newRow("one-to-many") << false << "B6" << 3;
}

void TestWriteOffs::endedLoansGiveTheirCopiesBack()
{
    QFETCH(bool, oneToOne);
    QFETCH(QString, number);
    QFETCH(int, held);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    const qint64 id = bookId(*db, number);
    lendBooks(*db, kDeskOperator, "R1", {id}, oneToOne, kLendingDay);
    // One-to-many: a second reader borrows the same title, so two copies are out before the
    // write-off.
    if (!oneToOne)
        lendBooks(*db, kDeskOperator, "R2", {id}, oneToOne, kLendingDay);
    QVERIFY(findForWriteOff(*db, bookKind(), number, oneToOne).first().out);
    const qint64 writeOffId = writeOffItem(*db, kDeskOperator, bookKind(), {id, kToday, "丢失", "", oneToOne});
    QSqlQuery copy = db->exec(R"(select "在馆状态","藏书总量","馆内剩余" from "书籍注销" where "ID"=?)", {writeOffId});
    QVERIFY(copy.next());
    // The stored copy is fully on the shelf: its state is on-shelf and remaining equals total, so
    // the ended loans are not carried over into it.
    QCOMPARE(copy.value(0).toString(), state::kOnShelf);
    QCOMPARE(copy.value(1).toInt(), held);
    QCOMPARE(copy.value(2).toInt(), held);
    // Releases the result set before further statements run on the same database.
    copy.finish();
    QCOMPARE(openLoanCount(*db, "R1") + openLoanCount(*db, "R2"), 0);
    // Back on the shelf, no copy counts as lent and the title lends again.
    const qint64 newId = reshelve(*db, kDeskOperator, bookKind(), writeOffId, kToday);
    QVERIFY(!findForWriteOff(*db, bookKind(), number, oneToOne).first().out);
    QCOMPARE(db->scalar(R"(select "馆内剩余" from "书籍资料" where "ID"=?)", {newId}).toInt(), held);
    lendBooks(*db, kDeskOperator, "R2", {newId}, oneToOne, kToday);
    QCOMPARE(openLoanCount(*db, "R2"), 1);
}

void TestWriteOffs::reshelvingBringsTheRowBack()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    const qint64 oldId = bookId(*db, "B3"); // lent out, 在馆状态 借出
    // Backdates the entry date so that reshelving can be seen to reset it to the reshelving day.
    db->exec(R"(update "书籍资料" set "入库时间"=? where "ID"=?)", {dateToDb(QDate(2020, 1, 1)), oldId});
    const qint64 writeOffId = writeOffOf(*db, bookKind(), "B3");
    const Operator clerk {"前台", {Right::BasicOperations}};
    // An operator with only basic rights cannot reshelve.
    QVERIFY(!test::errorOf([&] { reshelve(*db, clerk, bookKind(), writeOffId, kToday); }).isEmpty());
    // Reshelved a day later: the row gets a new id, the number B3 now resolves to it, and its
    // entry date becomes that day.
    const qint64 newId = reshelve(*db, kDeskOperator, bookKind(), writeOffId, kToday.addDays(1));
    QVERIFY(newId != oldId);
    QCOMPARE(bookId(*db, "B3"), newId);
    QSqlQuery q = db->exec(
        R"(select "书籍名称","书籍价格","入库时间","在馆状态","藏书总量" from "书籍资料" where "ID"=?)", {newId});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("西游记"));
    QCOMPARE(Money::fromVariant(q.value(1)).fen(), 2800);
    QCOMPARE(dateFromDb(q.value(2)), kToday.addDays(1));
    QCOMPARE(q.value(3).toString(), state::kOnShelf);
    QCOMPARE(q.value(4).toInt(), 1);
    QCOMPARE(rows(*db, "书籍注销"), 0);
    // The first reshelve deleted the write-off record, so a second one fails.
    QCOMPARE(test::errorOf([&] { reshelve(*db, kDeskOperator, bookKind(), writeOffId, kToday); }),
        QString("该注销记录已经不存在！"));
}

void TestWriteOffs::reshelvingInBatch()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    const QList<qint64> ids {writeOffOf(*db, bookKind(), "B1"), writeOffOf(*db, bookKind(), "B2")};
    QList<qint64> seen;
    // The callback sees the counts 1 and 2 out of 2, and done is the number of rows reshelved.
    const qint64 done = reshelveAll(*db, kDeskOperator, bookKind(), ids, kToday, [&](qint64 n, qint64 total) {
        seen << n;
        return total == 2;
    });
    QCOMPARE(done, 2);
    QCOMPARE(seen, QList<qint64>({1, 2}));
    QCOMPARE(rows(*db, "书籍注销"), 0);
    QCOMPARE(rows(*db, "书籍资料"), 9);
    // deleteWriteOff drops B5's write-off record without reshelving, so B5 leaves both tables:
    // books go from 9 to 8 and write-offs stay at 0.
    deleteWriteOff(*db, kDeskOperator, bookKind(), writeOffOf(*db, bookKind(), "B5"));
    QCOMPARE(rows(*db, "书籍注销"), 0);
    QCOMPARE(rows(*db, "书籍资料"), 8);
}

void TestWriteOffs::periodicals()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillPeriodicals(*db);
    const HoldingKind &kind = periodicalKind();
    // Periodicals use their own tables: the write-off empties the periodical loan list and names
    // reader P1 in the remark.
    lendBooks(*db, kDeskOperator, "P1", {periodicalId(*db, "Q1")}, true, kLendingDay, kind);
    const QList<WriteOffCandidate> q1 = findForWriteOff(*db, kind, "Q1", true);
    QVERIFY(q1.first().out);
    const qint64 id = writeOffItem(*db, kDeskOperator, kind, {q1.first().id, kToday, "遗失", ""});
    QCOMPARE(rows(*db, "期刊借阅清单"), 0);
    QCOMPARE(db->scalar(R"(select "期刊名称" from "期刊注销" where "ID"=?)", {id}).toString(), QString("读者"));
    QVERIFY(db->scalar(R"(select "备注" from "期刊注销" where "ID"=?)", {id}).toString().contains("读者P1"));
    const qint64 back = reshelve(*db, kDeskOperator, kind, id, kToday);
    QCOMPARE(periodicalId(*db, "Q1"), back);
    QCOMPARE(db->scalar(R"(select "在馆状态" from "期刊资料" where "ID"=?)", {back}).toString(), state::kOnShelf);
    QCOMPARE(rows(*db, "期刊注销"), 0);
}

void TestWriteOffs::search()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    writeOffOf(*db, bookKind(), "B1");
    writeOffOf(*db, bookKind(), "B2");
    // Counts the write-offs that match a search, using the count SQL of a query filtered by
    // writeOffSearch.
    auto count = [&](const QString &text) {
        query::RecordQuery q = writeOffQuery(bookKind());
        q.where(writeOffSearch(*db, bookKind(), text));
        const query::SqlFragment c = q.countSql();
        return db->scalar(c.sql, c.params).toInt();
    };
    // b1 matches the number B1 whatever its case; 水浒 matches part of the title of B2.
    QCOMPARE(count("b1"), 1);
    QCOMPARE(count("水浒"), 1);
    QCOMPARE(count("B"), 0); // no such number, no title holding it
    // Blank text is refused, with a message that names the kind of holding.
    QCOMPARE(test::errorOf([&] { writeOffSearch(*db, bookKind(), " "); }), QString("请输入书籍编号或书籍名称！"));
    QCOMPARE(test::errorOf([&] { writeOffSearch(*db, periodicalKind(), ""); }), QString("请输入期刊编号或期刊名称！"));
}

QTEST_GUILESS_MAIN(TestWriteOffs)
#include "tst_write_offs.moc"
