// What a reader does for himself on the web side, against the lending, return and renewal
// desks: reservations that hold copies as the desks see them, requests to return, online
// renewals, the two lists and the account.

#include "self_service.h"
#include "circulation_fixture.h"
#include "dates.h"
#include "housekeeping.h"
#include "states.h"
#include "test_database.h"

#include <QMutex>
#include <QTest>
#include <thread>

using namespace tushu;
using namespace tushu::circulation;
using namespace tushu::test;

namespace {

// kToday is the fixture's lending day. Reservations last kReservationDays, which library() writes
// into the system settings, and R1's desk loans run kLoanDays.
const QDate kToday = kLendingDay;
constexpr int kReservationDays = 7;
constexpr int kLoanDays = 30;

// The fixture in the mode asked, reservations lasting a week, R1 with a telephone.
std::unique_ptr<Database> library(const QTemporaryDir &dir, bool oneToOne)
{
    // A null database is handed back unchanged; OPEN_LIBRARY then ends the test function with no
    // checks run.
    std::unique_ptr<Database> db = libraryDatabase(dir);
    if (!db)
        return db;
    fillCirculation(*db);
    db->exec(R"(update "参数设置" set "一对一"=?)", {oneToOne ? 1 : 0});
    db->exec(R"(update "系统信息" set "预约天数"=?)", {kReservationDays});
    // R1's telephone and department and B1's class code are checked in reservation rows and return
    // requests.
    db->exec(R"(update "读者资料" set "联系电话"='13800000001',"单位部门"='一班' where "读者编号"='R1')");
    db->exec(R"(update "书籍资料" set "中图分类"='I242' where "书籍编号"='B1')");
    return db;
}

QString stateOf(Database &db, const QString &number)
{
    return db.scalar(R"(select "在馆状态" from "书籍资料" where "书籍编号"=?)", {number}).toString();
}

int onShelf(Database &db, const QString &number)
{
    return db.scalar(R"(select "馆内剩余" from "书籍资料" where "书籍编号"=?)", {number}).toInt();
}

// Counts every row for the reader and book, lapsed or not.
int reservations(Database &db, const QString &reader, const QString &number)
{
    return db
        .scalar(R"(select count(*) from "读者预定" where "读者编号"=? and "书籍索引"=?)", {reader, bookId(db, number)})
        .toInt();
}

// Lends at the desk and gives the loan's 序号.
qint64 lend(Database &db, const QString &reader, const QString &number, bool oneToOne, const QDate &on = kToday)
{
    lendBooks(db, kDeskOperator, reader, {bookId(db, number)}, oneToOne, on);
    // The highest serial is the newest loan, so after a return and a fresh lending this gives the
    // new loan.
    return db
        .scalar(R"(select max("序号") from "书籍借阅清单" where "读者索引"=? and "书籍索引"=?)",
            {reader, bookId(db, number)})
        .toLongLong();
}

// The data rows of a test run in both modes.
void bothModes()
{
    QTest::addColumn<bool>("oneToOne");
    QTest::newRow("one-to-one") << true;
    QTest::newRow("one-to-many") << false;
}

// Gives the text of the error that action throws; the tests expect an empty text when action
// succeeds.
QString webRefusal(const std::function<void()> &action)
{
    return test::errorOf(action);
}

} // namespace

// Opens the fixture in a test function; returns from it when no database can be had.
#define OPEN_LIBRARY(db, oneToOne)                                                                                     \
    QTemporaryDir db##Dir;                                                                                             \
    auto db = library(db##Dir, oneToOne);                                                                              \
    if (!db)                                                                                                           \
        return;

class TestSelfService : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs each test once per row that its _data slot adds.
    void reserving_data();
    void reserving();
    void aReservationHoldsTheCopyAtTheDesk_data();
    void aReservationHoldsTheCopyAtTheDesk();
    void oneToManyLendingEndsOnlyTheReadersReservation();
    void cancelling();
    void reservationsLapse_data();
    void reservationsLapse();
    void requestingAReturn();
    void renewalRefusals_data();
    void renewalRefusals();
    void onlineRenewalsAreCountedPerLoan();
    void favouritesAndCart();
    void accountAmountsAreTheReturnDesks();
    void pastLoansComeInPages();
    void lendingAndReservingAtOnce_data();
    void lendingAndReservingAtOnce();
};

