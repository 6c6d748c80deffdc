#include "loans.h"
#include "dates.h"
#include "reservations.h"
#include "schema.h"
#include "states.h"
#include "circulation_fixture.h"
#include "test_database.h"

#include <QTest>
#include <atomic>
#include <thread>

using namespace tushu;
using namespace tushu::circulation;
using namespace tushu::test;

namespace {

// The day the logic tests work on, some days after the fixture's lending day.
const QDate kToday = kLendingDay.addDays(9);
// The loan period of the fixture's reader type.
constexpr int kLoanDays = 30;

// Dereferences bookById's result without a check, so the number must exist in the fixture.
DeskBook book(Database &db, const QString &number)
{
    return *bookById(db, bookId(db, number));
}

} // namespace

class TestBookLoans : public QObject {
    Q_OBJECT

private slots:
    void readerChecks_data();
    void readerChecks();
    void limitsComeFromTheType();
    void bookChecks_data();
    void bookChecks();
    void offShelf_data();
    void offShelf();
    void bookSearch_data();
    void bookSearch();
    void lendingWritesEverything();
    void lendingManyInOneToManyMode();
    void aRefusedBookRollsTheWholeLoanBack();
    void twoDesksRaceForTheLastCopy_data();
    void twoDesksRaceForTheLastCopy();
    void returnAmounts_data();
    void returnAmounts();
    void returningMovesTheLoans();
    void aFailedReturnChangesNothing();
    void renewalStartsTheLoanAgain();
    void reservationScreenDeletions();
};

void TestBookLoans::readerChecks_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("status");
    // Days from kToday to the card's end date; negative means already past.
    QTest::addColumn<int>("expiresIn");
    QTest::addColumn<QString>("unlimited");
    QTest::addColumn<QString>("lendMessage");
    QTest::addColumn<QString>("returnMessage");
    // A number of spaces only is treated as no number at all.
    QTest::newRow("empty") << "  "
                           << "正常" << 10 << "否"
                           << "请输入读者编号！"
                           << "请输入读者编号！";
    QTest::newRow("unknown") << "X9"
                             << "正常" << 10 << "否"
                             << "没有找到该读者编号！"
                             << "没有找到该读者编号！";
    QTest::newRow("lost card") << "RX"
                               << "挂失" << 10 << "否"
                               << "该读者已经挂失！"
                               << "该读者已经挂失！";
    QTest::newRow("cancelled") << "RX"
                               << "注销" << 10 << "否"
                               << "该读者已经注销！"
                               << "该读者已经注销！";
    // An expired card blocks lending but not returning, which is why the return message is empty.
    QTest::newRow("expired yesterday") << "RX"
                                       << "正常" << -1 << "否"
                                       << "该读者已经过期！"
                                       << "";
    // The end day itself still counts as valid, and spaces around the number are trimmed.
    QTest::newRow("expires today") << " RX "
                                   << "正常" << 0 << "否"
                                   << ""
                                   << "";
    // The unlimited flag accepts a card whose end date is 100 days past.
    QTest::newRow("never expires") << "RX"
                                   << "正常" << -100 << "是"
                                   << ""
                                   << "";
}

void TestBookLoans::readerChecks()
{
    QFETCH(QString, number);
    QFETCH(QString, status);
    QFETCH(int, expiresIn);
    QFETCH(QString, unlimited);
    QFETCH(QString, lendMessage);
    QFETCH(QString, returnMessage);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // Only RX is inserted and the fixture is not loaded, so X9 is unknown in every row.
    db->exec(
        R"(insert into "读者资料" ("读者编号","读者类型","读者状态","无限制","截止日期") values ('RX','普通读者',?,?,?))",
        {status, unlimited, dateToDb(kToday.addDays(expiresIn))});
    QCOMPARE(test::errorOf([&] { lookupReader(*db, number, ReaderCheck::Lend, kToday); }), lendMessage);
    QCOMPARE(test::errorOf([&] { lookupReader(*db, number, ReaderCheck::Return, kToday); }), returnMessage);
}

