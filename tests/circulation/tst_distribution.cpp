/*
 * Checks handing books out for keeps. The typed quantity is parsed, each line is checked against
 * the copies on the shelf and against lines already on the list, and distribute writes the records
 * and checks the stock again. Every test opens its own database in a temporary directory and loads
 * the circulation fixture before changing it. The later tests follow what handing out does to the
 * holding and shelf counts, how one-to-one mode writes the copy off, the two searches over the
 * records, and four threads distributing and lending one title at once.
 */
#include "distribution.h"
#include "write_offs.h"
#include "dates.h"
#include "states.h"
#include "circulation_fixture.h"
#include "test_database.h"

#include <QMutex>
#include <QTest>
#include <thread>

using namespace tushu;
using namespace tushu::circulation;
using namespace tushu::test;

namespace {

// The day every distribution and loan here is stamped with; amountsAndStock reads it back from the
// stored record.
const QDate kToday(2026, 4, 5);

// Looks the number up to an id and then the id up to a desk book, dereferencing the result, so
// callers pass only numbers still in the catalogue.
DeskBook book(Database &db, const QString &number)
{
    return *bookById(db, bookId(db, number));
}

// onShelf reads the copies left on the shelf and held reads the total holding; the tests compare
// the two to tell lent copies from copies handed out.
int onShelf(Database &db, const QString &number)
{
    return db.scalar(R"(select "馆内剩余" from "书籍资料" where "书籍编号"=?)", {number}).toInt();
}

int held(Database &db, const QString &number)
{
    return db.scalar(R"(select "藏书总量" from "书籍资料" where "书籍编号"=?)", {number}).toInt();
}

} // namespace

class TestDistribution : public QObject {
    Q_OBJECT

private slots:
    void quantities_data();
    void quantities();
    void amountsAndStock();
    void linesOfOneTitleTogether();
    void oneToOneWritesTheCopyOff();
    void distributedCopiesLeaveTheCollection();
    void searches();
    void desksDistributingAndLendingTheLastCopies();
};

// Each row pairs what the operator typed with the refusal expected, and an empty refusal means the
// text is accepted. The blank row and the padded " 5 " row show that surrounding spaces are
// dropped before the number is read.
void TestDistribution::quantities_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("empty") << " "
                           << "请输入发放数量！";
    QTest::newRow("0") << "0"
                       << "发放数量输入错误！";
    QTest::newRow("-1") << "-1"
                        << "发放数量输入错误！";
    QTest::newRow("1.5") << "1.5"
                         << "发放数量输入错误！";
    QTest::newRow("abc") << "abc"
                         << "发放数量输入错误！";
    QTest::newRow("5") << " 5 "
                       << "";
}

void TestDistribution::quantities()
{
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    // errorOf yields the message of the refusal thrown, or an empty string when the call returns,
    // which is what the accepted row compares with.
    QCOMPARE(test::errorOf([&] { parseQuantity(typed); }), refusal);
}

void TestDistribution::amountsAndStock()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    // B5 gets five copies at 12.50 so the refusal and the amount below have known numbers: six is
    // one more than the shelf holds.
    db->exec(
        R"(update "书籍资料" set "藏书总量"=5,"馆内剩余"=5,"书籍价格"='12.50',"作者信息"='吴敬梓' where "书籍编号"='B5')");
    const DeskBook b5 = book(*db, "B5");
    QCOMPARE(
        test::errorOf([&] { checkDistributionLine(b5, 6, {}, false); }), QString("此书馆内剩余数量小于发放数量！"));
    const DistributionLine line = checkDistributionLine(b5, 5, {}, false);
    // A recipient without a reader number: the typed name and type.
    distribute(*db, kDeskOperator, {"", "初一(2)班", "学生"}, {line}, false, kToday);
    QCOMPARE(onShelf(*db, "B5"), 0);
    QSqlQuery q
        = db->exec(R"(select "读者编号","读者姓名","读者类型","书籍编号","书籍名称","作者信息","书籍价格","发放数量",
                             "价值金额","发放日期","操作员" from "书籍发放")");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString());
    QCOMPARE(q.value(1).toString(), QString("初一(2)班"));
    QCOMPARE(q.value(2).toString(), QString("学生"));
    QCOMPARE(q.value(3).toString(), QString("B5"));
    QCOMPARE(q.value(4).toString(), QString("儒林外史"));
    QCOMPARE(q.value(5).toString(), QString("吴敬梓"));
    QCOMPARE(Money::fromVariant(q.value(6)).fen(), 1250);
    QCOMPARE(q.value(7).toInt(), 5);
    // The amount is price times quantity: 1250 fen times 5 gives 6250 fen.
    QCOMPARE(Money::fromVariant(q.value(8)).fen(), 6250);
    QCOMPARE(dateFromDb(q.value(9)), kToday);
    QCOMPARE(q.value(10).toString(), kDeskOperator.name);
    QVERIFY(!q.next());
    // The stock is checked again when writing: none left now.
    QCOMPARE(test::errorOf([&] {
        // The line checked earlier is reused as it is; at write time the refusal carries the book
        // number in brackets.
        distribute(*db, kDeskOperator, {"R1", "张三", "二本"}, {line}, false, kToday);
    }),
        QString("【B5】此书馆内剩余数量小于发放数量！"));
    // Deleting the record does not give the copies back.
    const qint64 id = db->scalar(R"(select "ID" from "书籍发放")").toLongLong();
    deleteDistribution(*db, kDeskOperator, id);
    QCOMPARE(onShelf(*db, "B5"), 0);
}