void TestSelfService::reserving_data()
{
    QTest::addColumn<bool>("oneToOne");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("before"); // reservations made before: "reader book", "reader book lapsed"
    QTest::addColumn<QString>("refusal"); // empty: reserved
    const QStringList none;
    QTest::newRow("on the shelf") << true << "R1"
                                  << "B1" << none << "";
    QTest::newRow("lost card") << true << "RL"
                               << "B1" << none << "该读者已经挂失！";
    QTest::newRow("expired card") << true << "RX"
                                  << "B1" << none << "该读者已经过期！";
    QTest::newRow("unknown reader") << true << "X9"
                                    << "B1" << none << "没有找到该读者编号！";
    QTest::newRow("unknown book") << true << "R1"
                                  << "" << none << "没有找到该书籍！";
    // B3 is lent out in this fixture, so one-to-one it is not in the library, and one-to-many no
    // copy of it is left.
    QTest::newRow("lent out") << true << "R1"
                              << "B3" << none << "此书不在馆内！";
    QTest::newRow("reserved by another reader") << true << "R1"
                                                << "B4" << QStringList {"0007 B4"} << "此书已经被预定！";
    // 0007 already holds B4, so the refusal is the one for a repeat, not the one for another
    // reader's hold.
    QTest::newRow("reserved before by this reader") << true << "0007"
                                                    << "B4" << QStringList {"0007 B4"} << "您已经预约了此书！";
    // A copy still marked reserved whose reservation lapsed is on the shelf again.
    QTest::newRow("marked reserved, reservation lapsed") << true << "R1"
                                                         << "B4" << QStringList {"R2 B4 lapsed"} << "";
    // R1 may have 2 books, so two valid reservations reach the limit; with one of them lapsed
    // there is room.
    QTest::newRow("the limit counts reservations")
        << true << "R1"
        << "B1" << QStringList {"R1 B5", "R1 B7"} << "借阅数量已经到达可借数量！";
    QTest::newRow("lapsed reservations do not count") << true << "R1"
                                                      << "B1" << QStringList {"R1 B5", "R1 B7 lapsed"} << "";
    // One-to-many, B6 has three copies; with two held by R2 and 0007, one is left for R1.
    QTest::newRow("many: copies left") << false << "R1"
                                       << "B6" << QStringList {"R2 B6", "0007 B6"} << "";
    // B4's remaining copies are all held by R2 and 0007, so none is free; once one of those holds
    // lapses, R1 gets it.
    QTest::newRow("many: the copies left are held") << false << "R1"
                                                    << "B4" << QStringList {"R2 B4", "0007 B4"} << "此书馆内剩余不足！";
    QTest::newRow("many: a lapsed reservation holds nothing") << false << "R1"
                                                              << "B4" << QStringList {"R2 B4", "0007 B4 lapsed"} << "";
    QTest::newRow("many: none left") << false << "R1"
                                     << "B3" << none << "此书馆内剩余不足！";
    // A reader may hold only one reservation of a title, even when copies are left.
    QTest::newRow("many: once per reader") << false << "R2"
                                           << "B6" << QStringList {"R2 B6"} << "您已经预约了此书！";
}

void TestSelfService::reserving()
{
    QFETCH(bool, oneToOne);
    QFETCH(QString, reader);
    QFETCH(QString, number);
    QFETCH(QStringList, before);
    QFETCH(QString, refusal);
    OPEN_LIBRARY(db, oneToOne);
    // Each entry is 'reader book', with a third word for a lapsed one. Both kinds start three days
    // back; a lapsed one ended yesterday and a valid one ends in three days.
    for (const QString &r : before) {
        const QStringList p = r.split(' ');
        const bool lapsed = p.size() > 2;
        reserve(*db, p[0], p[1], kToday.addDays(-3), lapsed ? kToday.addDays(-1) : kToday.addDays(3));
    }
    const qint64 id = number.isEmpty() ? 999999 : bookId(*db, number);
    const QString stateBefore = number.isEmpty() ? QString() : stateOf(*db, number);
    const int shelfBefore = number.isEmpty() ? 0 : onShelf(*db, number);
    const int rowsBefore = db->scalar(R"(select count(*) from "读者预定")").toInt();
    QCOMPARE(webRefusal([&] { reserveBook(*db, reader, id, kToday); }), refusal);
    // A refusal leaves the reservation rows and the book's state as they were.
    if (!refusal.isEmpty()) {
        QCOMPARE(db->scalar(R"(select count(*) from "读者预定")").toInt(), rowsBefore);
        if (!number.isEmpty())
            QCOMPARE(stateOf(*db, number), stateBefore);
        return;
    }
    QCOMPARE(reservations(*db, reader, number), 1);
    // Only one-to-one marks the copy reserved; one-to-many its state stays as it was, and in both
    // modes the on-shelf count is left alone.
    QCOMPARE(stateOf(*db, number), oneToOne ? state::kReserved : stateBefore);
    QCOMPARE(onShelf(*db, number), shelfBefore);
    // Every row that succeeds is R1's, so the copied name and phone are R1's. The third column
    // checked holds the book number, the title and class code are copied from the book row, and
    // the reservation ends kReservationDays, 7 days, after today.
    QSqlQuery q = db->exec(R"(select "读者姓名","联系电话","当前本数","书籍名称","中图分类","预定日期","终止日期"
        from "读者预定" where "读者编号"=? and "书籍索引"=?)",
        {reader, id});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("张三"));
    QCOMPARE(q.value(1).toString(), QString("13800000001"));
    QCOMPARE(q.value(2).toString(), number);
    QCOMPARE(q.value(3).toString(), db->scalar(R"(select "书籍名称" from "书籍资料" where "ID"=?)", {id}).toString());
    QCOMPARE(q.value(4).toString(), db->scalar(R"(select "中图分类" from "书籍资料" where "ID"=?)", {id}).toString());
    QCOMPARE(dateFromDb(q.value(5)), kToday);
    QCOMPARE(dateFromDb(q.value(6)), kToday.addDays(kReservationDays));
}