void TestBookLoans::limitsComeFromTheType()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    // A reader whose type is gone, with a card that never expires.
    db->exec(R"(insert into "读者资料" ("读者编号","读者姓名","读者类型","读者状态","无限制","截止日期")
                values ('R9','赵六','不存在的类型',?,?,?))",
        {state::kReaderNormal, state::kYes, dateToDb(kToday.addDays(-300))});
    // R1's type gives a limit of 2, a 30-day loan, 10 fen a day of rent and 50 fen a day of fine.
    const DeskReader r1 = lookupReader(*db, "R1", ReaderCheck::Lend, kToday);
    QCOMPARE(r1.loanLimit, 2);
    QCOMPARE(r1.loanDays, kLoanDays);
    QCOMPARE(r1.dailyRent.fen(), 10);
    QCOMPARE(r1.dailyFine.fen(), 50);
    // A type that no longer exists falls back to 1000 books, 1000 days and no rent.
    const DeskReader r9 = lookupReader(*db, "R9", ReaderCheck::Lend, kToday);
    QCOMPARE(r9.loanLimit, 1000);
    QCOMPARE(r9.loanDays, 1000);
    QCOMPARE(r9.dailyRent.fen(), 0);
    // The second argument adds to the open loans. 2+0 reaches the limit of 2, 1+0 passes, and 1+1
    // reaches it again.
    DeskReader full = r1;
    full.openLoans = 2;
    QCOMPARE(test::errorOf([&] { checkLoanLimit(full, 0); }), QString("借阅数量已经到达可借数量！"));
    full.openLoans = 1;
    checkLoanLimit(full, 0);
    QCOMPARE(test::errorOf([&] { checkLoanLimit(full, 1); }), QString("借阅数量已经到达可借数量！"));
}

void TestBookLoans::bookChecks_data()
{
    QTest::addColumn<bool>("oneToOne");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("pending"); // the books on the pending list before
    QTest::addColumn<bool>("reserved"); // with the reservations of B4
    QTest::addColumn<QString>("refusal"); // empty: the book joins the list
    const QStringList none;
    QTest::newRow("on the shelf") << true << "R1"
                                  << "B1" << none << false << "";
    QTest::newRow("another copy on the list") << true << "R1"
                                              << "B2" << QStringList {"B1"} << false << "";
    QTest::newRow("the same copy twice") << true << "R1"
                                         << "B1" << QStringList {"B1"} << false << "此书已经在借阅列表中！";
    QTest::newRow("lent out") << true << "R1"
                              << "B3" << none << false << "此书不在馆内！";
    // B4 can join the list when no reservation rows exist for it.
    QTest::newRow("reserved without a reservation row") << true << "R1"
                                                        << "B4" << none << false << "";
    // The earliest reservation still valid decides: 0007's, not R1's later one nor R2's expired one.
    QTest::newRow("reserved for another reader") << true << "R1"
                                                 << "B4" << none << true << "此书已经被0007号读者预定！";
    QTest::newRow("reserved for this reader") << true << "0007"
                                              << "B4" << none << true << "";
    // One-to-many: the shelf count decides; pending rows of the title and other readers' valid
    // reservations count against it.
    QTest::newRow("many: none left") << false << "R1"
                                     << "B3" << none << false << "此书馆内剩余不足！";
    QTest::newRow("many: one left") << false << "R1"
                                    << "B1" << none << false << "";
    // B1's only copy left is already pending, so nothing remains for a second row.
    QTest::newRow("many: the last copy on the list") << false << "R1"
                                                     << "B1" << QStringList {"B1"} << false << "此书馆内剩余不足！";
    // One of B4's two shelf copies is pending and the other is still free.
    QTest::newRow("many: one of two left on the list") << false << "R1"
                                                       << "B4" << QStringList {"B4"} << false << "";
    // 0007's valid reservation takes one copy. R1's own reservation does not count against R1, and
    // R2's has expired, so one copy remains.
    QTest::newRow("many: one of two left for this reader") << false << "R1"
                                                           << "B4" << none << true << "";
    // For R2, the valid reservations of R1 and 0007 take both copies.
    QTest::newRow("many: both left are reserved by others") << false << "R2"
                                                            << "B4" << none << true << "此书馆内剩余不足！";
}

void TestBookLoans::bookChecks()
{
    QFETCH(bool, oneToOne);
    QFETCH(QString, reader);
    QFETCH(QString, number);
    QFETCH(QStringList, pending);
    QFETCH(bool, reserved);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    if (reserved) {
        // 0007 reserved earlier than R1, and R2's reservation ended yesterday, which gives the
        // three cases the data rows expect.
        reserve(*db, "R1", "B4", kToday.addDays(-1), kToday.addDays(5));
        reserve(*db, "0007", "B4", kToday.addDays(-2), kToday.addDays(5));
        reserve(*db, "R2", "B4", kToday.addDays(-9), kToday.addDays(-1));
    }
    const DeskReader r = lookupReader(*db, reader, ReaderCheck::Lend, kToday);
    QList<PendingLoan> list;
    // Pending rows get the same due date a real loan would get.
    for (const QString &onList : pending)
        list.append({book(*db, onList), kToday.addDays(kLoanDays)});
    PendingLoan loan;
    // On success, checkBookForLoan returns the pending row, whose due date is kToday plus the
    // type's loan days.
    QCOMPARE(
        test::errorOf([&] { loan = checkBookForLoan(*db, r, book(*db, number), list, oneToOne, kToday); }), refusal);
    if (refusal.isEmpty()) {
        QCOMPARE(loan.book.number, number);
        QCOMPARE(loan.due, kToday.addDays(kLoanDays));
    }
}

