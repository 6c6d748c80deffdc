/*
 * Checks the loss-fine rules against a fresh database per test, filled by fillCirculation. Typed
 * amounts are parsed into fen or refused with one of two messages, and a saved fine copies the
 * reader's details while leaving loans, catalogue and deposits as they were. When a fine names one
 * of the reader's open loans, that loan ends and the lost copy is written off or, when copies
 * remain, the holding shrinks by one. The list's date, reader and name filters are checked by
 * counting rows through lossFinesQuery.
 */
#include "loss_fines.h"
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

const QDate kToday(2026, 5, 1);

// What a loss fine must leave alone: the loans, the catalogue and the deposits.
QString untouched(Database &db)
{
    // Joins six scalar results with slashes, so one string comparison shows whether any loan,
    // return or deposit row, copy count, on-shelf count or deposit total moved.
    QStringList out;
    for (const char *sql : {R"(select count(*) from "书籍借阅清单")", R"(select count(*) from "书籍归还清单")",
             R"(select count(*) from "读者充押金")", R"(select sum("馆内剩余") from "书籍资料")",
             R"(select count(*) from "书籍资料" where "在馆状态"='在馆')", R"(select sum("押金金额") from "读者资料")"})
        out << db.scalar(QString::fromUtf8(sql)).toString();
    return out.join(QLatin1Char('/'));
}

int countWhere(Database &db, const query::SqlFragment &f)
{
    // Adds the filter to the query from lossFinesQuery and runs its count SQL with the bound
    // parameters, so each filter is tested as that query applies it.
    query::RecordQuery q = lossFinesQuery();
    q.where(f);
    const query::SqlFragment c = q.countSql();
    return db.scalar(c.sql, c.params).toInt();
}

} // namespace

class TestLossFines : public QObject {
    Q_OBJECT

private slots:
    void amounts_data();
    void amounts();
    void savingRecordsTheFineAndNothingElse();
    void refusals();
    void theLostCopyIsWrittenOffWithTheFine_data();
    void theLostCopyIsWrittenOffWithTheFine();
    void searches();
};

void TestLossFines::amounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<qint64>("fen");
    // Empty and zero amounts get the enter-an-amount refusal; negative, non-numeric and
    // three-decimal ones get the wrong-amount refusal. Accepted text is trimmed first: " 20 "
    // gives 2000 fen, 12.5 gives 1250 and 0.01 gives 1.
    QTest::newRow("empty") << ""
                           << "请输入罚款金额！" << qint64(0);
    QTest::newRow("0") << "0"
                       << "请输入罚款金额！" << qint64(0);
    QTest::newRow("0.00") << "0.00"
                          << "请输入罚款金额！" << qint64(0);
    QTest::newRow("-20") << "-20"
                         << "罚款金额输入错误！" << qint64(0);
    QTest::newRow("abc") << "abc"
                         << "罚款金额输入错误！" << qint64(0);
    QTest::newRow("three places") << "1.255"
                                  << "罚款金额输入错误！" << qint64(0);
    QTest::newRow("20") << " 20 "
                        << "" << qint64(2000);
    QTest::newRow("12.5") << "12.5"
                          << "" << qint64(1250);
    QTest::newRow("0.01") << "0.01"
                          << "" << qint64(1);
}

void TestLossFines::amounts()
{
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QFETCH(qint64, fen);
    Money amount;
    // errorOf gives the thrown message, or empty when nothing is thrown; a refused parse leaves
    // amount at its default, which the rows expect to be 0 fen.
    QCOMPARE(test::errorOf([&] { amount = parseFineAmount(typed); }), refusal);
    QCOMPARE(amount.fen(), fen);
}