void TestSelfService::aReservationHoldsTheCopyAtTheDesk_data()
{
    QTest::addColumn<bool>("oneToOne");
    QTest::addColumn<QString>("refusal"); // the desk's answer to another reader
    QTest::newRow("one-to-one") << true << "此书已经被R1号读者预定！";
    QTest::newRow("one-to-many") << false << "此书馆内剩余不足！";
}

void TestSelfService::aReservationHoldsTheCopyAtTheDesk()
{
    QFETCH(bool, oneToOne);
    QFETCH(QString, refusal);
    OPEN_LIBRARY(db, oneToOne);
    // R1 holds B1 through the web before R2 comes to the desk.
    reserveBook(*db, "R1", bookId(*db, "B1"), kToday);
    const DeskBook b1 = *bookById(*db, bookId(*db, "B1"));
    const DeskReader r2 = lookupReader(*db, "R2", ReaderCheck::Lend, kToday);
    // R2 is refused both by the check alone and by a full lending, whose text carries the book
    // number in front; nothing is lent and R1's hold stays.
    QCOMPARE(webRefusal([&] { checkBookForLoan(*db, r2, b1, {}, oneToOne, kToday); }), refusal);
    QCOMPARE(webRefusal([&] { lend(*db, "R2", "B1", oneToOne); }), "【B1】" + refusal);
    QCOMPARE(openLoanCount(*db, "R2"), 0);
    QCOMPARE(reservations(*db, "R1", "B1"), 1);

    const DeskReader r1 = lookupReader(*db, "R1", ReaderCheck::Lend, kToday);
    // The holder passes the same check, and lending to the holder ends the reservation.
    checkBookForLoan(*db, r1, b1, {}, oneToOne, kToday);
    lend(*db, "R1", "B1", oneToOne);
    QCOMPARE(openLoanCount(*db, "R1"), 1);
    QCOMPARE(reservations(*db, "R1", "B1"), 0);
    // One-to-one, the copy row turns lent and keeps 1 on the shelf; one-to-many, the state stays
    // on the shelf and the count reaches 0.
    QCOMPARE(stateOf(*db, "B1"), oneToOne ? state::kLent : state::kOnShelf);
    QCOMPARE(onShelf(*db, "B1"), oneToOne ? 1 : 0);
}

void TestSelfService::oneToManyLendingEndsOnlyTheReadersReservation()
{
    OPEN_LIBRARY(db, false);
    // Three copies of B6: R1 and R2 hold one each, one is free for anybody.
    reserveBook(*db, "R1", bookId(*db, "B6"), kToday);
    reserveBook(*db, "R2", bookId(*db, "B6"), kToday);
    // 0007 takes the one free copy; the other two are held, so a second loan to 0007 and RF's
    // reservation are both refused.
    lend(*db, "0007", "B6", false);
    QCOMPARE(webRefusal([&] { lend(*db, "0007", "B6", false); }), QString("【B6】此书馆内剩余不足！"));
    QCOMPARE(webRefusal([&] { reserveBook(*db, "RF", bookId(*db, "B6"), kToday); }), QString("此书馆内剩余不足！"));
    // R1's loan takes the copy R1 held: only R1's reservation ends, and one copy, held by R2, is
    // still counted on the shelf.
    lend(*db, "R1", "B6", false);
    QCOMPARE(reservations(*db, "R1", "B6"), 0);
    QCOMPARE(reservations(*db, "R2", "B6"), 1);
    QCOMPARE(onShelf(*db, "B6"), 1);
    lend(*db, "R2", "B6", false);
    // R2's loan ends the last reservation and leaves no copy.
    QCOMPARE(db->scalar(R"(select count(*) from "读者预定")").toInt(), 0);
    QCOMPARE(onShelf(*db, "B6"), 0);
}

void TestSelfService::cancelling()
{
    OPEN_LIBRARY(db, true);
    const qint64 b1 = bookId(*db, "B1");
    reserveBook(*db, "R1", b1, kToday);
    // R2 holds nothing, so the cancel is refused.
    QCOMPARE(webRefusal([&] { cancelReservation(*db, "R2", b1, kToday); }), QString("没有找到该预约！"));
    // The reader number is trimmed, so ' R1 ' cancels R1's reservation and the copy is back on the
    // shelf.
    cancelReservation(*db, " R1 ", b1, kToday);
    QCOMPARE(stateOf(*db, "B1"), state::kOnShelf);
    QCOMPARE(reservations(*db, "R1", "B1"), 0);
    // A cancelled reservation cannot be cancelled a second time.
    QCOMPARE(webRefusal([&] { cancelReservation(*db, "R1", b1, kToday); }), QString("没有找到该预约！"));

    // Another valid reservation keeps the copy held.
    reserveBook(*db, "R1", b1, kToday);
    reserve(*db, "R2", "B1", kToday, kToday.addDays(2));
    cancelReservation(*db, "R1", b1, kToday);
    // R2's hold, still valid, keeps the copy marked reserved after R1 cancels.
    QCOMPARE(stateOf(*db, "B1"), state::kReserved);
}