void TestBookLoans::offShelf_data()
{
    QTest::addColumn<bool>("oneToOne");
    QTest::addColumn<bool>("periodical");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("onShelf");
    QTest::addColumn<bool>("off");
    // In one-to-one mode the state decides and onShelf is ignored, so "在馆" with 0 left is still on
    // the shelf.
    QTest::newRow("one-to-one, on the shelf") << true << false << "在馆" << 0 << false;
    QTest::newRow("one-to-one, lent") << true << false << "借出" << 1 << true;
    QTest::newRow("one-to-one, a reserved book") << true << false << "已被预定" << 1 << false;
    // A reserved book stays lendable but a reserved periodical does not, so the kind changes the
    // result.
    QTest::newRow("one-to-one, a reserved periodical") << true << true << "已被预定" << 1 << true;
    // In one-to-many mode only the count decides, whatever the state says.
    QTest::newRow("one-to-many, one left") << false << false << "借出" << 1 << false;
    QTest::newRow("one-to-many, none left") << false << false << "在馆" << 0 << true;
}

void TestBookLoans::offShelf()
{
    QFETCH(bool, oneToOne);
    QFETCH(bool, periodical);
    QFETCH(QString, state);
    QFETCH(int, onShelf);
    QFETCH(bool, off);
    // isOffShelf needs no database, so a bare DeskBook with only these two fields is enough.
    DeskBook book;
    book.state = state;
    book.onShelf = onShelf;
    QCOMPARE(isOffShelf(book, oneToOne, periodical ? periodicalKind() : bookKind()), off);
}

void TestBookLoans::bookSearch_data()
{
    QTest::addColumn<int>("by");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found"); // each book's number and title
    // Number search trims the text, ignores case and matches whole numbers only, as the next row
    // shows with "B".
    QTest::newRow("number, trimmed and in any case")
        << int(BookSearch::Number) << " b1 " << QStringList {"B1 红楼梦 上"};
    QTest::newRow("number, whole only") << int(BookSearch::Number) << "B" << QStringList {};
    QTest::newRow("part of the title") << int(BookSearch::Title) << "游" << QStringList {"B3 西游记"};
    QTest::newRow("part of the ISBN") << int(BookSearch::Isbn) << "0031191" << QStringList {"F2 边城"};
}

void TestBookLoans::bookSearch()
{
    QFETCH(int, by);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    QStringList books;
    for (const DeskBook &b : findBooks(*db, BookSearch(by), text))
        books << b.number + " " + b.displayTitle();
    QCOMPARE(books, found);
}

void TestBookLoans::lendingWritesEverything()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    reserve(*db, "R1", "B4", kToday.addDays(-1), kToday.addDays(5));
    reserve(*db, "R2", "B4", kToday, kToday.addDays(5));
    // Raises the type's limit to 3 so the three books fit, and the fourth lending below then hits
    // it.
    db->exec(R"(update "读者类型" set "书籍借出册数"=3)");
    // Spaces around the reader number are trimmed before the lookup.
    lendBooks(*db, kDeskOperator, " R1 ", {bookId(*db, "B1"), bookId(*db, "B2"), bookId(*db, "B4")}, true, kToday);
    QCOMPARE(
        db->scalar(
              R"(select count(*) from "书籍借阅清单" where "读者索引"='R1' and "应还日期"=? and "操作员"='借还员')",
              {dateToDb(kToday.addDays(kLoanDays))})
            .toInt(),
        3);
    QCOMPARE(db->scalar(R"(select count(*) from "书籍资料" where "在馆状态"='借出' and "借出次数"=1)").toInt(), 3);
    // The reader's count goes up once per lending call, not once per book.
    QCOMPARE(db->scalar(R"(select "借阅次数" from "读者资料" where "读者编号"='R1')").toInt(), 1);
    // Lending B4 removes every reservation of it, including R2's.
    QCOMPARE(db->scalar(R"(select count(*) from "读者预定")").toInt(), 0); // every reservation of the book
    QCOMPARE(test::errorOf([&] { lendBooks(*db, kDeskOperator, "R1", {bookId(*db, "B3")}, true, kToday); }),
        QString("借阅数量已经到达可借数量！"));
    const Operator guest {"访客", {}};
    // An operator with no rights is refused before any book checks.
    QCOMPARE(test::errorOf([&] { lendBooks(*db, guest, "R2", {bookId(*db, "B3")}, true, kToday); }), noRightMessage());
}

