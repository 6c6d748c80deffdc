/*
 * Tests the periodical rules beneath the screens against a test library database: number proposal
 * and the counter, the checks a save applies, count handling on edit, copying, cover files,
 * deletes and write-offs, marks, totals, paging, searches, the contents table and the extended
 * catalogue. initTestCase opens one database in a temporary folder. Before each test, init fixes
 * the clock, empties the periodical tables and sets width 6, prefix QK, counter 7 and ten rows per
 * page. Rows are inserted raw through addPeriodical or saved through savePeriodical, then read
 * back with the rows and count helpers.
 */
#include "book_catalogue.h"
#include "clock.h"
#include "dates.h"
#include "money.h"
#include "extended_catalogue.h"
#include "numbering.h"
#include "periodical_catalogue.h"
#include "periodical_contents.h"
#include "periodical_records.h"
#include "schema.h"
#include "states.h"
#include "test_database.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QTest>

using namespace tushu;
using namespace tushu::periodicals;
using catalogue::CataloguePages;
using query::RecordQuery;
using query::SqlFragment;

namespace {

// The clock's fixed day; new records and write-offs are dated from it.
const QDate kToday(2026, 3, 9);
// kAdmin has every right. kDesk has only 基本操作, which is enough to add a record but not to change
// or delete one.
const Operator kAdmin {QStringLiteral("管理员"), allRights()};
const Operator kDesk {QStringLiteral("前台"), {Right::BasicOperations}};
// Fixed bytes used as cover content; the tests only compare them after a round trip through the
// cover folder.
const QByteArray kJpeg = QByteArray::fromHex("ffd8ffe000104a464946") + QByteArray(40, 'x');

// The same raw insert as in the screen tests, but with issue 2026-01 and no class code by default.
// It sets no pinyin and does not move the counter.
qint64 addPeriodical(Database &db, const QString &number, const QString &title,
    const QString &price = QStringLiteral("10.00"), int total = 1, int onShelf = 1,
    const QString &status = state::kOnShelf, const QString &code = QString())
{
    return db.insertReturningId(
        QStringLiteral(
            R"(insert into "期刊资料" ("期刊编号","期刊名称","期刊价格","馆藏总量","馆内剩余","在馆状态","中图分类","期刊刊次")
        values (?,?,?,?,?,?,?,'2026-01') returning "ID")"),
        {number, title, price, total, onShelf, status, code});
}

// Adds an open loan of the row to reader R1, dated today and due in 30 days. It leaves the row's
// counts and state alone, so callers set those through addPeriodical.
void lend(Database &db, qint64 id)
{
    db.exec(
        QStringLiteral(
            R"(insert into "期刊借阅清单" ("读者索引","期刊索引","借阅日期","应还日期","操作员") values ('R1',?,?,?,'管理员'))"),
        {id, kToday, kToday.addDays(30)});
}

// Starts from newPeriodicalRecord's defaults and sets a number and, through setTitle, a title.
PeriodicalRecord entry(const QString &number, const QString &title)
{
    PeriodicalRecord r = newPeriodicalRecord();
    r.values.insert("期刊编号", number);
    setTitle(r, title);
    return r;
}

// The stored counter that the next automatic number is built from.
qint64 counter(Database &db)
{
    return readNumberSettings(db, NumberKind::Periodical).counter;
}

// Runs the query's first page of up to 1000 rows and returns one column as text, in the query's
// order.
QStringList rows(Database &db, const RecordQuery &q, const QString &column)
{
    const SqlFragment page = q.pageSql(0, 1000);
    QSqlQuery r = db.exec(page.sql, page.params);
    QStringList out;
    while (r.next())
        out << r.value(column).toString();
    return out;
}

// Runs the query's own count SQL. It is built apart from the page SQL, so tests compare the two.
qint64 count(Database &db, const RecordQuery &q)
{
    const SqlFragment c = q.countSql();
    return db.scalar(c.sql, c.params).toLongLong();
}

} // namespace

// m_dir owns the temporary folder holding the database and the cover folders. m_db stays null when
// no database could be opened, and init then skips.
class TestPeriodicals : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;

private slots:
    void initTestCase();
    void init();
    void cleanup() { Clock::reset(); }

    void numbering_data();
    void numbering();
    void counterMovesOnlyForSavedNewRecords();
    void numbersAreUnique();
    void checks_data();
    void checks();
    void editKeepsLoanCounts();
    void copyTakesBibliographicFieldsOnly();
    void coverIsNamedAfterTheRecord();
    void deleteRefusedWhileOnLoanAndWrittenOff();
    void marksAndBatchPinyin();
    void totals_data();
    void totals();
    void paging();
    void searches();
    void contentsRequiredFields();
    void contentsSearch_data();
    void contentsSearch();
    void extendedCatalogue();
};

void TestPeriodicals::initTestCase()
{
    m_db = test::libraryDatabase(m_dir);
}