void TestSelfService::reservationsLapse_data()
{
    bothModes();
}

void TestSelfService::reservationsLapse()
{
    QFETCH(bool, oneToOne);
    OPEN_LIBRARY(db, oneToOne);
    reserveBook(*db, "R1", bookId(*db, "B1"), kToday);
    // The reservation ends on lastDay, which is today plus 7.
    const QDate lastDay = kToday.addDays(kReservationDays);
    // On the last day nothing lapses and R2 is still refused: the end day is inclusive.
    QCOMPARE(clearExpiredReservations(*db, lastDay), 0);
    QVERIFY(!webRefusal([&] { lend(*db, "R2", "B1", oneToOne, lastDay); }).isEmpty());
    // From the next day the reservation is cleared, B1 is on the shelf, and R2 may borrow it.
    QCOMPARE(clearExpiredReservations(*db, lastDay.addDays(1)), 1);
    QCOMPARE(stateOf(*db, "B1"), state::kOnShelf);
    lend(*db, "R2", "B1", oneToOne, lastDay.addDays(1));
    QCOMPARE(openLoanCount(*db, "R2"), 1);
}

void TestSelfService::requestingAReturn()
{
    OPEN_LIBRARY(db, true);
    const qint64 loan = lend(*db, "R1", "B1", true);
    const qint64 other = lend(*db, "R2", "B2", true);
    // Another reader's loan and a serial that belongs to no loan get the same not-found refusal.
    QCOMPARE(webRefusal([&] { requestReturn(*db, "R1", other, kToday); }), QString("没有找到该借阅记录！"));
    QCOMPARE(webRefusal([&] { requestReturn(*db, "R1", 999999, kToday); }), QString("没有找到该借阅记录！"));
    requestReturn(*db, "R1", loan, kToday.addDays(3));
    // A loan can be asked back only once; the second request is refused.
    QCOMPARE(webRefusal([&] { requestReturn(*db, "R1", loan, kToday.addDays(4)); }), QString("已经申请归还！"));
    // The listing joins reader, book and request: one entry with R1's details, B1 and the request
    // day kToday+3.
    const QList<ReturnRequest> requests = listReturnRequests(*db);
    QCOMPARE(requests.size(), 1);
    const ReturnRequest &r = requests.first();
    QCOMPARE(r.reader, QString("R1"));
    QCOMPARE(r.name, QString("张三"));
    QCOMPARE(r.department, QString("一班"));
    QCOMPARE(r.phone, QString("13800000001"));
    QCOMPARE(r.title, QString("红楼梦"));
    QCOMPARE(r.classCode, QString("I242"));
    QCOMPARE(r.bookNumber, QString("B1"));
    QCOMPARE(r.bookId, bookId(*db, "B1"));
    QCOMPARE(r.requested, kToday.addDays(3));
    // The account flags the loan as asked back.
    QVERIFY(readerAccount(*db, "R1", kToday.addDays(4)).loans.first().returnRequested);

    // The request ends with the loan: the copy lent again may be asked back again.
    returnLoans(*db, kDeskOperator, "R1", {loan}, true, kToday.addDays(5));
    // The return deletes the request. lend gives the new loan's serial, which has no request yet,
    // so a new one is accepted.
    QCOMPARE(db->scalar(R"(select count(*) from "申请归还")").toInt(), 0);
    const qint64 again = lend(*db, "R1", "B1", true, kToday.addDays(5));
    QVERIFY(!readerAccount(*db, "R1", kToday.addDays(5)).loans.first().returnRequested);
    requestReturn(*db, "R1", again, kToday.addDays(5));
}

void TestSelfService::renewalRefusals_data()
{
    QTest::addColumn<bool>("oneToOne");
    QTest::addColumn<QString>("change"); // what happens between the loan and the renewal
    QTest::addColumn<int>("day"); // days after the lending day
    QTest::addColumn<QString>("refusal");
    QTest::newRow("allowed") << true << "" << 5 << "";
    // R1's loan is due kToday+30: renewing on that day is allowed, and the next day it is refused
    // as overdue.
    QTest::newRow("due today") << true << "" << kLoanDays << "";
    QTest::newRow("overdue") << true << "" << kLoanDays + 1 << "此书已超期，请到服务台办理续借！";
    // This row runs one-to-many so that R2 can still reserve B6 while R1 has a copy out;
    // one-to-one, a lent copy cannot be reserved.
    QTest::newRow("reserved by another reader") << false << "reserved" << 5 << "此书已被其他读者预定，不能续借！";
    // R1's own reservation does not block R1's renewal.
    QTest::newRow("own reservation") << false << "own reservation" << 5 << "";
    QTest::newRow("lost card") << true << "lost" << 5 << "该读者已经挂失！";
    QTest::newRow("expired card") << true << "expired" << 5 << "该读者已经过期！";
    QTest::newRow("no online renewals") << true << "limit 0" << 5 << "网上续借次数已满，请到服务台办理续借！";
    // R2 asks to renew R1's loan; R1's account is then not compared.
    QTest::newRow("not his loan") << true << "other reader" << 5 << "没有找到该借阅记录！";
}

