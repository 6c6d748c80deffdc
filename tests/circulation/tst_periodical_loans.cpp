/*
 * Checks that periodicals go through the same loans API as books when periodicalKind is passed,
 * with their own settings and tables. Reader limits, loan days and daily rates come from the
 * periodical settings, and periodical and book loans are counted apart. Searches must match a
 * number, a whole title or a whole ISSN, and lending checks refuse lent, listed or used-up copies
 * in the same words as the write. Returns, one-to-many returns and renewals are checked against
 * the periodical loan and return tables.
 */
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

const QDate kToday(2026, 4, 5);

int periodicalLoans(Database &db, const QString &reader)
{
    // Counts the reader's rows in the periodical loan table; a return removes the row, as
    // returnAmountsUseThePeriodicalRates shows.
    return db.scalar(R"(select count(*) from "期刊借阅清单" where "读者索引"=?)", {reader}).toInt();
}

const Operator kDesk = kDeskOperator;

} // namespace

class TestPeriodicalLoans : public QObject {
    Q_OBJECT

private slots:
    void limitsAndDaysAreThePeriodicalOnes();
    void thirdPeriodicalRefusedWhileBooksAreStillAllowed();
    void searchesAreExact_data();
    void searchesAreExact();
    void lendingChecks_data();
    void lendingChecks();
    void returnAmountsUseThePeriodicalRates();
    void returnInOneToManyMode();
    void renewalStartsFromToday();
};

void TestPeriodicalLoans::limitsAndDaysAreThePeriodicalOnes()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillPeriodicals(*db);
    // With periodicalKind, P1 gets limit 2, 15 days and rates of 10 and 50 fen a day, and the
    // number is trimmed; without a kind the book settings give 9 loans and 900 fen.
    const DeskReader p = lookupReader(*db, " P1 ", ReaderCheck::Lend, kToday, periodicalKind());
    QCOMPARE(p.number, QString("P1"));
    QCOMPARE(p.loanLimit, 2);
    QCOMPARE(p.loanDays, 15);
    QCOMPARE(p.dailyRent.fen(), 10);
    QCOMPARE(p.dailyFine.fen(), 50);
    const DeskReader b = lookupReader(*db, "P1", ReaderCheck::Lend, kToday);
    QCOMPARE(b.loanLimit, 9);
    QCOMPARE(b.dailyRent.fen(), 900);
    // A reader whose type row is missing: 1000/1000, and the loans are counted all the same.
    db->exec(R"(insert into "读者资料" ("读者编号","读者类型","读者状态","无限制") values ('P9','无此类型',?,?))",
        {state::kReaderNormal, state::kYes});
    db->exec(R"(insert into "期刊借阅清单" ("读者索引","期刊索引","借阅日期","应还日期") values ('P9',?,?,?))",
        {periodicalId(*db, "Q4"), dateToDb(kToday), dateToDb(kToday)});
    const DeskReader orphan = lookupReader(*db, "P9", ReaderCheck::Lend, kToday, periodicalKind());
    QCOMPARE(orphan.loanLimit, 1000);
    QCOMPARE(orphan.loanDays, 1000);
    QCOMPARE(orphan.openLoans, 1);
}

void TestPeriodicalLoans::thirdPeriodicalRefusedWhileBooksAreStillAllowed()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillPeriodicals(*db);
    // Lending on kToday sets the due date 15 days later, marks Q1 lent with a lend count of 1, and
    // leaves the reader's count at 1 after this two-item call.
    lendBooks(*db, kDesk, "P1", {periodicalId(*db, "Q1"), periodicalId(*db, "Q2")}, true, kToday, periodicalKind());
    QCOMPARE(periodicalLoans(*db, "P1"), 2);
    QCOMPARE(
        db->scalar(R"(select "应还日期" from "期刊借阅清单" where "期刊索引"=?)", {periodicalId(*db, "Q1")}).toString(),
        QString("2026-04-20"));
    QCOMPARE(db->scalar(R"(select "在馆状态" from "期刊资料" where "期刊编号"='Q1')").toString(), state::kLent);
    QCOMPARE(db->scalar(R"(select "借出次数" from "期刊资料" where "期刊编号"='Q1')").toInt(), 1);
    QCOMPARE(db->scalar(R"(select "借阅次数" from "读者资料" where "读者编号"='P1')").toInt(), 1);

    // The desk's test before a third periodical joins the list, and the write's own recount.
    const DeskReader p = lookupReader(*db, "P1", ReaderCheck::Lend, kToday, periodicalKind());
    QCOMPARE(p.openLoans, 2);
    // With 2 open loans against a limit of 2, checkLoanLimit refuses, and lendBooks recounts and
    // refuses Q3 in the same words without adding a row.
    QCOMPARE(test::errorOf([&] { checkLoanLimit(p, 0); }), QString("借阅数量已经到达可借数量！"));
    QCOMPARE(
        test::errorOf([&] { lendBooks(*db, kDesk, "P1", {periodicalId(*db, "Q3")}, true, kToday, periodicalKind()); }),
        QString("借阅数量已经到达可借数量！"));
    QCOMPARE(periodicalLoans(*db, "P1"), 2);

    // Books are counted apart: the reader may still borrow them.
    const DeskReader b = lookupReader(*db, "P1", ReaderCheck::Lend, kToday);
    // The book lookup counts no open loans for P1, so the limit check passes and a book loan is
    // made.
    QCOMPARE(b.openLoans, 0);
    checkLoanLimit(b, 0);
    lendBooks(*db, kDesk, "P1", {bookId(*db, "B1")}, true, kToday);
    QCOMPARE(openLoanCount(*db, "P1"), 1);
}