void TestDistribution::linesOfOneTitleTogether()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    const DeskBook b6 = book(*db, "B6"); // three on the shelf
    QList<DistributionLine> lines {checkDistributionLine(b6, 2, {}, false)};
    // B6 starts with three on the shelf, and checking a line counts the quantities already on the
    // list. So 2 and then 2 more is refused (4 > 3), while 2 and then 1 fits exactly and empties
    // the shelf.
    QCOMPARE(
        test::errorOf([&] { checkDistributionLine(b6, 2, lines, false); }), QString("此书馆内剩余数量小于发放数量！"));
    lines << checkDistributionLine(b6, 1, lines, false);
    distribute(*db, kDeskOperator, {"R1", "张三", "二本"}, lines, false, kToday);
    QCOMPARE(onShelf(*db, "B6"), 0);
    QCOMPARE(db->scalar(R"(select sum("发放数量") from "书籍发放" where "读者编号"='R1')").toInt(), 3);
}

void TestDistribution::oneToOneWritesTheCopyOff()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    const DeskBook b1 = book(*db, "B1");
    // In one-to-one mode each row is a single copy. A quantity of 2 is refused, B3 (not on the
    // shelf) is refused, and a copy already on the list counts as not on the shelf.
    QCOMPARE(test::errorOf([&] { checkDistributionLine(b1, 2, {}, true); }), QString("一对一模式下每次只能发放一本！"));
    QCOMPARE(test::errorOf([&] { checkDistributionLine(book(*db, "B3"), 1, {}, true); }), QString("此书不在馆内！"));
    const QList<DistributionLine> lines {checkDistributionLine(b1, 1, {}, true)};
    QCOMPARE(test::errorOf([&] { checkDistributionLine(b1, 1, lines, true); }), QString("此书不在馆内！"));
    distribute(*db, kDeskOperator, {"R2", "李四", "二本"}, lines, true, kToday);
    QCOMPARE(bookId(*db, "B1"), 0); // no longer in the catalogue: it cannot be lent
    // The write-off record keeps the distribution as its reason, and exactly one distribution
    // record names the copy.
    QCOMPARE(db->scalar(R"(select "注销原因" from "书籍注销" where "书籍编号"='B1')").toString(), QString("书籍发放"));
    QCOMPARE(db->scalar(R"(select count(*) from "书籍发放" where "书籍编号"='B1')").toInt(), 1);
}

void TestDistribution::distributedCopiesLeaveTheCollection()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    // B6: three held, all on the shelf; one lent, then two handed out for keeps.
    lendBooks(*db, kDeskOperator, "R1", {bookId(*db, "B6")}, false, kToday);
    distribute(*db, kDeskOperator, {"", "初一(2)班", "学生"}, {checkDistributionLine(book(*db, "B6"), 2, {}, false)},
        false, kToday);
    QCOMPARE(held(*db, "B6"), 1);
    QCOMPARE(onShelf(*db, "B6"), 0);
    // Only the loan counts as out: once it is back, nothing is.
    const qint64 serial = db->scalar(R"(select "序号" from "书籍借阅清单" where "读者索引"='R1')").toLongLong();
    // Returning the one loan puts that copy back, so holding and shelf are both 1.
    returnLoans(*db, kDeskOperator, "R1", {serial}, false, kToday);
    QCOMPARE(held(*db, "B6"), 1);
    QCOMPARE(onShelf(*db, "B6"), 1);
    // findForWriteOff reports the title as not out once its only loan is back.
    QVERIFY(!findForWriteOff(*db, bookKind(), "B6", false).first().out);
    // Handing out more than the shelf holds changes nothing.
    QCOMPARE(test::errorOf([&] {
        // This line is built directly, skipping checkDistributionLine, so only the check at write
        // time stands between it and the stock.
        distribute(*db, kDeskOperator, {"", "班级", ""}, {{book(*db, "B6"), 2}}, false, kToday);
    }),
        QString("【B6】此书馆内剩余数量小于发放数量！"));
    QCOMPARE(held(*db, "B6"), 1);
    QCOMPARE(onShelf(*db, "B6"), 1);
    QCOMPARE(db->scalar(R"(select sum("发放数量") from "书籍发放")").toInt(), 2);
}

