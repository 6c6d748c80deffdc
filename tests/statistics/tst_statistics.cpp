/*
 * Checks the statistics queries directly against a database. It covers parsing the ranking count,
 * all-time and date-range rankings, grouped sums with a NULL group, class shares in both lending
 * modes, today's figures and the money summary. One database is made in initTestCase and shared by
 * every test, and init empties the written tables before each test, so each test counts only the
 * rows it builds. Amounts come back as Money or as fen in plain integers, and shares as basis
 * points.
 */
#include "dates.h"
#include "states.h"
#include "statistics.h"
#include "statistics_fixture.h"
#include "test_database.h"

#include <QTest>

using namespace tushu;
using namespace tushu::statistics;

namespace {

using namespace tushu::test::statistics_fixture;

// Flattens ranking rows to label:count strings, so a whole ranking, order included, is compared in
// one QCOMPARE.
QStringList labels(const QList<RankingRow> &rows)
{
    QStringList out;
    for (const RankingRow &r : rows)
        out << QStringLiteral("%1:%2").arg(r.label).arg(r.count);
    return out;
}

} // namespace

class TestStatistics : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;

private slots:
    void initTestCase() { m_db = test::libraryDatabase(m_dir); }
    void init();

    void topCount_data();
    void topCount();
    void allTimeRankingsSumTitles();
    void dateRangeRankingsCountReturns();
    void groupedSumsAndNullGroup();
    void classSharesOneToOne();
    void classSharesCountingMode();
    void todayFigures();
    void moneySummary();
};

void TestStatistics::init()
{
    // Without a database every test is skipped rather than failing at its first query.
    if (!m_db)
        QSKIP("no database");
    // Emptying these tables keeps rows from an earlier test out of the next test's counts; the
    // class table and the class-share work table are cleared as well.
    for (const char *table : {"书籍资料", "期刊资料", "读者资料", "书籍借阅清单", "书籍归还清单", "期刊借阅清单",
             "期刊归还清单", "丢失罚款", "图书类型", "书籍分类统计", "音像制品"})
        m_db->exec(QStringLiteral("delete from %1").arg(quoteIdentifier(QString::fromUtf8(table))));
}

void TestStatistics::topCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("five") << "5" << 5;
    QTest::newRow("spaces") << " 12 " << 12;
    QTest::newRow("most") << "1000" << 1000;
    // A count of -1 marks a text that must be refused. The valid range is 1 to 1000 inclusive and
    // surrounding spaces are trimmed. Anything that is not a whole number, such as a number with
    // trailing SQL, fails with the same message.
    QTest::newRow("zero") << "0" << -1;
    QTest::newRow("too many") << "1001" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("text") << "5 or 1=1" << -1;
}

void TestStatistics::topCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    if (count > 0)
        QCOMPARE(parseTopCount(text), count);
    else
        QCOMPARE(test::errorOf([&] { parseTopCount(text); }), QString("统计数量必须是1到1000之间的整数！"));
}

void TestStatistics::allTimeRankingsSumTitles()
{
    Database &db = *m_db;
    // Two copies of one title (3 and 4 loans) are one group of 7.
    addBook(db, "B1", "围城", "20", 1, 1, state::kOnShelf, "I247", 3);
    addBook(db, "B2", "围城", "20", 1, 1, state::kOnShelf, "I247", 4);
    // Six more titles with 1 to 6 loans. The top five are the merged title at 7, then the titles
    // with 6, 5, 4 and 3 loans, so the titles with 2 and 1 loans drop out.
    for (int i = 0; i < 6; ++i)
        addBook(
            db, QStringLiteral("C%1").arg(i), QStringLiteral("书%1").arg(i), "10", 1, 1, state::kOnShelf, "T", i + 1);
    const QList<RankingRow> top = ranking(db, RankingKind::Books, 5, std::nullopt);
    QCOMPARE(labels(top), QStringList({"围城:7", "书5:6", "书4:5", "书3:4", "书2:3"}));
    QCOMPARE(top.first().fields.at(3), QString("I247")); // 中图分类 beside the title
    // A count of 1 keeps only the first row, while a count of 0 is refused with Error at the end.
    QCOMPARE(ranking(db, RankingKind::Books, 1, std::nullopt).size(), 1);

    // Readers rank by number: two readers of one name, type and department are two rows.
    addReader(db, "R1", "张三", "学生", "一班", 5);
    addReader(db, "R2", "张三", "学生", "一班", 2);
    addReader(db, "R3", "李四", "教师", "", 4);
    const QList<RankingRow> readers = ranking(db, RankingKind::Readers, 5, std::nullopt);
    QCOMPARE(labels(readers), QStringList({"张三:5", "李四:4", "张三:2"}));
    QCOMPARE(readers.first().fields.first(), QString("R1"));
    // Types and departments sum over readers: 5 + 2 = 7 for the shared type and department, and 4
    // for the other. The reader with an empty department forms a group with an empty label.
    QCOMPARE(labels(ranking(db, RankingKind::ReaderTypes, 5, std::nullopt)), QStringList({"学生:7", "教师:4"}));
    QCOMPARE(labels(ranking(db, RankingKind::Departments, 5, std::nullopt)), QStringList({"一班:7", ":4"}));
    QVERIFY_THROWS_EXCEPTION(Error, ranking(db, RankingKind::Books, 0, std::nullopt));
}

