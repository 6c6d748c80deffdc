/*
 * Checks overdueLines, which returns a tab-separated header line and then one line per overdue
 * loan of the given holding kind. Loans are inserted straight into the kind's loan table with a
 * chosen due date, so only the listing rules are tested: a loan is overdue from the day after it
 * is due, loans of missing readers or items are left out, and books and periodicals each have
 * their own columns.
 */
#include "overdue.h"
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

void loan(Database &db, const HoldingKind &kind, const QString &reader, qint64 item, const QDate &due)
{
    // Table and link column come from the HoldingKind, quoted; the loan is dated thirty days
    // before it is due.
    db.exec(QStringLiteral(R"(insert into %1 ("读者索引",%2,"借阅日期","应还日期","操作员") values (?,?,?,?,'借还员'))")
                .arg(quoteIdentifier(kind.loans), quoteIdentifier(kind.link)),
        {reader, item, dateToDb(due.addDays(-30)), dateToDb(due)});
}

// The first field of every line but the title line, with the item's number.
QStringList readersAndItems(const QStringList &lines)
{
    QStringList out;
    // Skips the header and pairs field 0 with field 3, the item number in both headers, giving for
    // example R1/B5.
    for (const QString &line : lines.mid(1)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        out << f.at(0) + QLatin1Char('/') + f.at(3);
    }
    return out;
}

} // namespace

class TestOverdue : public QObject {
    Q_OBJECT

private slots:
    void dueYesterdayIsListedDueTodayIsNot();
    void periodicalList();
};

void TestOverdue::dueYesterdayIsListedDueTodayIsNot()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    const HoldingKind &books = bookKind();
    loan(*db, books, "R2", bookId(*db, "B1"), kToday.addDays(-1)); // due yesterday
    loan(*db, books, "R1", bookId(*db, "B2"), kToday); // due today
    loan(*db, books, "R1", bookId(*db, "B5"), kToday.addDays(-40));
    loan(*db, books, "R1", bookId(*db, "B7"), kToday.addDays(1));
    loan(*db, books, "GONE", bookId(*db, "F1"), kToday.addDays(-3)); // no such reader
    loan(*db, books, "R2", 99999, kToday.addDays(-3)); // no such book
    db->exec(R"(update "书籍资料" set "当前本数"=null where "书籍编号"='B5')");

    const QStringList lines = overdueLines(*db, books, kToday);
    QCOMPARE(lines.first(),
        QString("读者编号\t读者姓名\t读者类型\t书籍编号\t书籍名称\t卷册号\t中图分类\t借阅日期\t应还日期\t书籍价格\t"
                "作者信息\t分类名称\t出版社名\t出版日期\t书籍页码\t操作员"));
    // Only the two loans due before kToday are listed; the reader GONE and item 99999 are dropped.
    QCOMPARE(readersAndItems(lines), QStringList({"R1/B5", "R2/B1"}));
    const QStringList r1 = lines.at(1).split(QLatin1Char('\t'));
    QCOMPARE(r1.at(1), QString("张三"));
    QCOMPARE(r1.at(5), QString()); // a null volume shows an empty cell
    QCOMPARE(r1.at(8), QString("2026-02-24")); // due forty days before kToday
    // The price is shown with two decimals, and the last field is the operator written by loan.
    QCOMPARE(r1.at(9), QString("20.00"));
    QCOMPARE(r1.at(15), QString("借还员"));
    // A day later, the loan due "today" is overdue too.
    QCOMPARE(readersAndItems(overdueLines(*db, books, kToday.addDays(1))), QStringList({"R1/B2", "R1/B5", "R2/B1"}));
}

void TestOverdue::periodicalList()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    fillCirculation(*db);
    db->exec(
        R"(insert into "期刊资料" ("期刊编号","期刊名称","期刊价格","期刊刊期","在馆状态") values ('Q1','读者','8.00','月刊',?))",
        {state::kLent});
    const qint64 q1 = db->scalar(R"(select "ID" from "期刊资料" where "期刊编号"='Q1')").toLongLong();
    const HoldingKind &periodicals = periodicalKind();
    loan(*db, periodicals, "R1", q1, kToday.addDays(-1));
    // This book loan is due just as early but stays off the periodical list; field 12 of the line
    // holds the 期刊刊期 value.
    loan(*db, bookKind(), "R2", bookId(*db, "B1"), kToday.addDays(-1)); // a book: not on this list
    const QStringList lines = overdueLines(*db, periodicals, kToday);
    QCOMPARE(lines.first(),
        QString("读者编号\t读者姓名\t读者类型\t期刊编号\t期刊名称\t中图分类\t借阅日期\t应还日期\t期刊价格\t主编信息\t"
                "分类名称\t出版社名\t期刊刊期\t期刊页数\t操作员"));
    QCOMPARE(readersAndItems(lines), QStringList({"R1/Q1"}));
    QCOMPARE(lines.at(1).split(QLatin1Char('\t')).at(12), QString("月刊"));
}

QTEST_GUILESS_MAIN(TestOverdue)
#include "tst_overdue.moc"
