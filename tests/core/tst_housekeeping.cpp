/*
 * Exercises clearExpiredReservations, which removes reservations whose last day has passed and
 * puts the affected books back on the shelf. Each data row builds a fresh database with two books.
 * The first, B1, starts in a chosen state and has reader R1's reservation ending a given number of
 * days from a fixed today. The second, B2, is always reserved by R9, whose reservation ended
 * yesterday, and serves as a control. Optional rows add a still-valid reservation by R2 or an open
 * loan on B1. The checks then read B1's state, its remaining reservations, and whether R1's and
 * R9's rows are gone.
 */
#include "dates.h"
#include "housekeeping.h"
#include "schema.h"
#include "states.h"
#include "test_database.h"

#include <QTest>

using namespace tushu;

class TestHousekeeping : public QObject {
    Q_OBJECT

private slots:
    void expiredReservations_data();
    void expiredReservations();
};

// One book, a reservation on it, and what start-up must leave behind.
void TestHousekeeping::expiredReservations_data()
{
    QTest::addColumn<QString>("state"); // 在馆状态 before
    QTest::addColumn<int>("endsInDays"); // the reservation's last day, relative to today
    QTest::addColumn<bool>("otherValid"); // another reader's reservation still holds it
    QTest::addColumn<bool>("openLoan"); // an open loan row points at it
    QTest::addColumn<QString>("stateAfter");
    QTest::addColumn<int>("reservationsLeft"); // on this book, any reader

    QTest::newRow("ended yesterday") << state::kReserved << -1 << false << false << state::kOnShelf << 0;
    // A reservation ending today survives and keeps the book reserved; only end dates before today
    // expire.
    QTest::newRow("ends today") << state::kReserved << 0 << false << false << state::kReserved << 1;
    QTest::newRow("ends later") << state::kReserved << 5 << false << false << state::kReserved << 1;
    // R1's expired row is removed, but R2's valid one remains, so the book stays reserved with one
    // reservation left.
    QTest::newRow("another reservation holds it") << state::kReserved << -3 << true << false << state::kReserved << 1;
    QTest::newRow("lent meanwhile") << state::kLent << -1 << false << true << state::kLent << 0;
    // The book is marked reserved and its only reservation has gone, yet the open loan row stops
    // the state from being reset to on shelf.
    QTest::newRow("reserved but an open loan") << state::kReserved << -1 << false << true << state::kReserved << 0;
}

void TestHousekeeping::expiredReservations()
{
    QFETCH(QString, state);
    QFETCH(int, endsInDays);
    QFETCH(bool, otherValid);
    QFETCH(bool, openLoan);
    QFETCH(QString, stateAfter);
    QFETCH(int, reservationsLeft);

    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // Today is passed in explicitly, so the outcome does not depend on the real clock.
    const QDate today(2026, 3, 10);
    const qint64 book = db->insertReturningId(
        R"(insert into "书籍资料" ("书籍编号","书籍名称","在馆状态") values ('B1','红楼梦',?) returning "ID")",
        {state});
    const qint64 other = db->insertReturningId(
        R"(insert into "书籍资料" ("书籍编号","书籍名称","在馆状态") values ('B2','水浒传',?) returning "ID")",
        {state::kReserved});
    const QString reserve = R"(insert into "读者预定" ("读者编号","书籍索引","预定日期","终止日期") values (?,?,?,?))";
    db->exec(reserve, {"R1", book, dateToDb(today.addDays(-10)), dateToDb(today.addDays(endsInDays))});
    // B2's reservation ended yesterday and B2 has no loan, so every row also expects B2 back on
    // the shelf and R9's row deleted, whatever B1's case is.
    db->exec(reserve, {"R9", other, dateToDb(today.addDays(-10)), dateToDb(today.addDays(-1))});
    if (otherValid)
        db->exec(reserve, {"R2", book, dateToDb(today), dateToDb(today.addDays(2))});
    if (openLoan)
        db->exec(R"(insert into "书籍借阅清单" ("读者索引","书籍索引","借阅日期","应还日期") values ('R3',?,?,?))",
            {book, dateToDb(today.addDays(-2)), dateToDb(today.addDays(28))});

    clearExpiredReservations(*db, today);

    QCOMPARE(db->scalar(R"(select "在馆状态" from "书籍资料" where "ID"=?)", {book}).toString(), stateAfter);
    QCOMPARE(db->scalar(R"(select "在馆状态" from "书籍资料" where "ID"=?)", {other}).toString(), state::kOnShelf);
    QCOMPARE(db->scalar(R"(select count(*) from "读者预定" where "书籍索引"=?)", {book}).toInt(), reservationsLeft);
    // R1's row survives only when endsInDays is not negative: -1 leaves 0 rows and 0 leaves 1.
    QCOMPARE(db->scalar(R"(select count(*) from "读者预定" where "读者编号"='R1')").toInt(), endsInDays < 0 ? 0 : 1);
    QCOMPARE(db->scalar(R"(select count(*) from "读者预定" where "读者编号"='R9')").toInt(), 0);
}

QTEST_GUILESS_MAIN(TestHousekeeping)
#include "tst_housekeeping.moc"