void TestPeriodicals::init()
{
    Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
    if (!m_db)
        QSKIP("no database");
    // Emptying every periodical table keeps counts exact, such as the write-off total in the
    // delete test.
    for (const char *table : {"期刊借阅清单", "期刊归还清单", "期刊注销", "期刊资料", "期刊目录"})
        m_db->exec(QStringLiteral("delete from \"%1\"").arg(QString::fromUtf8(table)));
    // Counter 7, width 6 and prefix QK: the next number is QK0007.
    writeNumberSettings(*m_db, NumberKind::Periodical, {6, "QK", "", 7});
    m_db->exec(R"(update "参数设置" set "分页记录"=10)");
}

void TestPeriodicals::numbering_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("number");
    // QK takes 2 bytes, leaving 4 digits at width 6: QK0007.
    QTest::newRow("letters") << 6 << "QK"
                             << ""
                             << "QK0007";
    // The width counts GBK bytes: each Chinese character of the prefix takes two.
    QTest::newRow("Chinese prefix") << 8 << "期刊"
                                    << ""
                                    << "期刊0007";
    // 刊 and 号 take 2 bytes each, leaving 5 of the 9 for digits: 刊00007号.
    QTest::newRow("Chinese prefix and suffix") << 9 << "刊"
                                               << "号"
                                               << "刊00007号";
    // The 4-byte prefix already fills width 4, so the counter is written without padding: 期刊7.
    QTest::newRow("prefix wider than the width") << 4 << "期刊"
                                                 << ""
                                                 << "期刊7";
}

void TestPeriodicals::numbering()
{
    QFETCH(int, width);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QFETCH(QString, number);
    // Replaces init's settings with the row's width, prefix and suffix, keeping counter 7.
    writeNumberSettings(*m_db, NumberKind::Periodical, {width, prefix, suffix, 7});
    QCOMPARE(proposePeriodicalNumber(*m_db), number);
    // Proposing moves nothing.
    QCOMPARE(proposePeriodicalNumber(*m_db), number);
    QCOMPARE(counter(*m_db), qint64(7));
}

void TestPeriodicals::counterMovesOnlyForSavedNewRecords()
{
    Database &db = *m_db;
    const QString folder = m_dir.filePath("bookpic");
    // A refused save leaves the counter.
    PeriodicalRecord r = entry("QK0007", "");
    // test::errorOf returns the message of the error the call raised, or an empty string when the
    // call succeeds.
    QCOMPARE(test::errorOf([&] { savePeriodical(db, kAdmin, true, r, true, folder); }), QString("请输入期刊名称！"));
    QCOMPARE(counter(db), qint64(7));

    // A number proposed and saved moves it past the number.
    r = entry(proposePeriodicalNumber(db), "读者");
    // A save with the automatic flag returns the number stored, moves the counter past it to 8 and
    // gives r its new ID.
    QCOMPARE(savePeriodical(db, kAdmin, true, r, true, folder).number, QString("QK0007"));
    QCOMPARE(counter(db), qint64(8));
    QVERIFY(r.id > 0);

    // Changing a stored record moves nothing.
    PeriodicalRecord edited = loadPeriodicalRecord(db, r.id);
    setTitle(edited, "读者文摘");
    // A loaded record is saved in place. The new title recomputes the pinyin to DZWZ, and the
    // counter stays at 8.
    savePeriodical(db, kAdmin, true, edited, false, folder);
    QCOMPARE(counter(db), qint64(8));
    QCOMPARE(loadPeriodicalRecord(db, r.id).text("拼音"), QString("DZWZ"));

    // A typed number of the counter's moves it past that number; any other by one.
    PeriodicalRecord typed = entry("QK0020", "青年文摘");
    savePeriodical(db, kAdmin, true, typed, false, folder);
    QCOMPARE(counter(db), qint64(21));
    PeriodicalRecord other = entry("Z-1", "知音");
    savePeriodical(db, kAdmin, true, other, false, folder);
    QCOMPARE(counter(db), qint64(22));
}

void TestPeriodicals::numbersAreUnique()
{
    Database &db = *m_db;
    addPeriodical(db, "QK0007", "读者");
    const qint64 second = addPeriodical(db, "QK0009", "知音");
    // A typed number that exists is refused, on add and on edit.
    PeriodicalRecord r = entry("QK0007", "青年文摘");
    QCOMPARE(test::errorOf([&] { savePeriodical(db, kAdmin, true, r, false, QString()); }),
        QString("期刊编号已经存在！请重新输入！"));
    PeriodicalRecord edited = loadPeriodicalRecord(db, second);
    edited.values.insert("期刊编号", "QK0007");
    QCOMPARE(test::errorOf([&] { savePeriodical(db, kAdmin, true, edited, false, QString()); }),
        QString("期刊编号已经存在！请重新输入！"));
    // Numbers are one without regard to case, and found so.
    r = entry("qk0007", "青年文摘");
    QCOMPARE(test::errorOf([&] { savePeriodical(db, kAdmin, true, r, false, QString()); }),
        QString("期刊编号已经存在！请重新输入！"));
    QCOMPARE(periodicalIdByNumber(db, "qk0009"), std::optional<qint64>(second));
    // An automatic number passes the numbers typed earlier.
    QCOMPARE(proposePeriodicalNumber(db), QString("QK0008"));
    // Once the second row holds QK0008, an automatic save of QK0008 stores QK0009 and moves the
    // counter to 10.
    db.exec(R"(update "期刊资料" set "期刊编号"='QK0008' where "ID"=?)", {second});
    r = entry("QK0008", "青年文摘");
    QCOMPARE(savePeriodical(db, kAdmin, true, r, true, QString()).number, QString("QK0009"));
    QCOMPARE(counter(db), qint64(10));
}