void TestDistribution::searches()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    distribute(*db, kDeskOperator, {"R1", "张三", "二本"}, {checkDistributionLine(book(*db, "B6"), 1, {}, false)},
        false, kToday);
    distribute(
        *db, kDeskOperator, {"", "王老师", ""}, {checkDistributionLine(book(*db, "B4"), 1, {}, false)}, false, kToday);
    // Counts the distribution records a search fragment matches, by adding it to the records query
    // and running that query's count SQL.
    auto count = [&](const query::SqlFragment &f) {
        query::RecordQuery q = distributionQuery();
        q.where(f);
        const query::SqlFragment c = q.countSql();
        return db->scalar(c.sql, c.params).toInt();
    };
    // Each search finds one record: the book number matches regardless of case and the title by a
    // part of it. The reader search finds the record with a number, and by a part of the name it
    // finds the one without.
    QCOMPARE(count(distributionBookSearch(*db, "b6")), 1);
    QCOMPARE(count(distributionBookSearch(*db, "演义")), 1);
    QCOMPARE(count(distributionReaderSearch(*db, "R1")), 1);
    QCOMPARE(count(distributionReaderSearch(*db, "老师")), 1);
    // Empty and blank search terms are refused.
    QCOMPARE(test::errorOf([&] { distributionBookSearch(*db, ""); }), QString("请输入书籍编号或书籍名称！"));
    QCOMPARE(test::errorOf([&] { distributionReaderSearch(*db, " "); }), QString("请输入读者编号或读者名称！"));
}

// Desks distributing and desks lending the last copies of one title at once: the shelf
// count never goes below 0, and what was handed out and lent adds up to what was there.
void TestDistribution::desksDistributingAndLendingTheLastCopies()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    // Six copies and a loan limit of 100, so that only the stock, not the readers' limits, can
    // refuse a desk.
    constexpr int kCopies = 6;
    db->exec(R"(update "书籍资料" set "藏书总量"=?,"馆内剩余"=? where "书籍编号"='B6')", {kCopies, kCopies});
    db->exec(R"(update "读者类型" set "书籍借出册数"='100')");
    const qint64 b6 = bookId(*db, "B6");
    QMutex mutex;
    QStringList databaseErrors;
    int handedOut = 0;
    // Desks 0 and 2 hand out two copies per round; desk 1 lends to R1 and desk 3 to R2, one copy
    // per round. Over four rounds they ask for 24 copies out of 6, so most calls are refused, and
    // handedOut grows only after a call returns.
    auto desk = [&](int number) {
        QString error;
        std::unique_ptr<Database> own = test::anotherConnection(*db, &error);
        if (!own) {
            QMutexLocker lock(&mutex);
            databaseErrors << error;
            return;
        }
        for (int round = 0; round < 4; ++round) {
            try {
                if (number % 2 == 0) {
                    const DeskBook b = *bookById(*own, b6);
                    distribute(*own, kDeskOperator, {"", "班级", ""}, {{b, 2}}, false, kToday);
                    QMutexLocker lock(&mutex);
                    handedOut += 2;
                } else {
                    lendBooks(*own, kDeskOperator, number % 4 == 1 ? "R1" : "R2", {b6}, false, kToday);
                    QMutexLocker lock(&mutex);
                    handedOut += 1;
                }
            } catch (const DbError &e) {
                QMutexLocker lock(&mutex);
                databaseErrors << e.message();
            } catch (const Error &) {
                // None left: the refusal a librarian reads.
            }
        }
    };
    std::vector<std::thread> desks;
    for (int d = 0; d < 4; ++d)
        desks.emplace_back(desk, d);
    for (std::thread &t : desks)
        t.join();
    QVERIFY2(databaseErrors.isEmpty(), qPrintable(databaseErrors.value(0)));
    // The threads are joined, so the counters are read without the lock; every success took its
    // copies off the shelf exactly once, so the shelf is 6 minus handedOut.
    QCOMPARE(onShelf(*db, "B6"), kCopies - handedOut);
    QVERIFY(onShelf(*db, "B6") >= 0);
    const int lent = db->scalar(R"(select count(*) from "书籍借阅清单")").toInt();
    const int given = db->scalar(R"(select coalesce(sum("发放数量"),0) from "书籍发放")").toInt();
    // Each success wrote either one loan row or one distribution of two, so the rows add up to
    // handedOut.
    QCOMPARE(lent + given, handedOut);
    // What was handed out left the collection; what is lent is all that counts as out.
    QCOMPARE(held(*db, "B6"), kCopies - given);
    // Handed-out copies left the holding, while lent copies still count in it, so the gap between
    // holding and shelf equals the open loans.
    QCOMPARE(held(*db, "B6") - onShelf(*db, "B6"), lent);
}

QTEST_GUILESS_MAIN(TestDistribution)
#include "tst_distribution.moc"