void TestBookLoans::lendingManyInOneToManyMode()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    // The same book twice in one call takes both shelf copies of B4 in one-to-many mode.
    lendBooks(*db, kDeskOperator, "R1", {bookId(*db, "B4"), bookId(*db, "B4")}, false, kToday);
    QCOMPARE(db->scalar(R"(select "馆内剩余" from "书籍资料" where "书籍编号"='B4')").toInt(), 0);
    QCOMPARE(db->scalar(R"(select "借出次数" from "书籍资料" where "书籍编号"='B4')").toInt(), 2);
    // Errors about one book are prefixed with its number in brackets.
    QCOMPARE(test::errorOf([&] { lendBooks(*db, kDeskOperator, "R2", {bookId(*db, "B4")}, false, kToday); }),
        QString("【B4】此书馆内剩余不足！"));
    // The refusal leaves the shelf count unchanged.
    QCOMPARE(db->scalar(R"(select "馆内剩余" from "书籍资料" where "书籍编号"='B4')").toInt(), 0);
}

void TestBookLoans::aRefusedBookRollsTheWholeLoanBack()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // B3 is already lent in the fixture, so it is refused even though B1 would pass.
    fillCirculation(*db);
    // B3 went out at another desk after it was put on the list.
    QCOMPARE(test::errorOf([&] {
        lendBooks(*db, kDeskOperator, "R2", {bookId(*db, "B1"), bookId(*db, "B3")}, true, kToday);
    }),
        QString("【B3】此书不在馆内！"));
    // No loan row for B1 is kept either: the whole call is rolled back.
    QCOMPARE(db->scalar(R"(select count(*) from "书籍借阅清单")").toInt(), 0);
    QCOMPARE(db->scalar(R"(select "在馆状态" from "书籍资料" where "书籍编号"='B1')").toString(), QString("在馆"));
    QCOMPARE(db->scalar(R"(select "借阅次数" from "读者资料" where "读者编号"='R2')").toInt(), 0);
    QCOMPARE(db->transactionDepth(), 0);
}

void TestBookLoans::twoDesksRaceForTheLastCopy_data()
{
    QTest::addColumn<bool>("oneToOne");
    QTest::newRow("one-to-one") << true;
    QTest::newRow("one-to-many") << false;
}

void TestBookLoans::twoDesksRaceForTheLastCopy()
{
    QFETCH(bool, oneToOne);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    const qint64 b1 = bookId(*db, "B1");
    // Each thread opens its own connection to the same SQLite file, or to the test Postgres
    // database, so the two loans really compete.
    const QString path = db->filePath();
    // Both threads write these counters, so they are atomic.
    std::atomic<int> lent {0}, refused {0};
    auto desk = [&](const QString &reader) {
        QString error;
        std::unique_ptr<Database> own = test::onPostgres() ? Database::openPostgres(test::testDatabaseParams(), &error)
                                                           : Database::openSqlite(path, false, &error);
        if (!own) {
            ++refused;
            return;
        }
        for (int attempt = 0; attempt < 1; ++attempt) {
            try {
                lendBooks(*own, kDeskOperator, reader, {b1}, oneToOne, kToday);
                ++lent;
            } catch (const Error &) {
                ++refused;
            }
        }
    };
    std::thread a(desk, QStringLiteral("R1"));
    std::thread b(desk, QStringLiteral("R2"));
    a.join();
    b.join();
    // Exactly one desk wins the copy and the other is refused.
    QCOMPARE(lent.load(), 1);
    QCOMPARE(refused.load(), 1);
    QCOMPARE(db->scalar(R"(select count(*) from "书籍借阅清单" where "书籍索引"=?)", {b1}).toInt(), 1);
    if (oneToOne)
        QCOMPARE(db->scalar(R"(select "在馆状态" from "书籍资料" where "ID"=?)", {b1}).toString(), QString("借出"));
    else
        QCOMPARE(db->scalar(R"(select "馆内剩余" from "书籍资料" where "ID"=?)", {b1}).toInt(), 0);
}