void TestPeriodicalLoans::searchesAreExact_data()
{
    QTest::addColumn<int>("by");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    // The number is trimmed and matched regardless of case; titles and ISSNs match only whole, so
    // a part finds nothing, while the whole title matches two issues.
    QTest::newRow("number") << int(BookSearch::Number) << " q1 " << QStringList {"Q1"};
    QTest::newRow("whole title") << int(BookSearch::Title) << "故事会" << QStringList {"Q2", "Q3"};
    QTest::newRow("part of the title") << int(BookSearch::Title) << "故事" << QStringList {};
    QTest::newRow("whole ISSN") << int(BookSearch::Isbn) << "1005-1805" << QStringList {"Q1"};
    QTest::newRow("part of the ISSN") << int(BookSearch::Isbn) << "1005" << QStringList {};
}

void TestPeriodicalLoans::searchesAreExact()
{
    QFETCH(int, by);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillPeriodicals(*db);
    QStringList numbers;
    // BookSearch is rebuilt from the int column, and numbers are compared in the order findBooks
    // returns them.
    for (const DeskBook &p : findBooks(*db, BookSearch(by), text, periodicalKind()))
        numbers << p.number;
    QCOMPARE(numbers, found);
}

void TestPeriodicalLoans::lendingChecks_data()
{
    QTest::addColumn<bool>("oneToOne");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("pending");
    QTest::addColumn<QString>("refusal");
    // One-to-one refuses a lent copy or one already in the pending list; one-to-many refuses when
    // no copy is left, counting pending ones, so listing Q1 uses its last copy.
    QTest::newRow("on the shelf") << true << "Q1" << QStringList {} << "";
    QTest::newRow("lent out") << true << "Q4" << QStringList {} << "此期刊不在馆内！";
    QTest::newRow("twice") << true << "Q1" << QStringList {"Q1"} << "此期刊已经在借阅列表中！";
    QTest::newRow("many: none left") << false << "Q4" << QStringList {} << "此期刊馆内剩余不足！";
    QTest::newRow("many: the last one listed") << false << "Q1" << QStringList {"Q1"} << "此期刊馆内剩余不足！";
}

void TestPeriodicalLoans::lendingChecks()
{
    QFETCH(bool, oneToOne);
    QFETCH(QString, number);
    QFETCH(QStringList, pending);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillPeriodicals(*db);
    const HoldingKind &kind = periodicalKind();
    const DeskReader r = lookupReader(*db, "P1", ReaderCheck::Lend, kToday, kind);
    QList<PendingLoan> list;
    // Pending entries are built from the stored periodicals, each dated kToday.
    for (const QString &n : pending)
        list.append({*bookById(*db, periodicalId(*db, n), kind), kToday});
    const DeskBook p = *bookById(*db, periodicalId(*db, number), kind);
    QCOMPARE(test::errorOf([&] { checkBookForLoan(*db, r, p, list, oneToOne, kToday, kind); }), refusal);
    // The write refuses the same copy in the same words.
    if (!refusal.isEmpty() && pending.isEmpty())
        QVERIFY(test::errorOf([&] { lendBooks(*db, kDesk, "P1", {p.id}, oneToOne, kToday, kind); }).endsWith(refusal));
}

