// Eight desks lending and returning overlapping lists of books at once, each through its
// own connection: the database never shows a desk its own error, and afterwards every
// shelf count agrees with the loans.

#include "loans.h"
#include "dates.h"
#include "schema.h"
#include "test_database.h"

#include <QMutex>
#include <QTest>
#include <algorithm>
#include <thread>

using namespace tushu;
using namespace tushu::circulation;

namespace {

const QDate kToday(2026, 3, 10);
const Operator kDesk {"借还员", {Right::BasicOperations}};
constexpr int kDesks = 8;
constexpr int kTitles = 6;
constexpr int kCopies = 8;
constexpr int kRounds = 12;

QString titleName(int title)
{
    return QStringLiteral("书名%1").arg(title);
}

QString readerOf(int desk)
{
    return QStringLiteral("D%1").arg(desk);
}

// Six titles of eight copies: one row per title counting its copies (one-to-many), or one
// row per copy (one-to-one); a reader per desk who may hold every title at once.
void fill(Database &db, bool oneToOne)
{
    Transaction tx(db);
    db.exec(
        R"(insert into "读者类型" ("类型名称","书籍借出册数","书籍借出天数","无限制") values ('多本','20','30','否'))");
    for (int d = 0; d < kDesks; ++d)
        db.exec(
            R"(insert into "读者资料" ("读者编号","读者姓名","读者类型","读者状态","无限制") values (?,?,'多本','正常','是'))",
            {readerOf(d), QStringLiteral("读者%1").arg(d)});
    const QString book
        = R"(insert into "书籍资料" ("书籍编号","书籍名称","在馆状态","藏书总量","馆内剩余") values (?,?,'在馆',?,?))";
    for (int t = 0; t < kTitles; ++t) {
        if (oneToOne) {
            for (int c = 0; c < kCopies; ++c)
                db.exec(book, {QStringLiteral("T%1-%2").arg(t).arg(c), titleName(t), 1, 1});
        } else {
            db.exec(book, {QStringLiteral("T%1").arg(t), titleName(t), kCopies, kCopies});
        }
    }
    tx.commit();
}

// The titles a desk takes in a round: two to five neighbours, in the opposite order at
// every other desk, so that two desks meet the same rows from opposite ends.
QList<int> titlesFor(int desk, int round)
{
    const int count = 2 + (desk + round) % 4;
    const int first = (desk * 3 + round) % kTitles;
    QList<int> titles;
    for (int i = 0; i < count; ++i)
        titles << (first + i) % kTitles;
    if (desk % 2 == 1)
        std::reverse(titles.begin(), titles.end());
    return titles;
}

// The row a desk asks for: the title's row, or one of the first copies on the shelf.
qint64 bookFor(Database &db, int title, int desk, bool oneToOne)
{
    QSqlQuery q
        = db.exec(oneToOne ? QStringLiteral(
                      R"(select "ID" from "书籍资料" where "书籍名称"=? and "在馆状态"='在馆' order by "ID" limit 3)")
                           : QStringLiteral(R"(select "ID" from "书籍资料" where "书籍名称"=?)"),
            {titleName(title)});
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids.isEmpty() ? 0 : ids.at(desk % ids.size());
}

} // namespace

class TestDesksTogether : public QObject {
    Q_OBJECT

private slots:
    void eightDesksLendAndReturn_data();
    void eightDesksLendAndReturn();
};

void TestDesksTogether::eightDesksLendAndReturn_data()
{
    QTest::addColumn<bool>("oneToOne");
    QTest::newRow("one-to-one") << true;
    QTest::newRow("one-to-many") << false;
}

void TestDesksTogether::eightDesksLendAndReturn()
{
    QFETCH(bool, oneToOne);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fill(*db, oneToOne);

    QMutex mutex;
    QStringList databaseErrors;
    int lentBooks = 0;
    auto desk = [&](int number) {
        QString error;
        std::unique_ptr<Database> own = test::anotherConnection(*db, &error);
        if (!own) {
            QMutexLocker lock(&mutex);
            databaseErrors << error;
            return;
        }
        const QString reader = readerOf(number);
        auto run = [&](const std::function<void()> &action) {
            try {
                action();
                return true;
            } catch (const DbError &e) {
                QMutexLocker lock(&mutex);
                databaseErrors << e.message();
            } catch (const Error &) {
                // A copy another desk took first: a refusal the librarian reads, not a fault.
            }
            return false;
        };
        for (int round = 0; round < kRounds; ++round) {
            QList<qint64> ids;
            if (!run([&] {
                    for (int title : titlesFor(number, round)) {
                        if (const qint64 id = bookFor(*own, title, number, oneToOne))
                            ids << id;
                    }
                }))
                continue;
            if (!ids.isEmpty() && run([&] { lendBooks(*own, kDesk, reader, ids, oneToOne, kToday); })) {
                QMutexLocker lock(&mutex);
                lentBooks += int(ids.size());
            }
            QList<qint64> serials;
            run([&] {
                for (const OpenLoan &loan : openLoansOfReader(*own, reader))
                    serials << loan.serial;
                if (number % 2 == 0)
                    std::reverse(serials.begin(), serials.end());
                if (!serials.isEmpty())
                    returnLoans(*own, kDesk, reader, serials, oneToOne, kToday);
            });
        }
    };
    std::vector<std::thread> desks;
    for (int d = 0; d < kDesks; ++d)
        desks.emplace_back(desk, d);
    for (std::thread &t : desks)
        t.join();

    QVERIFY2(databaseErrors.isEmpty(),
        qPrintable(
            QStringLiteral("%1 database errors, first: %2").arg(databaseErrors.size()).arg(databaseErrors.value(0))));
    QVERIFY(lentBooks > 0);
    QCOMPARE(db->scalar(R"(select count(*) from "书籍借阅清单")").toInt(), 0);
    QCOMPARE(db->scalar(R"(select count(*) from "书籍归还清单")").toInt(), lentBooks);
    QCOMPARE(db->scalar(R"(select sum("借出次数") from "书籍资料")").toInt(), lentBooks);
    if (oneToOne)
        QCOMPARE(db->scalar(R"(select count(*) from "书籍资料" where "在馆状态"<>'在馆')").toInt(), 0);
    else
        QCOMPARE(db->scalar(R"(select count(*) from "书籍资料" where "馆内剩余"<>"藏书总量")").toInt(), 0);
}

QTEST_GUILESS_MAIN(TestDesksTogether)
#include "tst_desks_together.moc"