void TestStatistics::dateRangeRankingsCountReturns()
{
    Database &db = *m_db;
    const QDate d1(2026, 3, 1), d2(2026, 3, 31);
    addBook(db, "B1", "围城", "20", 1, 1);
    addBook(db, "B2", "边城", "20", 1, 0, state::kLent);
    db.exec(R"(insert into "期刊资料" ("期刊编号","期刊名称") values ('P1','读者'))");
    const qint64 periodical = db.scalar(R"(select "ID" from "期刊资料")").toLongLong();
    addReader(db, "R1", "张三", "学生", "一班");
    addReader(db, "R2", "李四", "教师", "二班");
    addReturn(db, "书籍归还清单", "R1", bookId(db, "B1"), d2); // on the to-date: counted
    addReturn(db, "书籍归还清单", "R1", bookId(db, "B1"), d1); // on the from-date: counted
    addReturn(db, "书籍归还清单", "R2", bookId(db, "B1"), d2.addDays(1)); // after: not
    addReturn(db, "书籍归还清单", "R2", bookId(db, "B2"), d1.addDays(-1)); // before: not
    // An open loan is not a return.
    db.exec(R"(insert into "书籍借阅清单" ("读者索引","书籍索引","借阅日期","应还日期") values ('R2',?,?,?))",
        {bookId(db, "B2"), dateToDb(d1), dateToDb(d2)});
    // Periodical returns count for the periodical ranking, not the readers'.
    addReturn(db, "期刊归还清单", "R2", periodical, d1.addDays(3));
    addReturn(db, "期刊归还清单", "R2", periodical, d1.addDays(4));

    // Both ends of the range are inclusive, so only R1's two book returns count, giving 2 for one
    // title, one reader, one type and one department. R2's in-range returns are periodical ones
    // and do not reach the reader rankings.
    const DateRange march {d1, d2};
    QCOMPARE(labels(ranking(db, RankingKind::Books, 5, march)), QStringList({"围城:2"}));
    QCOMPARE(labels(ranking(db, RankingKind::Periodicals, 5, march)), QStringList({"读者:2"}));
    QCOMPARE(labels(ranking(db, RankingKind::Readers, 5, march)), QStringList({"张三:2"}));
    QCOMPARE(labels(ranking(db, RankingKind::ReaderTypes, 5, march)), QStringList({"学生:2"}));
    QCOMPARE(labels(ranking(db, RankingKind::Departments, 5, march)), QStringList({"一班:2"}));
    // A from-date after the to-date selects nothing.
    QVERIFY(ranking(db, RankingKind::Books, 5, DateRange {d2, d1}).isEmpty());
}