void TestSelfService::renewalRefusals()
{
    QFETCH(bool, oneToOne);
    QFETCH(QString, change);
    QFETCH(int, day);
    QFETCH(QString, refusal);
    OPEN_LIBRARY(db, oneToOne);
    // One-to-many, B6 has spare copies, which the reservation rows need.
    const qint64 loan = lend(*db, "R1", "B6", oneToOne);
    const QDate today = kToday.addDays(day);
    if (change == "reserved")
        reserveBook(*db, "R2", bookId(*db, "B6"), today);
    else if (change == "own reservation")
        reserveBook(*db, "R1", bookId(*db, "B6"), today);
    else if (change == "lost")
        db->exec(R"(update "读者资料" set "读者状态"='挂失' where "读者编号"='R1')");
    else if (change == "expired")
        db->exec(R"(update "读者资料" set "截止日期"=? where "读者编号"='R1')", {dateToDb(today.addDays(-1))});
    else if (change == "limit 0")
        db->exec(R"(update "参数设置" set "网上续借次数"=0)");
    const QString reader = change == "other reader" ? "R2" : "R1";
    // The account foretells the refusal: its renewRefusal for the loan equals what renewOnline
    // then throws.
    const ReaderAccount account = readerAccount(*db, "R1", today);
    QCOMPARE(account.loans.size(), 1);
    if (reader == "R1")
        QCOMPARE(account.loans.first().renewRefusal, refusal);
    QDate due;
    QCOMPARE(webRefusal([&] { due = renewOnline(*db, reader, loan, today); }), refusal);
    const QDate stored = dateFromDb(db->scalar(R"(select "应还日期" from "书籍借阅清单" where "序号"=?)", {loan}));
    if (refusal.isEmpty()) {
        // A renewal restarts the loan today and adds kLoanDays: day 5 gives a lending date of
        // today and a due date of kToday+35, with one online renewal counted.
        QCOMPARE(due, today.addDays(kLoanDays));
        QCOMPARE(stored, due);
        QCOMPARE(dateFromDb(db->scalar(R"(select "借阅日期" from "书籍借阅清单" where "序号"=?)", {loan})), today);
        QCOMPARE(readerAccount(*db, "R1", today).loans.first().onlineRenewals, 1);
    } else {
        // When refused, the loan keeps its first due date, kToday+30, and no online renewal is
        // recorded.
        QCOMPARE(stored, kToday.addDays(kLoanDays));
        QCOMPARE(db->scalar(R"(select count(*) from "网上续借")").toInt(), 0);
    }
}

void TestSelfService::onlineRenewalsAreCountedPerLoan()
{
    OPEN_LIBRARY(db, true);
    // The fixture allows one online renewal per loan.
    QCOMPARE(onlineRenewalLimit(*db), 1);
    const qint64 loan = lend(*db, "R1", "B1", true);
    renewOnline(*db, "R1", loan, kToday.addDays(2));
    const QString full = "网上续借次数已满，请到服务台办理续借！";
    QCOMPARE(webRefusal([&] { renewOnline(*db, "R1", loan, kToday.addDays(3)); }), full);
    // The desk's renewal leaves the count as it was.
    renewLoans(*db, kDeskOperator, "R1", {loan}, kToday.addDays(4));
    // The desk renewal neither counts nor resets: the count stays 1, and the next online try is
    // still refused.
    QCOMPARE(readerAccount(*db, "R1", kToday.addDays(4)).loans.first().onlineRenewals, 1);
    QCOMPARE(webRefusal([&] { renewOnline(*db, "R1", loan, kToday.addDays(5)); }), full);
    db->exec(R"(update "参数设置" set "网上续借次数"=2)");
    QCOMPARE(onlineRenewalLimit(*db), 2);
    // With the limit at 2 one more passes, and the loan's operator column now holds the
    // online-renewal text.
    renewOnline(*db, "R1", loan, kToday.addDays(6));
    QCOMPARE(readerAccount(*db, "R1", kToday.addDays(6)).loans.first().onlineRenewals, 2);
    QCOMPARE(
        db->scalar(R"(select "操作员" from "书籍借阅清单" where "序号"=?)", {loan}).toString(), QString("网上续借"));
    // Returned, the loan's count is gone; lent anew, it starts again.
    returnLoans(*db, kDeskOperator, "R1", {loan}, true, kToday.addDays(7));
    // Returning deletes the loan's online-renewal rows; the new loan of B1 starts at 0 and may be
    // renewed.
    QCOMPARE(db->scalar(R"(select count(*) from "网上续借")").toInt(), 0);
    const qint64 again = lend(*db, "R1", "B1", true, kToday.addDays(7));
    QCOMPARE(readerAccount(*db, "R1", kToday.addDays(7)).loans.first().onlineRenewals, 0);
    renewOnline(*db, "R1", again, kToday.addDays(8));
}