void TestPeriodicals::checks_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("no number") << "期刊编号"
                               << "  "
                               << "请输入期刊编号！";
    QTest::newRow("no title") << "期刊名称"
                              << ""
                              << "请输入期刊名称！";
    QTest::newRow("price not a number") << "期刊价格"
                                        << "12元"
                                        << "期刊价格输入错误！";
    QTest::newRow("price below zero") << "期刊价格"
                                      << "-1"
                                      << "期刊价格输入错误！";
    QTest::newRow("price with three places") << "期刊价格"
                                             << "1.234"
                                             << "期刊价格输入错误！";
    // Two places and whole numbers pass, the blanks around 8 are trimmed, and an empty price is
    // stored as 0.00.
    QTest::newRow("price with two places") << "期刊价格"
                                           << "12.50"
                                           << "";
    QTest::newRow("price whole") << "期刊价格"
                                 << " 8 "
                                 << "";
    QTest::newRow("no price") << "期刊价格"
                              << ""
                              << "";
    QTest::newRow("total not whole") << "馆藏总量"
                                     << "1.5"
                                     << "馆藏总量输入错误！";
    QTest::newRow("total below zero") << "馆藏总量"
                                      << "-2"
                                      << "馆藏总量输入错误！";
    QTest::newRow("on shelf not a number") << "馆内剩余"
                                           << "x"
                                           << "馆内剩余输入错误！";
    // Against the total of 3 set in checks, 4 on the shelf is too many and 0 is allowed.
    QTest::newRow("more on the shelf than held") << "馆内剩余"
                                                 << "4"
                                                 << "馆内剩余不能大于馆藏总量！";
    QTest::newRow("none on the shelf") << "馆内剩余"
                                       << "0"
                                       << "";
}

void TestPeriodicals::checks()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, message);
    PeriodicalRecord r = entry("QK0100", "读者");
    r.values.insert("馆藏总量", "3");
    r.values.insert("馆内剩余", "2");
    // The title goes through setTitle. Other columns are inserted as given over a record holding 3
    // copies with 2 on the shelf.
    if (column == "期刊名称")
        setTitle(r, value);
    else
        r.values.insert(column, value);
    // The save runs in one-to-many mode, so the typed counts are checked; an empty message means
    // it succeeded.
    QCOMPARE(test::errorOf([&] { savePeriodical(*m_db, kAdmin, false, r, false, QString()); }), message);
    if (message.isEmpty()) {
        const PeriodicalRecord stored = loadPeriodicalRecord(*m_db, r.id);
        // On success the price is stored with two places: ' 8 ' becomes 8.00, and an empty price
        // becomes 0.00.
        QCOMPARE(stored.text("期刊价格"),
            value.trimmed().isEmpty() ? QString("0.00") : QString::number(value.toDouble(), 'f', 2));
        QCOMPARE(stored.values.value("馆藏总量").toInt(), 3);
    }
}

void TestPeriodicals::editKeepsLoanCounts()
{
    Database &db = *m_db;
    const qint64 id = addPeriodical(db, "QK1", "读者", "5.00", 3, 3);
    PeriodicalRecord r = loadPeriodicalRecord(db, id);
    // One-to-one mode never writes the counts of a stored record.
    r.values.insert("馆藏总量", 9);
    savePeriodical(db, kAdmin, true, r, false, QString());
    QCOMPARE(loadPeriodicalRecord(db, id).values.value("馆藏总量").toInt(), 3);
    // One-to-many mode writes changed counts only over the ones loaded.
    r = loadPeriodicalRecord(db, id);
    // The loaded record still holds 3 on the shelf while the table now holds 2. The save is
    // refused, and the total stays 3.
    db.exec(R"(update "期刊资料" set "馆内剩余"=2 where "ID"=?)", {id}); // a loan meanwhile
    r.values.insert("馆藏总量", 4);
    r.values.insert("馆内剩余", 4);
    QCOMPARE(test::errorOf([&] { savePeriodical(db, kAdmin, false, r, false, QString()); }),
        QString("此期刊的馆藏数量已经被借还操作改变！请重新打开后再修改！"));
    QCOMPARE(loadPeriodicalRecord(db, id).values.value("馆藏总量").toInt(), 3);
    r = loadPeriodicalRecord(db, id);
    // Reloaded with the current 2 on the shelf, the record's new total of 4 is written.
    r.values.insert("馆藏总量", 4);
    savePeriodical(db, kAdmin, false, r, false, QString());
    QCOMPARE(loadPeriodicalRecord(db, id).values.value("馆藏总量").toInt(), 4);
    // Changes need 系统管理; a new record 基本操作 is enough.
    QCOMPARE(test::errorOf([&] { savePeriodical(db, kDesk, false, r, false, QString()); }), noRightMessage());
    PeriodicalRecord added = entry("QK2", "知音");
    QCOMPARE(test::errorOf([&] { savePeriodical(db, kDesk, false, added, false, QString()); }), QString());
}