void TestBookLoans::returnAmounts_data()
{
    QTest::addColumn<QDate>("lent");
    QTest::addColumn<QDate>("returned");
    // Days of rent; they stop at the due date of 2026-03-31 that returnAmounts passes.
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("rent");
    QTest::addColumn<QString>("overdue");
    QTest::addColumn<QString>("fine");
    const QDate lent(2026, 3, 1);
    // 3-1 to 4-5 charges 30 days of rent at 10 fen (3) and 5 late days at 50 fen (2.5).
    QTest::newRow("five days late") << lent << QDate(2026, 4, 5) << 30 << "3"
                                    << "5"
                                    << "2.5";
    QTest::newRow("one day late") << lent << QDate(2026, 4, 1) << 30 << "3"
                                  << "1"
                                  << "0.5";
    // Returned on the due day, 30 days in, with nothing overdue.
    QTest::newRow("due today") << lent << QDate(2026, 3, 31) << 30 << "3"
                               << "未超期"
                               << "0";
    // 3-1 to 3-20 counts 19 days, so the rent is 1.9.
    QTest::newRow("early") << lent << QDate(2026, 3, 20) << 19 << "1.9"
                           << "未超期"
                           << "0";
    // A same-day return still charges one day of rent.
    QTest::newRow("same day") << lent << lent << 1 << "0.1"
                              << "未超期"
                              << "0";
}

void TestBookLoans::returnAmounts()
{
    QFETCH(QDate, lent);
    QFETCH(QDate, returned);
    QFETCH(int, days);
    QFETCH(QString, rent);
    QFETCH(QString, overdue);
    QFETCH(QString, fine);
    const ReturnAmounts a = computeReturn(lent, QDate(2026, 3, 31), returned, Money::fromFen(10), Money::fromFen(50));
    QCOMPARE(a.days, days);
    QCOMPARE(plainAmount(a.rent), rent);
    QCOMPARE(a.overdueText(), overdue);
    QCOMPARE(plainAmount(a.fine), fine);
    // With zero rates, the rent and fine together come to nothing.
    const ReturnAmounts free = computeReturn(lent, QDate(2026, 3, 31), returned, Money(), Money());
    QCOMPARE(plainAmount(free.rent + free.fine), QString("0"));
}

void TestBookLoans::returningMovesTheLoans()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    lendBooks(*db, kDeskOperator, "R2", {bookId(*db, "B1"), bookId(*db, "B2")}, true, QDate(2026, 3, 1));
    QList<OpenLoan> loans = openLoansOfReader(*db, "R2");
    QCOMPARE(loans.size(), 2);
    // Looking up loans by book number ignores case.
    QCOMPARE(openLoansOfBook(*db, "b1").first().reader, QString("R2"));
    // Returned 18 days after the due date (30 days): 30 days of rent, 18 days of fine.
    returnLoans(*db, kDeskOperator, "R2", {loans.at(0).serial, loans.at(0).serial}, true, QDate(2026, 4, 18));
    QSqlQuery r
        = db->exec(R"(select "借出天数","租金金额","超期天数","罚款金额","归还日期","借阅日期" from "书籍归还清单")");
    QVERIFY(r.next());
    QCOMPARE(r.value(0).toInt(), kLoanDays);
    QCOMPARE(Money::fromVariant(r.value(1)).fen(), 300);
    // The overdue days are stored as text.
    QCOMPARE(r.value(2).toString(), QString("18"));
    QCOMPARE(Money::fromVariant(r.value(3)).fen(), 900);
    QCOMPARE(dateFromDb(r.value(4)), QDate(2026, 4, 18));
    QCOMPARE(dateFromDb(r.value(5)), QDate(2026, 3, 1));
    QVERIFY(!r.next());
    QCOMPARE(openLoansOfReader(*db, "R2").size(), 1);
    QCOMPARE(db->scalar(R"(select "在馆状态" from "书籍资料" where "书籍编号"='B1')").toString(), QString("在馆"));
    // The same loan cannot be returned twice.
    QCOMPARE(
        test::errorOf([&] { returnLoans(*db, kDeskOperator, "R2", {loans.at(0).serial}, true, QDate(2026, 4, 18)); }),
        QString("该借阅记录已经归还！"));
    // The refused second return wrote no row.
    QCOMPARE(db->scalar(R"(select count(*) from "书籍归还清单")").toInt(), 1);
}