void TestPeriodicalLoans::returnAmountsUseThePeriodicalRates()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillPeriodicals(*db);
    const HoldingKind &kind = periodicalKind();
    db->exec(R"(update "期刊资料" set "在馆状态"=? where "期刊编号"='Q1')", {state::kLent});
    db->exec(
        R"(insert into "期刊借阅清单" ("读者索引","期刊索引","借阅日期","应还日期","操作员") values ('P1',?,?,?,'x'))",
        {periodicalId(*db, "Q1"), dateToDb(QDate(2026, 3, 1)), dateToDb(QDate(2026, 3, 31))});
    const QList<OpenLoan> loans = openLoansOfReader(*db, "P1", kind);
    QCOMPARE(loans.size(), 1);
    QCOMPARE(loans.first().book.number, QString("Q1"));
    QCOMPARE(openLoansOfReader(*db, "P1").size(), 0); // not a book loan
    const DeskReader r = lookupReader(*db, "P1", ReaderCheck::Return, kToday, kind);
    // Lent a month before due and returned five days late: days counts 30 from lent to due, rent
    // is 30 × 10 fen = 3, fine 5 × 50 fen = 2.5, total 5.5, with plainAmount dropping trailing
    // zeros.
    const ReturnAmounts a = computeReturn(loans.first().lent, loans.first().due, kToday, r.dailyRent, r.dailyFine);
    QCOMPARE(a.days, 30);
    QCOMPARE(plainAmount(a.rent), QString("3"));
    QCOMPARE(a.overdueText(), QString("5"));
    QCOMPARE(plainAmount(a.fine), QString("2.5"));
    QCOMPARE(plainAmount(a.rent + a.fine), QString("5.5"));

    // The same serial passed twice still writes one return row, as the final next() shows; nothing
    // goes to the book return table and Q1 is back on the shelf.
    returnLoans(*db, kDesk, "P1", {loans.first().serial, loans.first().serial}, true, kToday, kind);
    QCOMPARE(periodicalLoans(*db, "P1"), 0);
    QSqlQuery q = db->exec(R"(select "读者索引","期刊索引","借阅日期","归还日期","借出天数","超期天数","租金金额",
        "罚款金额","操作员" from "期刊归还清单")");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("P1"));
    QCOMPARE(q.value(1).toLongLong(), periodicalId(*db, "Q1"));
    QCOMPARE(dateFromDb(q.value(2)), QDate(2026, 3, 1));
    QCOMPARE(dateFromDb(q.value(3)), kToday);
    QCOMPARE(q.value(4).toInt(), 30);
    QCOMPARE(q.value(5).toString(), QString("5"));
    QCOMPARE(Money::fromVariant(q.value(6)).fen(), 300);
    QCOMPARE(Money::fromVariant(q.value(7)).fen(), 250);
    QCOMPARE(q.value(8).toString(), kDesk.name);
    QVERIFY(!q.next());
    QCOMPARE(db->scalar(R"(select count(*) from "书籍归还清单")").toInt(), 0);
    QCOMPARE(db->scalar(R"(select "在馆状态" from "期刊资料" where "期刊编号"='Q1')").toString(), state::kOnShelf);
}

void TestPeriodicalLoans::returnInOneToManyMode()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillPeriodicals(*db);
    const HoldingKind &kind = periodicalKind();
    // One-to-many lending takes Q2's only remaining copy, and the lookup by book matches
    // lower-case q2.
    lendBooks(*db, kDesk, "P1", {periodicalId(*db, "Q2")}, false, kToday, kind);
    QCOMPARE(db->scalar(R"(select "馆内剩余" from "期刊资料" where "期刊编号"='Q2')").toInt(), 0);
    const QList<OpenLoan> loans = openLoansOfBook(*db, "q2", kind);
    QCOMPARE(loans.size(), 1);
    // An empty selection is refused; the return adds the copy back, and a second return of the
    // same serial is refused.
    QCOMPARE(test::errorOf([&] { returnLoans(*db, kDesk, "P1", {}, false, kToday, kind); }),
        QString("请选中要归还的期刊！"));
    returnLoans(*db, kDesk, "P1", {loans.first().serial}, false, kToday, kind);
    QCOMPARE(db->scalar(R"(select "馆内剩余" from "期刊资料" where "期刊编号"='Q2')").toInt(), 1);
    QCOMPARE(test::errorOf([&] { returnLoans(*db, kDesk, "P1", {loans.first().serial}, false, kToday, kind); }),
        QString("该借阅记录已经归还！"));
}

void TestPeriodicalLoans::renewalStartsFromToday()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillPeriodicals(*db);
    const HoldingKind &kind = periodicalKind();
    // Lent 20 days ago; renewal keeps the serial, restarts the loan on kToday with 15 days to run
    // and leaves Q1 lent, after an empty selection is refused.
    lendBooks(*db, kDesk, "P1", {periodicalId(*db, "Q1")}, true, kToday.addDays(-20), kind);
    const qint64 serial = openLoansOfReader(*db, "P1", kind).first().serial;
    QCOMPARE(test::errorOf([&] { renewLoans(*db, kDesk, "P1", {}, kToday, kind); }), QString("请选中要续借的期刊！"));
    renewLoans(*db, kDesk, "P1", {serial}, kToday, kind);
    const OpenLoan loan = openLoansOfReader(*db, "P1", kind).first();
    QCOMPARE(loan.serial, serial);
    QCOMPARE(loan.lent, kToday);
    QCOMPARE(loan.due, kToday.addDays(15));
    QCOMPARE(db->scalar(R"(select "在馆状态" from "期刊资料" where "期刊编号"='Q1')").toString(), state::kLent);
}

QTEST_GUILESS_MAIN(TestPeriodicalLoans)
#include "tst_periodical_loans.moc"