void TestPeriodicals::copyTakesBibliographicFieldsOnly()
{
    Database &db = *m_db;
    const qint64 id = addPeriodical(db, "QK1", "中国国家地理", "25.00", 3, 1, state::kLent, "K9");
    db.exec(R"(update "期刊资料" set "标准ISSN"='1009-6337', "主编信息"='李栓科', "配送物品"='地图', "备注信息"='旧刊',
        "图片"='QK1.jpg', "统一刊号"='11-4542/K', "入库时间"=? where "ID"=?)",
        {dateToDb(QDate(2020, 1, 2)), id});
    const PeriodicalRecord from = loadPeriodicalRecord(db, id);

    // The target already has its own 配送物品. That value survives the copy, while the source's remark
    // and picture do not come across.
    PeriodicalRecord to = entry("QK0100", "");
    to.values.insert("配送物品", "光盘");
    copyBibliographic(from, to);
    QCOMPARE(to.text("期刊编号"), QString("QK0100")); // the number typed for the new one stays
    QCOMPARE(to.text("期刊名称"), QString("中国国家地理"));
    QCOMPARE(to.text("拼音"), QString("ZGGJDL"));
    QCOMPARE(to.text("标准ISSN"), QString("1009-6337"));
    QCOMPARE(to.text("期刊价格"), QString("25.00"));
    QCOMPARE(to.text("中图分类"), QString("K9"));
    QCOMPARE(to.text("统一刊号"), QString("11-4542/K"));
    // Never the state of the copy: a new record starts on the shelf with one copy.
    QCOMPARE(to.text("在馆状态"), state::kOnShelf);
    QCOMPARE(to.values.value("馆藏总量").toInt(), 1);
    QCOMPARE(to.values.value("馆内剩余").toInt(), 1);
    // 入库时间 is today, not the source's 2020 date.
    QCOMPARE(to.values.value("入库时间").toDate(), kToday);
    QCOMPARE(to.text("配送物品"), QString("光盘"));
    QCOMPARE(to.text("备注信息"), QString());
    QCOMPARE(to.text("图片"), QString());
}

void TestPeriodicals::coverIsNamedAfterTheRecord()
{
    Database &db = *m_db;
    const QString folder = m_dir.filePath("covers");
    // The number is trimmed and given .jpg.
    QCOMPARE(periodicalCoverFileName(" QK1 "), QString("QK1.jpg"));
    // A slash, a backslash or .. in the number is refused as a file name.
    for (const char *unsafe : {"../x", "a/b", "a\\b", ".."})
        QCOMPARE(test::errorOf([&] { periodicalCoverFileName(QString::fromUtf8(unsafe)); }),
            QString("期刊编号中有路径字符，不能用作图片文件名！"));

    PeriodicalRecord r = entry(proposePeriodicalNumber(db), "读者");
    r.newCover = kJpeg;
    // Saving writes newCover into the folder as QK0007.jpg, stores that name in 图片 and empties
    // newCover.
    savePeriodical(db, kAdmin, true, r, true, folder);
    QCOMPARE(r.text("图片"), QString("QK0007.jpg"));
    QCOMPARE(periodicalCover(folder, r.text("图片")), kJpeg);
    QVERIFY(r.newCover.isEmpty());
    // Another record's cover lands in its own file.
    PeriodicalRecord second = entry("QK0050", "知音");
    second.newCover = kJpeg + "2";
    savePeriodical(db, kAdmin, true, second, false, folder);
    QCOMPARE(periodicalCover(folder, "QK0007.jpg"), kJpeg);
    QCOMPARE(periodicalCover(folder, "QK0050.jpg"), kJpeg + "2");
    // A name reaching outside the folder gives nothing, even when it leads back into the same
    // folder.
    QVERIFY(periodicalCover(folder, "../covers/QK0050.jpg").isEmpty());
    // A number that cannot name a file keeps the record from being stored with a cover.
    PeriodicalRecord unsafe = entry("../QK", "故事会");
    unsafe.newCover = kJpeg;
    // The refusal comes before the row is written, so no row with number ../QK exists afterwards.
    QVERIFY(!test::errorOf([&] { savePeriodical(db, kAdmin, true, unsafe, false, folder); }).isEmpty());
    QCOMPARE(db.scalar(R"(select count(*) from "期刊资料" where "期刊编号"='../QK')").toInt(), 0);
}