void TestSelfService::favouritesAndCart()
{
    OPEN_LIBRARY(db, true);
    const qint64 b1 = bookId(*db, "B1");
    const qint64 b2 = bookId(*db, "B2");
    auto favoured = [&] { return db->scalar(R"(select "收藏次数" from "书籍资料" where "ID"=?)", {b1}).toInt(); };
    // An unknown book id is refused.
    QCOMPARE(webRefusal([&] { addToList(*db, ReaderList::Favourites, "R1", 999999); }), QString("没有找到该书籍！"));
    addToList(*db, ReaderList::Favourites, "R1", b1);
    addToList(*db, ReaderList::Favourites, "R1", b1);
    addToList(*db, ReaderList::Favourites, "R1", b2);
    addToList(*db, ReaderList::Favourites, "R2", b1);
    // B1 added twice by R1 counts once, and R2's addition makes 2.
    QCOMPARE(favoured(), 2);
    QStringList numbers;
    for (const DeskBook &b : readerListBooks(*db, ReaderList::Favourites, "R1"))
        numbers << b.number;
    QCOMPARE(numbers, QStringList({"B1", "B2"}));
    addToList(*db, ReaderList::Cart, "R1", b1);
    // Cart changes leave the book's favourite count alone; only favourites change it.
    QCOMPARE(favoured(), 2);
    QCOMPARE(readerListBooks(*db, ReaderList::Cart, "R1").size(), 1);
    removeFromList(*db, ReaderList::Cart, "R1", b1);
    QCOMPARE(readerListBooks(*db, ReaderList::Cart, "R1").size(), 0);
    QCOMPARE(favoured(), 2);
    removeFromList(*db, ReaderList::Favourites, "R1", b1);
    removeFromList(*db, ReaderList::Favourites, "R1", b1);
    // Removing a book that is not on the list changes nothing, so the second removal leaves the
    // count at 1.
    QCOMPARE(favoured(), 1);
    QCOMPARE(readerListBooks(*db, ReaderList::Favourites, "R1").size(), 1);
    // The count never goes below nothing.
    db->exec(R"(update "书籍资料" set "收藏次数"=0 where "ID"=?)", {b1});
    // R2 still lists B1, so the row goes, but the count stays at 0.
    removeFromList(*db, ReaderList::Favourites, "R2", b1);
    QCOMPARE(favoured(), 0);
    QCOMPARE(readerListBooks(*db, ReaderList::Favourites, "R2").size(), 0);
    // A full list takes no more; a book already on it is still no refusal.
    for (const char *table : {"我的借书车", "我的收藏"}) {
        // Both lists are filled to kMaxListBooks rows of B2, inserted straight into the tables so
        // the repeats are kept.
        for (int i = db->scalar(QString(R"(select count(*) from "%1" where "读者编号"='R1')").arg(table)).toInt();
             i < kMaxListBooks; ++i)
            db->exec(QString(R"(insert into "%1" ("读者编号","书籍索引") values ('R1',?))").arg(table), {b2});
    }
    // On a full list, a book already there is accepted without refusal, while a new one is refused
    // with a text for each list.
    addToList(*db, ReaderList::Favourites, "R1", b2);
    QCOMPARE(
        webRefusal([&] { addToList(*db, ReaderList::Favourites, "R1", b1); }), QString("我的收藏最多存放200本书！"));
    QCOMPARE(webRefusal([&] { addToList(*db, ReaderList::Cart, "R1", b1); }), QString("借书车最多存放200本书！"));
}