void TestLossFines::savingRecordsTheFineAndNothingElse()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    lendBooks(*db, kDeskOperator, "R1", {bookId(*db, "B1")}, true, kLendingDay);
    const QString before = untouched(*db);
    // A lost card does not stand in the way of a fine.
    const qint64 id = saveLossFine(*db, kDeskOperator, {" RL ", "25.5", " 红楼梦 ", kToday, "丢了"});
    QCOMPARE(untouched(*db), before);
    // Reader number and title are stored trimmed, name, sex and type come from RL's own row, and
    // 25.5 is kept as 2550 fen.
    QSqlQuery q = db->exec(R"(select "读者编号","读者姓名","读者性别","读者类型","罚款金额","书籍名称","罚款日期","备注"
                             from "丢失罚款" where "ID"=?)",
        {id});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("RL"));
    QCOMPARE(q.value(1).toString(), QString("挂失者"));
    QCOMPARE(q.value(2).toString(), QString("男"));
    QCOMPARE(q.value(3).toString(), QString("二本"));
    QCOMPARE(Money::fromVariant(q.value(4)).fen(), 2550);
    QCOMPARE(q.value(5).toString(), QString("红楼梦"));
    QCOMPARE(dateFromDb(q.value(6)), kToday);
    QCOMPARE(q.value(7).toString(), QString("丢了"));
    // A clerk holding only BasicOperations is refused the delete; kDeskOperator then removes the
    // row.
    const Operator clerk {"前台", {Right::BasicOperations}};
    QVERIFY(!test::errorOf([&] { deleteLossFine(*db, clerk, id); }).isEmpty());
    deleteLossFine(*db, kDeskOperator, id);
    QCOMPARE(db->scalar(R"(select count(*) from "丢失罚款")").toInt(), 0);
}

void TestLossFines::refusals()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    // lookupFineReader refuses a blank or unknown number and trims the one it finds.
    QCOMPARE(test::errorOf([&] { lookupFineReader(*db, " "); }), QString("请输入读者编号！"));
    QCOMPARE(test::errorOf([&] { lookupFineReader(*db, "X9"); }), QString("没有找到该读者编号！"));
    QCOMPARE(lookupFineReader(*db, " R2 ").name, QString("李四"));
    QCOMPARE(test::errorOf([&] {
        saveLossFine(*db, kDeskOperator, {"", "5", "", kToday, ""});
    }),
        QString("请先输入读者编号！"));
    // saveLossFine answers an unknown reader with the same message as a blank one.
    QCOMPARE(test::errorOf([&] {
        saveLossFine(*db, kDeskOperator, {"X9", "5", "", kToday, ""});
    }),
        QString("请先输入读者编号！"));
    QCOMPARE(test::errorOf([&] {
        saveLossFine(*db, kDeskOperator, {"R1", "0", "", kToday, ""});
    }),
        QString("请输入罚款金额！"));
    QCOMPARE(test::errorOf([&] {
        saveLossFine(*db, kDeskOperator, {"R1", "-20", "", kToday, ""});
    }),
        QString("罚款金额输入错误！"));
    QCOMPARE(db->scalar(R"(select count(*) from "丢失罚款")").toInt(), 0);
}

void TestLossFines::theLostCopyIsWrittenOffWithTheFine_data()
{
    QTest::addColumn<bool>("oneToOne");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("heldAfter"); // -1: the row is written off
    // A one-to-one copy and a one-to-many title with a single copy are removed; B6, with three
    // copies, keeps its row and drops to two.
    QTest::newRow("one-to-one") << true << "B1" << -1;
    QTest::newRow("one-to-many, one copy") << false << "B5" << -1;
    QTest::newRow("one-to-many, one of three") << false << "B6" << 2;
}