void TestPeriodicals::deleteRefusedWhileOnLoanAndWrittenOff()
{
    Database &db = *m_db;
    const qint64 lent = addPeriodical(db, "QK1", "读者", "5.00", 1, 0, state::kLent);
    lend(db, lent);
    const qint64 old = addPeriodical(db, "QK2", "知音", "6.50", 2, 2);
    // checkPeriodicalDelete reports the open loans, whether copies are off the shelf, and the
    // title used in the question.
    QCOMPARE(checkPeriodicalDelete(db, lent, true).openLoans, qint64(1));
    QVERIFY(checkPeriodicalDelete(db, lent, true).offShelf);
    QVERIFY(!checkPeriodicalDelete(db, old, false).offShelf);
    QCOMPARE(checkPeriodicalDelete(db, old, false).title, QString("知音"));
    QCOMPARE(test::errorOf([&] { deletePeriodical(db, kAdmin, lent); }),
        QString("此期刊已经被借出！请先办理归还或丢失罚款后再删除！"));
    QCOMPARE(test::errorOf([&] { deletePeriodical(db, kDesk, old); }), noRightMessage());
    // The delete writes a 期刊注销 row holding the number, title, price, held count, the reason 书库中删除,
    // today and the operator, then removes the periodical.
    deletePeriodical(db, kAdmin, old);
    QCOMPARE(db.scalar(R"(select count(*) from "期刊资料")").toInt(), 1);
    QSqlQuery w = db.exec(
        R"(select "期刊编号","期刊名称","期刊价格","馆藏总量","注销原因","注销日期","操作员" from "期刊注销")");
    QVERIFY(w.next());
    QCOMPARE(w.value(0).toString(), QString("QK2"));
    QCOMPARE(w.value(1).toString(), QString("知音"));
    QCOMPARE(Money::fromVariant(w.value(2)).toString(), QString("6.50"));
    QCOMPARE(w.value(3).toInt(), 2);
    QCOMPARE(w.value(4).toString(), QString("书库中删除"));
    QCOMPARE(dateFromDb(w.value(5)), kToday);
    QCOMPARE(w.value(6).toString(), QString("管理员"));
    QVERIFY(!w.next());

    // Marked periodicals: refused while one of them is out, else all written off at once.
    const qint64 a = addPeriodical(db, "QK3", "故事会");
    const qint64 b = addPeriodical(db, "QK4", "青年文摘");
    for (qint64 id : {lent, a, b})
        catalogue::setMarked(db, kAdmin, id, true, periodicalTables());
    // deleteMarkedPeriodicals takes the count the user confirmed. It refuses while a marked row is
    // lent. Once that row is unmarked, 2 marked rows against 3 expected is refused as changed, and
    // passing 2 writes both off.
    QCOMPARE(test::errorOf([&] { deleteMarkedPeriodicals(db, kAdmin, 3); }),
        QString("选中的期刊中有已经被借出的！请先办理归还或丢失罚款后再删除！"));
    catalogue::setMarked(db, kAdmin, lent, false, periodicalTables());
    QCOMPARE(test::errorOf([&] { deleteMarkedPeriodicals(db, kAdmin, 3); }),
        QString("选中的记录已经改变！请重新确认后再删除！"));
    QCOMPARE(deleteMarkedPeriodicals(db, kAdmin, 2), qint64(2));
    // The three write-offs are QK2 from before and QK3 and QK4 now; the lent QK1 remains.
    QCOMPARE(db.scalar(R"(select count(*) from "期刊注销")").toInt(), 3);
    QCOMPARE(db.scalar(R"(select count(*) from "期刊资料")").toInt(), 1);
    // The book catalogue is not touched.
    QCOMPARE(db.scalar(R"(select count(*) from "书籍注销")").toInt(), 0);
}

void TestPeriodicals::marksAndBatchPinyin()
{
    Database &db = *m_db;
    const qint64 a = addPeriodical(db, "QK1", "读者");
    addPeriodical(db, "QK2", "知音");
    // Marks go through the shared catalogue functions given the periodical tables; markAll marks
    // both rows.
    catalogue::markAll(db, kAdmin, periodicalTables());
    QCOMPARE(catalogue::markedCount(db, periodicalTables()), qint64(2));
    catalogue::clearMarks(db, kAdmin, periodicalTables());
    catalogue::setMarked(db, kAdmin, a, true, periodicalTables());
    RecordQuery marked = periodicalListQuery();
    marked.where(periodicalMarkedFilter());
    QCOMPARE(rows(db, marked, "期刊编号"), QStringList {"QK1"});
    // The 选中 column shows √ for a marked row.
    QCOMPARE(rows(db, marked, "选中"), QStringList {"√"});
    // refreshPinyin recomputes the pinyin of both rows, which addPeriodical inserted without one,
    // and returns how many it updated.
    QCOMPARE(catalogue::refreshPinyin(db, kAdmin, {}, 1, periodicalTables()), qint64(2));
    QCOMPARE(db.scalar(R"(select "拼音" from "期刊资料" where "期刊编号"='QK2')").toString(), QString("ZY"));
}