void TestSelfService::accountAmountsAreTheReturnDesks()
{
    OPEN_LIBRARY(db, true);
    // The deposit is stored as text and read back as 5000 fen.
    db->exec(R"(update "读者资料" set "押金金额"='50.00' where "读者编号"='R1')");
    const qint64 late = lend(*db, "R1", "B1", true);
    const qint64 onTime = lend(*db, "R1", "B2", true, kToday.addDays(20));
    reserve(*db, "R1", "B5", kToday.addDays(30), kToday.addDays(37));
    // Today is kToday+40. The first loan, due kToday+30, is 10 days overdue; the second, lent
    // kToday+20, has run 20 days and is due kToday+50.
    const QDate today = kToday.addDays(kLoanDays + 10);
    // The reader number is trimmed here too.
    const ReaderAccount a = readerAccount(*db, " R1 ", today);
    QCOMPARE(a.reader, QString("R1"));
    QCOMPARE(a.name, QString("张三"));
    QCOMPARE(a.type, QString("二本"));
    QCOMPARE(a.state, QString("正常"));
    QCOMPARE(a.cardEnds, kLendingDay.addYears(1));
    QCOMPARE(a.deposit.fen(), 5000);
    QCOMPARE(a.loanLimit, 2);
    // B5's reservation runs from kToday+30 to kToday+37 and is listed with its end day.
    QCOMPARE(a.reservations.size(), 1);
    QCOMPARE(a.reservations.first().number, QString("B5"));
    QCOMPARE(a.reservations.first().ends, kToday.addDays(37));
    QCOMPARE(a.loans.size(), 2);
    QCOMPARE(a.loans.at(0).serial, late);
    QCOMPARE(a.loans.at(0).overdueDays, 10);
    // Rent stops at the due date: 30 days at 10 fen is 300, and 10 overdue days at 50 fen is 500.
    // The second loan has run 20 days, which is 200.
    QCOMPARE(a.loans.at(0).rentSoFar.fen(), 300);
    QCOMPARE(a.loans.at(0).fineSoFar.fen(), 500);
    QCOMPARE(a.loans.at(0).renewRefusal, QString("此书已超期，请到服务台办理续借！"));
    QCOMPARE(a.loans.at(1).overdueDays, 0);
    QCOMPARE(a.loans.at(1).rentSoFar.fen(), 200);
    QCOMPARE(a.loans.at(1).renewRefusal, QString());

    // Returned the same day, each return row stores exactly the rent and fine the account showed.
    returnLoans(*db, kDeskOperator, "R1", {late, onTime}, true, today);
    for (const AccountLoan &l : a.loans) {
        QSqlQuery q = db->exec(R"(select "租金金额","罚款金额" from "书籍归还清单" where "书籍索引"=?)", {l.book.id});
        QVERIFY(q.next());
        QCOMPARE(Money::fromVariant(q.value(0)).fen(), l.rentSoFar.fen());
        QCOMPARE(Money::fromVariant(q.value(1)).fen(), l.fineSoFar.fen());
    }
    QVERIFY(readerAccount(*db, "R1", today).loans.isEmpty());

    // A type without limits shows none.
    db->exec(R"(update "读者类型" set "无限制"='是')");
    db->exec(R"(update "读者资料" set "无限制"='是' where "读者编号"='R1')");
    const ReaderAccount free = readerAccount(*db, "R1", today);
    // The account shows having no limit as a limit of 0 and no card end as an invalid date.
    QCOMPARE(free.loanLimit, 0);
    QVERIFY(!free.cardEnds.isValid());
}

void TestSelfService::pastLoansComeInPages()
{
    OPEN_LIBRARY(db, true);
    int day = 0;
    // B1, B2 and B5 are lent on kToday+0, +3 and +6, and each is returned two days later.
    for (const char *number : {"B1", "B2", "B5"}) {
        const qint64 loan = lend(*db, "R1", number, true, kToday.addDays(day));
        returnLoans(*db, kDeskOperator, "R1", {loan}, true, kToday.addDays(day + 2));
        day += 3;
    }
    bool more = false;
    // Pages run newest first: offset 0 and size 2 give B5 and B2 and set more; offset 2 gives B1
    // alone and clears it.
    QList<PastLoan> page = pastLoans(*db, "R1", 0, 2, &more);
    QCOMPARE(page.size(), 2);
    QVERIFY(more);
    QCOMPARE(page.at(0).book.number, QString("B5"));
    QCOMPARE(page.at(0).lent, kToday.addDays(6));
    QCOMPARE(page.at(0).returned, kToday.addDays(8));
    QCOMPARE(page.at(0).days, 2);
    // Two days at 10 fen is 20.
    QCOMPARE(page.at(0).rent.fen(), 20);
    QCOMPARE(page.at(1).book.number, QString("B2"));
    page = pastLoans(*db, "R1", 2, 2, &more);
    QCOMPARE(page.size(), 1);
    QVERIFY(!more);
    QCOMPARE(page.at(0).book.number, QString("B1"));
    // A reader with no past loans gets an empty page, with more false.
    QVERIFY(pastLoans(*db, "R2", 0, 2, &more).isEmpty());
    QVERIFY(!more);
}

void TestSelfService::lendingAndReservingAtOnce_data()
{
    bothModes();
}