void TestLossFines::theLostCopyIsWrittenOffWithTheFine()
{
    QFETCH(bool, oneToOne);
    QFETCH(QString, number);
    QFETCH(int, heldAfter);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    const qint64 book = bookId(*db, number);
    // R1 borrows the lost copy and B2; R2's loan of B7 is there only to be named wrongly below.
    lendBooks(*db, kDeskOperator, "R1", {book, bookId(*db, "B2")}, oneToOne, kLendingDay);
    lendBooks(*db, kDeskOperator, "R2", {bookId(*db, "B7")}, oneToOne, kLendingDay);
    const QList<OpenLoan> loans = openLoansOfReader(*db, "R1");
    const auto lost = std::find_if(loans.begin(), loans.end(), [&](const OpenLoan &l) { return l.book.id == book; });
    QVERIFY(lost != loans.end());
    // Another reader's loan cannot be named: nothing is written.
    const qint64 otherLoan = openLoansOfReader(*db, "R2").first().serial;
    LossFine refused {"R1", "30", "", kToday, "", otherLoan, oneToOne};
    // A loan of another reader is refused with the already-returned message, the same one a second
    // fine on a finished loan gets.
    QCOMPARE(test::errorOf([&] { saveLossFine(*db, kDeskOperator, refused); }), QString("该借阅记录已经归还！"));
    QCOMPARE(db->scalar(R"(select count(*) from "丢失罚款")").toInt(), 0);

    // The title is left empty, so the stored title must come from the loan's book.
    const qint64 id = saveLossFine(*db, kDeskOperator, {"R1", "30", "", kToday, "赔偿", lost->serial, oneToOne});
    QCOMPARE(db->scalar(R"(select "书籍名称" from "丢失罚款" where "ID"=?)", {id}).toString(), lost->book.title);
    // The lost loan ended; the other stays.
    QCOMPARE(openLoanCount(*db, "R1"), 1);
    QCOMPARE(openLoansOfReader(*db, "R1").first().book.number, QString("B2"));
    if (heldAfter < 0) {
        QCOMPARE(bookId(*db, number), 0);
        QCOMPARE(db->scalar(R"(select "注销原因" from "书籍注销" where "书籍编号"=?)", {number}).toString(),
            QString("丢失"));
    } else {
        QSqlQuery q = db->exec(R"(select "藏书总量","馆内剩余" from "书籍资料" where "ID"=?)", {book});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), heldAfter);
        QCOMPARE(q.value(1).toInt(), heldAfter); // none counts as lent now
        QCOMPARE(db->scalar(R"(select count(*) from "书籍注销")").toInt(), 0);
    }
    // The same loan cannot be fined away twice.
    QCOMPARE(test::errorOf([&] {
        saveLossFine(*db, kDeskOperator, {"R1", "30", "", kToday, "", lost->serial, oneToOne});
    }),
        QString("该借阅记录已经归还！"));
    // Of the three attempts only the middle one wrote a fine.
    QCOMPARE(db->scalar(R"(select count(*) from "丢失罚款")").toInt(), 1);
}

void TestLossFines::searches()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    // Four fines: one the day before kToday, two on it for R1 and R2, and one the day after.
    saveLossFine(*db, kDeskOperator, {"R1", "5", "", QDate(2026, 4, 30), ""});
    saveLossFine(*db, kDeskOperator, {"R1", "5", "", QDate(2026, 5, 1), ""});
    saveLossFine(*db, kDeskOperator, {"R2", "5", "", QDate(2026, 5, 1), ""});
    saveLossFine(*db, kDeskOperator, {"R2", "5", "", QDate(2026, 5, 2), ""});
    // Both ends of the date range count, and a range whose end comes before its start matches
    // nothing.
    QCOMPARE(countWhere(*db, fineDateFilter(QDate(2026, 5, 1), QDate(2026, 5, 1))), 2);
    QCOMPARE(countWhere(*db, fineDateFilter(QDate(2026, 4, 30), QDate(2026, 5, 2))), 4);
    QCOMPARE(countWhere(*db, fineDateFilter(QDate(2026, 5, 2), QDate(2026, 5, 1))), 0);
    // The reader filter trims; the name filter matches R1's two fines by part of the name, and a
    // percent sign is taken literally, not as a wildcard.
    QCOMPARE(countWhere(*db, fineReaderFilter(" R2")), 2);
    QCOMPARE(countWhere(*db, fineNameFilter(db->kind(), "张")), 2);
    QCOMPARE(countWhere(*db, fineNameFilter(db->kind(), "%")), 0);
}

QTEST_GUILESS_MAIN(TestLossFines)
#include "tst_loss_fines.moc"