void TestPeriodicals::totals_data()
{
    QTest::addColumn<bool>("oneToOne");
    QTest::addColumn<QStringList>("figures"); // rows, copies, lent, remaining, value
    QTest::newRow("one-to-many counts copies") << false << QStringList {"2", "5", "2", "3", "41.00"};
    QTest::newRow("one-to-one counts rows by state") << true << QStringList {"2", "5", "1", "1", "41.00"};
}

void TestPeriodicals::totals()
{
    QFETCH(bool, oneToOne);
    QFETCH(QStringList, figures);
    Database &db = *m_db;
    addPeriodical(db, "QK1", "读者", "10", 3, 1, state::kLent, "I2");
    addPeriodical(db, "QK2", "知音", "5.5", 2, 2, state::kOnShelf, "I2");
    addPeriodical(db, "QK3", "科学", "99", 1, 1, state::kOnShelf, "N1");
    // The class filter matches codes starting with I, leaving out QK3 in N1. The value is price
    // times copies held: 10 × 3 + 5.5 × 2 = 41.00.
    const catalogue::CatalogueTotals t = periodicalTotals(db, {periodicalClassFilter("I")}, oneToOne);
    QCOMPARE((QStringList {QString::number(t.rows), QString::number(t.copies), QString::number(t.lent),
                 QString::number(t.remaining), catalogue::amountText(t.value)}),
        figures);
}

void TestPeriodicals::paging()
{
    Database &db = *m_db;
    {
        Transaction tx(db);
        for (int i = 1; i <= 25; ++i)
            addPeriodical(db, QStringLiteral("QK%1").arg(i, 3, 10, QLatin1Char('0')), "期刊");
        tx.commit();
    }
    // Pages over the list query using the page size read from 参数设置, ten here.
    CataloguePages pages(db, periodicalListQuery(), catalogue::rowsPerPage(db));
    pages.reset();
    // 25 rows give three pages, and goTo(3) returns the last five.
    QCOMPARE(pages.pageCount(), 3);
    QVERIFY(pages.paged());
    QCOMPARE(pages.pageText(), QString("1/3"));
    QCOMPARE(rows(db, pages.first(), "期刊编号").size(), 10);
    const QStringList third = rows(db, pages.goTo(3), "期刊编号");
    QCOMPARE(third, (QStringList {"QK021", "QK022", "QK023", "QK024", "QK025"}));
    QCOMPARE(pages.pageText(), QString("3/3"));
    // next on the last page stays there.
    pages.next();
    QCOMPARE(pages.page(), 3);
}

void TestPeriodicals::searches()
{
    Database &db = *m_db;
    addPeriodical(db, "QK1", "读者", "1", 1, 1, state::kOnShelf, "TP312");
    addPeriodical(db, "qk22", "读者文摘");
    addPeriodical(db, "QK3", "知音", "1", 1, 1, state::kOnShelf, "ATP");
    // Only QK1 gets pinyin DZ, so the pinyin search has exactly one row to find.
    db.exec(R"(update "期刊资料" set "拼音"='DZ' where "期刊编号"='QK1')");
    auto found = [&](PeriodicalSearch field, const QString &text, bool fuzzy) {
        RecordQuery q = periodicalListQuery();
        q.where(periodicalSearchFilter(db.kind(), field, text, fuzzy));
        return rows(db, q, "期刊编号");
    };
    // A fuzzy number search matches anywhere and ignores case, so QK2 finds qk22. An exact search
    // for qk1 finds QK1 only.
    QCOMPARE(found(PeriodicalSearch::Number, "QK2", true), QStringList {"qk22"});
    QCOMPARE(found(PeriodicalSearch::Number, "qk1", false), QStringList {"QK1"});
    QCOMPARE(found(PeriodicalSearch::Title, "读者", false), QStringList {"QK1"});
    QCOMPARE(found(PeriodicalSearch::Title, "文摘", true), QStringList {"qk22"});
    QCOMPARE(found(PeriodicalSearch::Pinyin, "dz", false), QStringList {"QK1"});
    // Blank text is refused when the filter is built, before any SQL runs.
    QCOMPARE(test::errorOf([&] { periodicalSearchFilter(db.kind(), PeriodicalSearch::Title, "  ", true); }),
        QString("请输入查询内容！"));
    RecordQuery tp = periodicalListQuery();
    // The class filter matches by the start of the code: TP finds TP312 but not ATP.
    tp.where(periodicalClassFilter("TP"));
    QCOMPARE(rows(db, tp, "期刊编号"), QStringList {"QK1"});
}