void TestStatistics::groupedSumsAndNullGroup()
{
    Database &db = *m_db;
    // Place A sums price times copies: 10.00 × 3 + 20.00 × 2 = 70.00, or 7000 fen. That is copies
    // 3 + 2 = 5, on shelf 3 + 1 = 4, lent 1 and loans 1 + 2 = 3. The placeless book gives 0.10 × 3
    // = 30 fen.
    addBook(db, "B1", "甲", "10.00", 3, 3, state::kOnShelf, "I", 1, "A");
    addBook(db, "B2", "乙", "20.00", 2, 1, state::kOnShelf, "I", 2, "A");
    addBook(db, "B3", "丙", "0.10", 3, 3, state::kOnShelf, "I", 0);
    const QList<GroupedRow> rows = grouped(db, GroupedKind::Books, "存放位置");
    QCOMPARE(rows.size(), 2);
    // The group order is not fixed, so each row is picked by whether its name is null; the null
    // one is labelled 无.
    const GroupedRow &a = rows.at(rows.at(0).name.isNull() ? 1 : 0);
    const GroupedRow &none = rows.at(rows.at(0).name.isNull() ? 0 : 1);
    QCOMPARE(a.label(), QString("A"));
    // 总价格 in fen, 总数量, 馆内数量, 借出数量, 借出次数.
    QCOMPARE(a.values, (QList<qint64> {7000, 5, 4, 1, 3}));
    QCOMPARE(none.label(), QString("无"));
    QCOMPARE(none.values.first(), qint64(30));

    addReader(db, "R1", "张三", "学生", "一班");
    db.exec(R"(update "读者资料" set "押金金额"=12.5, "读者性别"='男')");
    const QList<GroupedRow> readers = grouped(db, GroupedKind::Readers, "读者性别");
    QCOMPARE(readers.size(), 1);
    // One reader, with the deposit of 12.5 given in fen as 1250.
    QCOMPARE(readers.first().values, (QList<qint64> {1, 1250, 0}));
    // Only the design's fields group.
    QCOMPARE(test::errorOf([&] { grouped(db, GroupedKind::Books, "书籍编号\" from x--"); }),
        QString("不能按【书籍编号\" from x--】统计！"));
}

void TestStatistics::classSharesOneToOne()
{
    Database &db = *m_db;
    // TP has a parent number and gets no row of its own: TP311 is counted under T. Three top-level
    // classes give three rows, K included with no books.
    db.exec(R"(insert into "图书类型" ("分类号","分类名称","父号") values ('I','文学',0),('T','工业技术',0),
        ('TP','自动化技术',1),('K','历史',0))");
    addBook(db, "B1", "红楼梦", "20.00", 1, 1, state::kOnShelf, "I247.5");
    addBook(db, "B2", "红楼梦", "20.00", 1, 0, state::kLent, "I247.5");
    addBook(db, "B3", "诗经", "35.50", 1, 1, state::kOnShelf, "I313");
    addBook(db, "B4", "C语言", "50.00", 1, 1, state::kOnShelf, "TP311");
    const QList<ClassShareRow> rows = classShares(db, true, "[书籍名称]", std::nullopt);
    QCOMPARE(rows.size(), 3);
    const ClassShareRow &i = rows.at(0);
    QCOMPARE(i.type, QString("I-文学"));
    QCOMPARE(QList<qint64>({i.kinds, i.total(), i.onShelf, i.lent, i.value.fen(), i.shareBasisPoints}),
        QList<qint64>({2, 3, 2, 1, 7550, 7500}));
    const ClassShareRow &t = rows.at(1);
    QCOMPARE(QList<qint64>({t.kinds, t.total(), t.onShelf, t.lent, t.value.fen(), t.shareBasisPoints}),
        QList<qint64>({1, 1, 1, 0, 5000, 2500}));
    // A class without books has zeros.
    QCOMPARE(rows.at(2).type, QString("K-历史"));
    QCOMPARE(rows.at(2).total() + rows.at(2).kinds + rows.at(2).shareBasisPoints, qint64(0));
    // The work table holds the run.
    QCOMPARE(db.scalar(R"(select count(*) from "书籍分类统计")").toInt(), 3);
    QCOMPARE(db.scalar(R"(select "比例" from "书籍分类统计" where "书籍类型"='I-文学')").toDouble(), 75.0);
    // A period without books: every share 0.
    const QList<ClassShareRow> none
        = classShares(db, true, "[书籍名称]", DateRange {QDate(2020, 1, 1), QDate(2020, 2, 1)});
    for (const ClassShareRow &r : none)
        QCOMPARE(r.total() + r.shareBasisPoints, qint64(0));
    // A second run replaces the work table's rows instead of adding to them.
    QCOMPARE(db.scalar(R"(select count(*) from "书籍分类统计")").toInt(), 3);
}

void TestStatistics::classSharesCountingMode()
{
    Database &db = *m_db;
    db.exec(R"(insert into "图书类型" ("分类号","分类名称","父号") values ('I','文学',0),('T','工业技术',0))");
    // Reserved copies are in the library; shares are of all copies and never above 100.
    addBook(db, "B1", "红楼梦", "20.00", 3, 1, state::kReserved, "I247.5");
    addBook(db, "B2", "诗经", "10.00", 1, 1, state::kOnShelf, "TP");
    // Without one-to-one lending the counts come from copy totals: B1 gives 3 copies, 1 in the
    // library and 2 lent, worth 20.00 × 3 = 60.00. With B2 that is 3 of 4 copies, or 7500 basis
    // points, and the code TP falls under T for the other 2500.
    const QList<ClassShareRow> rows = classShares(db, false, "[书籍名称]", DateRange {kDay, kDay});
    QCOMPARE(QList<qint64>({rows.at(0).total(), rows.at(0).onShelf, rows.at(0).lent, rows.at(0).value.fen(),
                 rows.at(0).shareBasisPoints}),
        QList<qint64>({3, 1, 2, 6000, 7500}));
    QCOMPARE(rows.at(1).shareBasisPoints, qint64(2500));
}