// Eight desks lend and eight readers reserve the same copies at once, each through a
// connection of its own: afterwards every copy went to one of them at most.
void TestSelfService::lendingAndReservingAtOnce()
{
    QFETCH(bool, oneToOne);
    constexpr int kThreads = 8;
    constexpr int kTitles = 3;
    // One-to-many, a title's twenty copies are fewer than the sixteen loans and eight
    // reservations asked of it, and more than the loans alone.
    const int kCopies = oneToOne ? 4 : 20;
    constexpr int kRounds = 6;
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    db->exec(R"(update "参数设置" set "一对一"=?)", {oneToOne ? 1 : 0});
    db->exec(R"(update "系统信息" set "预约天数"=?)", {kReservationDays});
    // Readers L0..L7 lend and W0..W7 reserve; all are marked unlimited, of a type with a 50-book,
    // 30-day allowance.
    db->exec(
        R"(insert into "读者类型" ("类型名称","书籍借出册数","书籍借出天数","无限制") values ('多本','50','30','否'))");
    const QString reader = R"(insert into "读者资料" ("读者编号","读者姓名","读者类型","读者状态","无限制")
        values (?,?,'多本','正常','是'))";
    for (int t = 0; t < kThreads; ++t) {
        db->exec(reader, {QString("L%1").arg(t), QString("借者%1").arg(t)});
        db->exec(reader, {QString("W%1").arg(t), QString("约者%1").arg(t)});
    }
    const QString book = R"(insert into "书籍资料" ("书籍编号","书籍名称","在馆状态","藏书总量","馆内剩余")
        values (?,?,'在馆',?,?))";
    QList<QList<qint64>> ids(kTitles); // per title: its copies (one-to-one) or its one row
    for (int t = 0; t < kTitles; ++t) {
        const int rows = oneToOne ? kCopies : 1;
        for (int c = 0; c < rows; ++c) {
            const QString number = QString("T%1-%2").arg(t).arg(c);
            // One-to-one, each copy is a row with 1 on the shelf; one-to-many, each title is one
            // row with kCopies.
            db->exec(book, {number, QString("书名%1").arg(t), oneToOne ? 1 : kCopies, oneToOne ? 1 : kCopies});
            ids[t] << bookId(*db, number);
        }
    }

    QMutex mutex;
    QStringList databaseErrors;
    int lent = 0;
    int reserved = 0;
    auto worker = [&](int number, bool lends) {
        QString error;
        // Each thread opens its own connection, as a Qt SQL connection may be used only in the
        // thread that made it; a failure to connect is recorded as a database error.
        std::unique_ptr<Database> own = anotherConnection(*db, &error);
        if (!own) {
            QMutexLocker lock(&mutex);
            databaseErrors << error;
            return;
        }
        const QString who = QString(lends ? "L%1" : "W%1").arg(number);
        // (number + round) % 3 cycles through the titles, so over six rounds each worker asks for
        // each title twice: per title, 16 loans and 16 reservations are tried.
        for (int round = 0; round < kRounds; ++round) {
            // One-to-one, desks take the first three copies of a title and readers the last
            // three, so both get some and meet on the middle two.
            const QList<qint64> &copies = ids.at((number + round) % kTitles);
            // For example, worker 5 in round 1 gets title (5 + 1) % 3 = 0 and pick (2 + 1) % 3 =
            // 0, so L5 asks for copy T0-0 and W5 for T0-1.
            const int pick = (number / 2 + round) % 3;
            const qint64 id = oneToOne ? copies.at(lends ? pick : pick + 1) : copies.first();
            try {
                if (lends)
                    lendBooks(*own, kDeskOperator, who, {id}, oneToOne, kToday);
                else
                    reserveBook(*own, who, id, kToday);
                QMutexLocker lock(&mutex);
                // Counted only when the call returned; lent and reserved are shared by all
                // threads, so the mutex guards them.
                ++(lends ? lent : reserved);
            } catch (const DbError &e) {
                QMutexLocker lock(&mutex);
                databaseErrors << e.message();
            } catch (const Error &) {
                // Taken first by another: the refusal the reader or the librarian reads.
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Sixteen threads, a lender and a reserver for each number, are all started before any is
        // joined.
        threads.emplace_back(worker, t, true);
        threads.emplace_back(worker, t, false);
    }
    for (std::thread &t : threads)
        t.join();

    QVERIFY2(databaseErrors.isEmpty(),
        qPrintable(QString("%1 database errors, first: %2").arg(databaseErrors.size()).arg(databaseErrors.value(0))));
    QVERIFY(lent > 0);
    QVERIFY(reserved > 0);
    // Each call that returned left one row, and each loan added one to a lending count.
    QCOMPARE(db->scalar(R"(select count(*) from "书籍借阅清单")").toInt(), lent);
    QCOMPARE(db->scalar(R"(select count(*) from "读者预定")").toInt(), reserved);
    QCOMPARE(db->scalar(R"(select sum("借出次数") from "书籍资料")").toInt(), lent);
    for (const QList<qint64> &copies : ids) {
        for (qint64 id : copies) {
            const int loans = db->scalar(R"(select count(*) from "书籍借阅清单" where "书籍索引"=?)", {id}).toInt();
            const int holds = db->scalar(R"(select count(*) from "读者预定" where "书籍索引"=?)", {id}).toInt();
            const int shelf = db->scalar(R"(select "馆内剩余" from "书籍资料" where "ID"=?)", {id}).toInt();
            const QString state = db->scalar(R"(select "在馆状态" from "书籍资料" where "ID"=?)", {id}).toString();
            if (oneToOne) {
                // One-to-one, a copy is lent or reserved at most once, its state says which, and
                // its shelf count stays 1.
                QVERIFY2(loans + holds <= 1,
                    qPrintable(QString("copy %1: %2 loans, %3 reservations").arg(id).arg(loans).arg(holds)));
                QCOMPARE(state, loans ? state::kLent : holds ? state::kReserved : state::kOnShelf);
                QCOMPARE(shelf, 1);
            } else {
                // One-to-many, loans and reservations together never exceed the copies; only loans
                // lower the shelf count, and the title stays on the shelf.
                QVERIFY2(loans + holds <= kCopies,
                    qPrintable(QString("title %1: %2 loans, %3 reservations").arg(id).arg(loans).arg(holds)));
                QCOMPARE(shelf, kCopies - loans);
                QCOMPARE(state, state::kOnShelf);
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestSelfService)
#include "tst_self_service.moc"