void TestPeriodicals::contentsRequiredFields()
{
    Database &db = *m_db;
    ContentsEntry e;
    // Required fields are checked in the order name, issue, title, each with its own message.
    QCOMPARE(test::errorOf([&] { saveContentsEntry(db, kAdmin, e); }), QString("请输入期刊名称！"));
    e.periodical = "读者";
    QCOMPARE(test::errorOf([&] { saveContentsEntry(db, kAdmin, e); }), QString("请输入期刊刊次！"));
    e.issue = "2026-01";
    QCOMPARE(test::errorOf([&] { saveContentsEntry(db, kAdmin, e); }), QString("请输入期刊标题！"));
    // Blanks count as content.
    e.title = " ";
    // With the fields present the right is checked, and kDesk may not save contents.
    QCOMPARE(test::errorOf([&] { saveContentsEntry(db, kDesk, e); }), noRightMessage());
    // Saving a fresh entry returns its new ID. Saving again with that ID updates the same row and
    // returns the same ID.
    e.id = saveContentsEntry(db, kAdmin, e);
    QVERIFY(e.id > 0);
    e.title = "卷首语";
    e.author = "编辑部";
    QCOMPARE(saveContentsEntry(db, kAdmin, e), e.id);
    const ContentsEntry stored = loadContentsEntry(db, e.id);
    QCOMPARE(stored.title, QString("卷首语"));
    QCOMPARE(stored.author, QString("编辑部"));
    // issueContentsQuery matches the name and issue exactly.
    QCOMPARE(count(db, issueContentsQuery("读者", "2026-01")), qint64(1));
    QCOMPARE(count(db, issueContentsQuery("读者", "2026-02")), qint64(0));
    deleteContentsEntry(db, kAdmin, e.id);
    QCOMPARE(count(db, contentsQuery()), qint64(0));
}

void TestPeriodicals::contentsSearch_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fuzzy");
    QTest::addColumn<QStringList>("titles");
    using S = ContentsSearch;
    // All five entries share issue 2026-12. The second, first titled 旧标题, is renamed 经济学人 in
    // contentsSearch before the search runs.
    QTest::newRow("title, two characters")
        << int(S::Title) << "经济" << true << QStringList {"论经济的发展", "经济学人"};
    QTest::newRow("title, three characters") << int(S::Title) << "经济学" << true << QStringList {"经济学人"};
    // Two-character searches go through the pair index and still ignore ASCII case and handle
    // blanks, quotes and % as plain characters.
    QTest::newRow("title, two letters either case") << int(S::Title) << "aI" << true << QStringList {"AI 与教育"};
    QTest::newRow("title, two with a blank") << int(S::Title) << "I " << true << QStringList {"AI 与教育"};
    QTest::newRow("title, two with a quote") << int(S::Title) << "\"引" << true << QStringList {"说\"引号\"的用法"};
    QTest::newRow("title, two with %") << int(S::Title) << "0%" << true << QStringList {"100%的努力"};
    // 旧标 is a pair from the old title only. Finding nothing shows the index follows the rename.
    QTest::newRow("title, pair of an old title") << int(S::Title) << "旧标" << true << QStringList {};
    QTest::newRow("title, ASCII either case") << int(S::Title) << "ai " << true << QStringList {"AI 与教育"};
    QTest::newRow("title, a quote in the text")
        << int(S::Title) << "\"引号\"" << true << QStringList {"说\"引号\"的用法"};
    QTest::newRow("title, % is a character") << int(S::Title) << "100%" << true << QStringList {"100%的努力"};
    QTest::newRow("title, exact") << int(S::Title) << "经济学人" << false << QStringList {"经济学人"};
    QTest::newRow("keywords") << int(S::Keywords) << "市场" << true << QStringList {"论经济的发展"};
    QTest::newRow("author") << int(S::Author) << "张" << true << QStringList {"经济学人", "AI 与教育"};
    // 2026-1 is not any issue exactly, but a fuzzy search finds it inside 2026-12 for all five
    // entries.
    QTest::newRow("issue, exact only") << int(S::Issue) << "2026-1" << false << QStringList {};
    QTest::newRow("issue, anywhere") << int(S::Issue) << "2026-1" << true
                                     << QStringList {
                                            "论经济的发展", "经济学人", "AI 与教育", "说\"引号\"的用法", "100%的努力"};
    // The leading blank is part of the text, and no title has a blank before 经济.
    QTest::newRow("blanks are searched") << int(S::Title) << " 经济" << true << QStringList {};
}

void TestPeriodicals::contentsSearch()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(bool, fuzzy);
    QFETCH(QStringList, titles);
    Database &db = *m_db;
    // Titles of three characters and more are found through the trigram index, titles of
    // two characters through the pair index.
    QVERIFY(hasSubstringSearch(db, "期刊目录", "标题"));
    QVERIFY(hasPairSearch(db, "期刊目录", "标题"));
    struct Row {
        const char *title;
        const char *keywords;
        const char *author;
    };
    const Row entries[] = {{"论经济的发展", "市场", "李四"}, {"旧标题", "", "张三"}, {"AI 与教育", "", "张五"},
        {"说\"引号\"的用法", "", ""}, {"100%的努力", "", ""}};
    QList<qint64> ids;
    for (const Row &r : entries) {
        ContentsEntry e;
        e.periodical = "期刊";
        e.issue = "2026-12";
        e.title = QString::fromUtf8(r.title);
        e.keywords = QString::fromUtf8(r.keywords);
        e.author = QString::fromUtf8(r.author);
        ids << saveContentsEntry(db, kAdmin, e);
    }
    // A changed title is found by its new words only (the index follows the table).
    ContentsEntry renamed = loadContentsEntry(db, ids.at(1));
    renamed.title = "经济学人";
    saveContentsEntry(db, kAdmin, renamed);
    // The old title's full text finds nothing after the rename.
    QCOMPARE(rows(db, periodicals::contentsSearch(db, ContentsSearch::Title, "旧标题", true), "标题"), QStringList());
    QCOMPARE(test::errorOf([&] { periodicals::contentsSearch(db, ContentsSearch::Title, "   ", true); }),
        QString("请输入查询内容！"));
    const RecordQuery found = periodicals::contentsSearch(db, ContentsSearch(field), text, fuzzy);
    QCOMPARE(rows(db, found, "标题"), titles);
    // The count (which an index may give alone) agrees with the rows.
    QCOMPARE(count(db, found), qint64(titles.size()));
}