void TestBookLoans::aFailedReturnChangesNothing()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    // One-to-many mode, so B1's shelf count drops to 0.
    lendBooks(*db, kDeskOperator, "R2", {bookId(*db, "B1")}, false, kToday);
    const qint64 serial = openLoansOfReader(*db, "R2").first().serial;
    // The finished-loan table refuses the row: the loan must stay open and the shelf unchanged.
    db->exec(R"(alter table "书籍归还清单" rename to "书籍归还清单_x")");
    QVERIFY(!test::errorOf([&] { returnLoans(*db, kDeskOperator, "R2", {serial}, false, kToday); }).isEmpty());
    // The name is restored before checking, so the checks read the real tables.
    db->exec(R"(alter table "书籍归还清单_x" rename to "书籍归还清单")");
    QCOMPARE(openLoansOfReader(*db, "R2").size(), 1);
    // The count stays 0: the return's changes to the book were rolled back.
    QCOMPARE(db->scalar(R"(select "馆内剩余" from "书籍资料" where "书籍编号"='B1')").toInt(), 0);
    QCOMPARE(db->transactionDepth(), 0);
}

void TestBookLoans::renewalStartsTheLoanAgain()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    lendBooks(*db, kDeskOperator, "R2", {bookId(*db, "B1")}, true, kToday.addDays(-20));
    const OpenLoan before = openLoansOfReader(*db, "R2").first();
    renewLoans(*db, kDeskOperator, "R2", {before.serial}, kToday);
    const OpenLoan after = openLoansOfReader(*db, "R2").first();
    // Renewal keeps the same loan row, moves the lent date to today and restarts the 30-day
    // period.
    QCOMPARE(after.serial, before.serial);
    QCOMPARE(after.lent, kToday);
    QCOMPARE(after.due, kToday.addDays(kLoanDays));
    // Renewal does not count as a new lending for either the book or the reader.
    QCOMPARE(db->scalar(R"(select "借出次数" from "书籍资料" where "书籍编号"='B1')").toInt(), 1);
    QCOMPARE(db->scalar(R"(select "借阅次数" from "读者资料" where "读者编号"='R2')").toInt(), 1);
    // An expired card cannot renew.
    db->exec(R"(update "读者资料" set "截止日期"=? where "读者编号"='R2')", {dateToDb(kToday.addDays(-1))});
    QCOMPARE(test::errorOf([&] { renewLoans(*db, kDeskOperator, "R2", {before.serial}, kToday); }),
        QString("该读者已经过期！"));
    // An empty selection is refused before anything else.
    QCOMPARE(test::errorOf([&] { renewLoans(*db, kDeskOperator, "R1", {}, kToday); }), QString("请选中要续借的书籍！"));
}

void TestBookLoans::reservationScreenDeletions()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    // B1 and B2 are marked reserved before their reservation rows are added.
    db->exec(R"(update "书籍资料" set "在馆状态"='已被预定' where "书籍编号" in ('B1','B2'))");
    reserve(*db, "R1", "B1", kToday.addDays(-1), kToday.addDays(5));
    reserve(*db, "R2", "B1", kToday, kToday.addDays(5));
    reserve(*db, "R2", "B2", kToday, kToday.addDays(5));
    QList<Reservation> all = listReservations(*db);
    QCOMPARE(all.size(), 3);
    // R1 has only one reservation, the one on B1.
    const Reservation r1b1
        = *std::find_if(all.begin(), all.end(), [](const Reservation &r) { return r.reader == "R1"; });
    deleteReservation(*db, kDeskOperator, r1b1, kToday);
    // Another reader still holds B1.
    QCOMPARE(db->scalar(R"(select "在馆状态" from "书籍资料" where "书籍编号"='B1')").toString(), QString("已被预定"));
    QCOMPARE(listReservations(*db).size(), 2);
    deleteAllReservations(*db, kDeskOperator, kToday);
    QCOMPARE(db->scalar(R"(select count(*) from "书籍资料" where "在馆状态"='已被预定')").toInt(), 1); // B4 had no row
    QCOMPARE(db->scalar(R"(select count(*) from "读者预定")").toInt(), 0);
    const Operator clerk {"借还员", {Right::BasicOperations}};
    // Deleting all reservations needs more than basic rights.
    QCOMPARE(test::errorOf([&] { deleteAllReservations(*db, clerk, kToday); }), noRightMessage());
}

QTEST_GUILESS_MAIN(TestBookLoans)
#include "tst_loans.moc"