void TestStatistics::todayFigures()
{
    Database &db = *m_db;
    // With nothing in the tables, booksIn and lossFines are empty optionals rather than zero,
    // while overdueFines is a zero Money.
    const TodayFigures empty = statistics::todayFigures(db, kDay);
    QVERIFY(!empty.booksIn && !empty.lossFines);
    QCOMPARE(empty.overdueFines, Money());

    addBook(db, "B1", "围城", "20", 2, 2);
    addBook(db, "B2", "边城", "20", 1, 1);
    addReader(db, "R1", "张三", "学生", "一班");
    // Lent and returned today: a return only (its loan row is gone).
    addReturn(db, "书籍归还清单", "R1", bookId(db, "B1"), kDay, "0.3", "1.50");
    addReturn(db, "期刊归还清单", "R1", 1, kDay, "0", "0.25");
    db.exec(R"(insert into "书籍借阅清单" ("读者索引","书籍索引","借阅日期","应还日期") values ('R1',?,?,?))",
        {bookId(db, "B2"), dateToDb(kDay), dateToDb(kDay.addDays(30))});
    db.exec(R"(insert into "丢失罚款" ("读者编号","罚款金额","罚款日期") values ('R1',20,?))", {dateToDb(kDay)});
    const TodayFigures f = statistics::todayFigures(db, kDay);
    // Books in today are the copies entered today, 2 + 1 = 3. The open loan is the one lend, and
    // each return list has one return. Overdue fines add both lists: 1.50 + 0.25 = 1.75.
    QCOMPARE(f.booksIn, std::optional<qint64>(3));
    QCOMPARE(f.readersNew, qint64(1));
    QCOMPARE(f.bookLends, qint64(1));
    QCOMPARE(f.bookReturns, qint64(1));
    QCOMPARE(f.periodicalReturns, qint64(1));
    QCOMPARE(f.overdueFines.toString(), QString("1.75"));
    QCOMPARE(f.lossFines->toString(), QString("20.00"));
}

void TestStatistics::moneySummary()
{
    Database &db = *m_db;
    const QDate d1(2026, 3, 1), d2(2026, 3, 31);
    addReturn(db, "书籍归还清单", "R1", 1, d1, "1.25", "3.50"); // B2 1.25 + 0.75, B1 3.50
    addReturn(db, "书籍归还清单", "R1", 1, d2, "0.75", "0");
    addReturn(db, "书籍归还清单", "R1", 1, d2.addDays(1), "9", "9"); // outside
    addReturn(db, "期刊归还清单", "R1", 1, d1.addDays(5), "0.50", "1.00");
    // Of the two loss fines only the one on the to-date is in range; the other falls on the day
    // before the from-date.
    db.exec(R"(insert into "丢失罚款" ("读者编号","罚款金额","罚款日期") values ('R1',20,?),('R1',7,?))",
        {dateToDb(d2), dateToDb(d1.addDays(-1))});
    // In range are book fines 3.50, periodical fines 1.00 and book rents 1.25 + 0.75 = 2.00, with
    // all rents at 2.50. The total is 4.50 + 2.50 + 20.00 = 27.00.
    const MoneySummary m = statistics::moneySummary(db, DateRange {d1, d2});
    QCOMPARE(m.bookFines.toString(), QString("3.50"));
    QCOMPARE(m.periodicalFines.toString(), QString("1.00"));
    QCOMPARE(m.fines().toString(), QString("4.50"));
    QCOMPARE(m.bookRents.toString(), QString("2.00"));
    QCOMPARE(m.rents().toString(), QString("2.50"));
    QCOMPARE(m.lossFines.toString(), QString("20.00"));
    QCOMPARE(m.total().toString(), QString("27.00"));
    // A from-date after the to-date: all zeros.
    QCOMPARE(statistics::moneySummary(db, DateRange {d2, d1}).total(), Money());
}

QTEST_GUILESS_MAIN(TestStatistics)
#include "tst_statistics.moc"