void TestPeriodicals::extendedCatalogue()
{
    // The extended catalogue as an SQLite file, as [masternew] driver=QSQLITE opens it.
    QString error;
    auto masternew = Database::openSqlite(m_dir.filePath("masternew.db"), true, &error);
    QVERIFY2(masternew, qPrintable(error));
    // The table is created if missing and then emptied, so it holds only the two rows below.
    masternew->exec(
        R"(create table if not exists "masterdbqk" ("ISSN" text, "拼音" text, "期刊名称" text, "统一刊号" text,
        "主编信息" text, "期刊价格" text, "中图分类" text, "分类名称" text, "出版社名" text, "出版地点" text, "期刊刊期" text,
        "所属语种" text, "期刊开本" text, "订购号" text, "地址" text))");
    masternew->exec(R"(delete from "masterdbqk")");
    // The price CNY25.00元 has text around the number; copying keeps only 25.00.
    masternew->exec(R"(insert into "masterdbqk" values
        ('1009-6337','ZGGJDL','中国国家地理','11-4542/K','李栓科','CNY25.00元','K9','地理',
         '中国国家地理杂志社','北京','月刊','中文','16开','82-709','北京市朝阳区'),
        ('1000-5358','DZ','读者','62-1015/C','','8','I2','文学','读者出版集团','兰州','半月刊','中文','16开','54-17','兰州市'))");
    const auto found = [&](ExtendedKey key, const QString &text, bool fuzzy) {
        return rows(*masternew, extendedSearch(key, text, fuzzy), "期刊名称");
    };
    QCOMPARE(found(ExtendedKey::Issn, "1009-6337", false), QStringList {"中国国家地理"});
    // An exact ISSN search needs the full value; a fuzzy one finds 1009 inside it.
    QCOMPARE(found(ExtendedKey::Issn, "1009", false), QStringList());
    QCOMPARE(found(ExtendedKey::Issn, "1009", true), QStringList {"中国国家地理"});
    QCOMPARE(found(ExtendedKey::Pinyin, "DZ", false), QStringList {"读者"});
    QCOMPARE(found(ExtendedKey::Title, "国家", true), QStringList {"中国国家地理"});
    QCOMPARE(found(ExtendedKey::UnifiedNumber, "62-1015/C", false), QStringList {"读者"});
    // The inputs are searched as typed.
    QCOMPARE(found(ExtendedKey::Pinyin, "DZ ", false), QStringList());

    // The row found goes into the record being entered.
    QSqlQuery q = masternew->exec(R"(select * from "masterdbqk" where "ISSN"='1009-6337')");
    QVERIFY(q.next());
    QHash<QString, QVariant> row;
    // The found row becomes a hash from field name to value, the form copyExtendedRow takes.
    for (int i = 0; i < q.record().count(); ++i)
        row.insert(q.record().fieldName(i), q.value(i));
    PeriodicalRecord r = entry("QK0100", "");
    // copyExtendedRow keeps the record's number QK0100, maps ISSN to 标准ISSN, takes the address and
    // order number, and cuts the price down to 25.00.
    copyExtendedRow(row, r);
    QCOMPARE(r.text("期刊编号"), QString("QK0100"));
    QCOMPARE(r.text("期刊名称"), QString("中国国家地理"));
    QCOMPARE(r.text("拼音"), QString("ZGGJDL"));
    QCOMPARE(r.text("标准ISSN"), QString("1009-6337"));
    QCOMPARE(r.text("期刊价格"), QString("25.00"));
    QCOMPARE(r.text("期刊刊期"), QString("月刊"));
    QCOMPARE(r.text("统一刊号"), QString("11-4542/K"));
    QCOMPARE(r.text("订购号"), QString("82-709"));
    QCOMPARE(r.text("地址"), QString("北京市朝阳区"));
    // The save stores the copied 统一刊号, as the reload shows.
    savePeriodical(*m_db, kAdmin, true, r, false, QString());
    QCOMPARE(loadPeriodicalRecord(*m_db, r.id).text("统一刊号"), QString("11-4542/K"));
}

// The GUI-less main is enough because these tests show no widgets.
QTEST_GUILESS_MAIN(TestPeriodicals)
#include "tst_periodicals.moc"
