/*
 * Tests the item rules below the screens: classes and their tree file, list filters and marks, the
 * checks made on saving an item, pictures, lending, returning and deleting, in both one-to-one and
 * one-to-many mode. Each test opens a fresh database in its own temporary folder, and most fill it
 * through test::fillItems, so every number they check starts from those six items and their
 * readers. init fixes the clock at kLendingDay 09:00 and cleanup resets it. Refusals are read as
 * message texts through test::errorOf, and most tests then query the tables to prove that a
 * refused call wrote nothing.
 */
#include "item_classes.h"
#include "item_fixture.h"
#include "item_records.h"
#include "loans.h"

#include "clock.h"
#include "dates.h"
#include "test_database.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTest>
#include <atomic>
#include <barrier>
#include <thread>

using namespace tushu;
using namespace tushu::items;
using namespace tushu::circulation;
using test::itemId;
using test::kDeskOperator;
using test::kLendingDay;

namespace {

// Holds every right and does the writes that must go through.
const Operator kAdmin {QStringLiteral("管理员"), allRights()};
// Holds only BasicOperations; used to show that saving, adding classes and deleting are refused
// with noRightMessage().
const Operator kFrontDesk {QStringLiteral("前台"), {Right::BasicOperations}};
// A short fixed byte string used as picture content, checked byte for byte after saving.
const QByteArray kJpeg = QByteArray::fromHex("ffd8ffe000104a464946") + QByteArray(40, 'x');

// Runs the first page of the query, up to 1000 rows, and returns the 编号 of each row in the query's
// own order; every fixture here is far below that size.
QStringList numbers(Database &db, query::RecordQuery q)
{
    const query::SqlFragment page = q.pageSql(0, 1000);
    QSqlQuery r = db.exec(page.sql, page.params);
    QStringList out;
    while (r.next())
        out << r.value(QStringLiteral("编号")).toString();
    return out;
}

int scalarInt(Database &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params).toInt();
}

// A new record with only a number and a name set; every other field keeps what newItemRecord
// gives.
ItemRecord entry(const QString &number, const QString &name)
{
    ItemRecord r = newItemRecord();
    r.values.insert(QStringLiteral("编号"), number);
    r.values.insert(QStringLiteral("名称"), name);
    return r;
}

} // namespace

class TestItems : public QObject {
    Q_OBJECT

private slots:
    // Every date the rules compute falls on this fixed day.
    void init() { Clock::setFixed(QDateTime(kLendingDay, QTime(9, 0))); }
    void cleanup() { Clock::reset(); }

    void classFilterMatchesByPrefix_data();
    void classFilterMatchesByPrefix();
    void classesAddChangeAndDeleteSubtree();
    void quickSearchesAndMarks();
    void entryChecks_data();
    void entryChecks();
    void duplicateNumberRefused();
    void copyTakesTheSavedRow();
    void pictureTakesTheRecordsName();
    void countsAndStateFollowTheMode();
    void lendingThreeItems_data();
    void lendingThreeItems();
    void lendingRefusals_data();
    void lendingRefusals();
    void expiredReaderReturnsButCannotBorrow();
    void loansCountedWithoutReaderType();
    void returnDaysAndReturnRow_data();
    void returnDaysAndReturnRow();
    void returnsBySerialOfTheReaderLookedUp();
    void deleteRefusedWhileLent();
    void twoDesksLendTheLastItem_data();
    void twoDesksLendTheLastItem();
};

// Class codes match as prefixes: 01 takes Y3 (01), Y1 (0101) and Y2 (012), while 0101 takes only
// Y1.
void TestItems::classFilterMatchesByPrefix_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("01") << "01" << QStringList {"Y1", "Y2", "Y3"};
    QTest::newRow("0101") << "0101" << QStringList {"Y1"};
    QTest::newRow("02") << "02" << QStringList {"Y4"};
    QTest::newRow("1001") << "1001" << QStringList {"Y5", "Y6"};
    // _ is the single-character wildcard of SQL LIKE. The empty result shows "0_" is matched as
    // plain text and not as 01 or 02.
    QTest::newRow("wildcards are text") << "0_" << QStringList {};
}

void TestItems::classFilterMatchesByPrefix()
{
    QFETCH(QString, code);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    test::fillItems(*db);
    QCOMPARE(numbers(*db, itemListQuery().where(itemClassFilter(code))), expected);
}

void TestItems::classesAddChangeAndDeleteSubtree()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // Adds a three-level chain under 90 and a separate top class 91, so the delete below can show
    // that only one subtree goes.
    const qint64 top = addItemClass(*db, kAdmin, 0, " 90 ", "测试");
    const qint64 child = addItemClass(*db, kAdmin, top, "9001", "子类");
    const qint64 grandchild = addItemClass(*db, kAdmin, child, "900101", "孙类");
    const qint64 other = addItemClass(*db, kAdmin, 0, "91", "其他");
    QCOMPARE(
        test::errorOf([&] { addItemClass(*db, kAdmin, top, "X", " "); }), QStringLiteral("分类号和分类名必须填写！"));
    QCOMPARE(test::errorOf([&] { addItemClass(*db, kFrontDesk, top, "X", "Y"); }), noRightMessage());
    renameItemClass(*db, kAdmin, child, "9002", "改名");
    QCOMPARE(
        db->scalar(R"(select "分类名称" from "音像制品类型" where "ID"=? and "分类号"='9002')", {child}).toString(),
        QStringLiteral("改名"));
    // Returns how many rows were deleted: 3, for the class, its child and its grandchild, while 91
    // stays.
    QCOMPARE(deleteItemClass(*db, kAdmin, top), 3);
    QCOMPARE(
        scalarInt(*db, R"(select count(*) from "音像制品类型" where "ID" in (?,?,?))", {top, child, grandchild}), 0);
    QCOMPARE(scalarInt(*db, R"(select count(*) from "音像制品类型" where "ID"=?)", {other}), 1);
    // The book classes are a table apart.
    QCOMPARE(scalarInt(*db, R"(select count(*) from "图书类型" where "分类号"='91')"), 0);
    QCOMPARE(itemClassTreeFileName(), QStringLiteral("excel/treeyx.txt"));
}

void TestItems::quickSearchesAndMarks()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    test::fillItems(*db);
    QCOMPARE(numbers(*db, itemListQuery()), (QStringList {"Y1", "Y2", "Y3", "Y4", "Y5", "Y6"}));
    // The number filter trims and ignores case: " y2 " finds Y2 only. The name filter matches a
    // part of the name, so 游 finds 西游记.
    QCOMPARE(numbers(*db, itemListQuery().where(itemNumberFilter(db->kind(), " y2 "))), QStringList {"Y2"});
    QCOMPARE(numbers(*db, itemListQuery().where(itemNameFilter(db->kind(), "游"))), QStringList {"Y2"});
    // Marks are kept per item in the item tables; marking all and then clearing moves the count
    // from 6 to 0.
    catalogue::setMarked(*db, kAdmin, itemId(*db, "Y3"), true, itemTables());
    QCOMPARE(numbers(*db, itemListQuery().where(itemMarkedFilter())), QStringList {"Y3"});
    catalogue::markAll(*db, kAdmin, itemTables());
    QCOMPARE(catalogue::markedCount(*db, itemTables()), 6);
    catalogue::clearMarks(*db, kAdmin, itemTables());
    QCOMPARE(catalogue::markedCount(*db, itemTables()), 0);
}

void TestItems::entryChecks_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("no number") << "编号" << QVariant(" ") << "请输入编号！";
    QTest::newRow("no name") << "名称" << QVariant("") << "请输入名称！";
    // 1.234 has three decimals, and the test expects it refused as a price.
    QTest::newRow("price") << "价格" << QVariant("1.234") << "价格输入错误！";
    QTest::newRow("total") << "总数量" << QVariant("-1") << "总数量输入错误！";
    QTest::newRow("remaining") << "剩余数量" << QVariant("两") << "剩余数量输入错误！";
    // As the periodical records: never more left than held (the total is 1).
    QTest::newRow("more left than held") << "剩余数量" << QVariant(2) << "剩余数量不能大于总数量！";
}

// Each bad value is refused before anything is written, and the FieldError names the column that
// held it.
void TestItems::entryChecks()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    ItemRecord r = entry("N1", "新物品");
    r.values.insert(column, value);
    try {
        // false selects one-to-many mode; the checks do not depend on the mode.
        saveItem(*db, kAdmin, false, r, dir.path());
        QFAIL("saved");
    } catch (const FieldError &e) {
        QCOMPARE(e.message(), message);
        QCOMPARE(e.field(), column);
    }
    QCOMPARE(scalarInt(*db, R"(select count(*) from "音像制品")"), 0);
}

void TestItems::duplicateNumberRefused()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    test::fillItems(*db);
    // " y1 " clashes with Y1 once trimmed and compared without case.
    ItemRecord r = entry(" y1 ", "另一个");
    QCOMPARE(test::errorOf([&] { saveItem(*db, kAdmin, true, r, dir.path()); }),
        QStringLiteral("编号已经存在！请重新输入！"));
    // An edit that moves Y2 to an existing number is refused the same way.
    ItemRecord y2 = loadItemRecord(*db, itemId(*db, "Y2"));
    y2.values.insert("编号", "Y3");
    QCOMPARE(test::errorOf([&] { saveItem(*db, kAdmin, true, y2, dir.path()); }),
        QStringLiteral("编号已经存在！请重新输入！"));
    // The database holds the rule too.
    QVERIFY_THROWS_EXCEPTION(DbError, db->exec(R"(insert into "音像制品" ("编号") values ('Y4'))"));
    ItemRecord fresh = entry("Z1", "新的");
    QCOMPARE(test::errorOf([&] { saveItem(*db, kFrontDesk, true, fresh, dir.path()); }), noRightMessage());
}

void TestItems::copyTakesTheSavedRow()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // Fills every text field with its own name plus 值, so the loop below can tell each field apart
    // in the copy.
    ItemRecord r = entry("X1", "纪录片");
    const QStringList texts {"ISBN", "主演", "分类号", "分类名称", "出版社名", "出版地点", "出版日期", "导演",
        "存放位置", "密级", "商品类型", "所属语种", "配送物品", "区域类型", "印刷版面", "备注信息", "路径"};
    for (const QString &c : texts)
        r.values.insert(c, c + "值");
    r.values.insert("价格", "35.5");
    r.values.insert("总数量", 4);
    r.values.insert("剩余数量", 3);
    r.values.insert("入库时间", kLendingDay.addDays(-30));
    r.newPicture = kJpeg;
    // saveItem sets r.id, so nextItemCopy can build the copy from that saved row.
    saveItem(*db, kAdmin, false, r, dir.path());
    // Another item whose number differs only in case does not stand in for the saved one.
    ItemRecord x = entry("x1b", "别的");
    saveItem(*db, kAdmin, false, x, dir.path());

    // The copy is a new record: number and picture cleared, every other field kept, and the state
    // set back to 在馆.
    const ItemRecord next = nextItemCopy(r);
    QVERIFY(next.isNew());
    QCOMPARE(next.text("编号"), QString());
    QCOMPARE(next.text("图片"), QString());
    QCOMPARE(next.text("名称"), QStringLiteral("纪录片"));
    for (const QString &c : texts)
        QCOMPARE(next.text(c), c + "值");
    QCOMPARE(next.text("价格"), QStringLiteral("35.5"));
    QCOMPARE(next.values.value("总数量").toInt(), 4);
    QCOMPARE(next.values.value("剩余数量").toInt(), 3);
    QCOMPARE(next.values.value("入库时间").toDate(), kLendingDay);
    QCOMPARE(next.text("在馆状态"), QStringLiteral("在馆"));
}

void TestItems::pictureTakesTheRecordsName()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    ItemRecord r = entry("P/1", "有图");
    // The stored picture name is a relative path that climbs out of the folder. Once a new picture
    // is given, the saved name becomes yx_<ID>.jpg no matter what.
    r.values.insert("图片", "../../etc/passwd");
    r.newPicture = kJpeg;
    const ItemSaveResult result = saveItem(*db, kAdmin, true, r, dir.path());
    QCOMPARE(result.pictureFileError, QString());
    const QString name = QStringLiteral("yx_%1.jpg").arg(r.id);
    QCOMPARE(r.text("图片"), name);
    QCOMPARE(db->scalar(R"(select "图片" from "音像制品" where "ID"=?)", {r.id}).toString(), name);
    QCOMPARE(itemPicture(dir.path(), name), kJpeg);

    QCOMPARE(itemPictureName("C:\\tushu\\bookpic\\a.jpg"), QStringLiteral("a.jpg"));
    QCOMPARE(itemPictureName("../../etc/passwd"), QStringLiteral("passwd"));
    QCOMPARE(itemPictureName(".."), QString());
    // A path written straight into the column is cut to its file name when the record is loaded.
    db->exec(R"(update "音像制品" set "图片"='..\x\secret.jpg' where "ID"=?)", {r.id});
    QCOMPARE(loadItemRecord(*db, r.id).text("图片"), QStringLiteral("secret.jpg"));

    r = loadItemRecord(*db, r.id);
    // dropPicture empties the column on the next save.
    r.dropPicture = true;
    saveItem(*db, kAdmin, true, r, dir.path());
    QCOMPARE(db->scalar(R"(select "图片" from "音像制品" where "ID"=?)", {r.id}).toString(), QString());
}

void TestItems::countsAndStateFollowTheMode()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    test::fillItems(*db);
    ItemRecord one = entry("C1", "单件");
    one.values.insert("总数量", 5);
    saveItem(*db, kAdmin, true, one, dir.path());
    // In one-to-one mode the total of 5 is not kept, and the sum of 2 shows it.
    QCOMPARE(scalarInt(*db, R"(select "总数量"+"剩余数量" from "音像制品" where "编号"='C1')"), 2);
    // An edit in one-to-one mode leaves the state the desks keep.
    ItemRecord lent = loadItemRecord(*db, itemId(*db, "Y5"));
    // Y5 is lent. An edit that claims it is on the shelf still leaves 借出, since the state belongs
    // to the desks.
    lent.values.insert("在馆状态", "在馆");
    lent.values.insert("名称", "百科光盘(新版)");
    saveItem(*db, kAdmin, true, lent, dir.path());
    QCOMPARE(db->scalar(R"(select "在馆状态" from "音像制品" where "编号"='Y5')").toString(), QStringLiteral("借出"));
    // One-to-many: counts written only over the ones loaded.
    ItemRecord many = loadItemRecord(*db, itemId(*db, "Y6"));
    // The remaining count is changed behind the loaded record, as a lend at a desk would change
    // it; saving the record loaded earlier is then refused.
    db->exec(R"(update "音像制品" set "剩余数量"=2 where "编号"='Y6')");
    many.values.insert("总数量", 5);
    QCOMPARE(test::errorOf([&] { saveItem(*db, kAdmin, false, many, dir.path()); }),
        QStringLiteral("此音像制品的数量已经被借还操作改变！请重新打开后再修改！"));
    // A fresh load picks up the new count, and the same change goes through.
    many = loadItemRecord(*db, itemId(*db, "Y6"));
    many.values.insert("总数量", 5);
    saveItem(*db, kAdmin, false, many, dir.path());
    QCOMPARE(scalarInt(*db, R"(select "总数量" from "音像制品" where "编号"='Y6')"), 5);
}

void TestItems::lendingThreeItems_data()
{
    QTest::addColumn<bool>("oneToOne");
    QTest::newRow("one-to-one") << true;
    QTest::newRow("one-to-many") << false;
}

void TestItems::lendingThreeItems()
{
    QFETCH(bool, oneToOne);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    test::fillItems(*db);
    const int timesBefore = scalarInt(*db, R"(select "借阅次数" from "读者资料" where "读者编号"='R1')");
    // The spaces are trimmed. R1's limit and loan days are 1000, and it starts with no open loans.
    const DeskReader reader = lookupReader(*db, " R1 ", ReaderCheck::Lend, kLendingDay, itemKind());
    QCOMPARE(reader.loanLimit, 1000);
    QCOMPARE(reader.loanDays, 1000);
    QCOMPARE(reader.openLoans, 0);
    // The same item scanned twice is listed once.
    QList<PendingLoan> pending;
    // listedOnce catches the second scan, y1, so only Y1, Y2 and Y6 are checked and listed.
    for (const char *n : {"Y1", "y1", "Y2", "Y6"}) {
        const DeskBook item = bookForDesk(*db, n, itemKind());
        if (!listedOnce(pending, item, itemKind()))
            pending << checkBookForLoan(*db, reader, item, pending, oneToOne, kLendingDay, itemKind());
    }
    QCOMPARE(pending.size(), 3);
    // The due date is kLendingDay plus the reader's 1000 loan days.
    QCOMPARE(pending.first().due, kLendingDay.addDays(1000));
    QList<qint64> ids;
    for (const PendingLoan &p : pending)
        ids << p.book.id;
    // The write lends what it is given: an item given twice is two loans, which Y1 cannot give.
    QCOMPARE(test::errorOf([&] {
        // Y1 given twice is refused as a whole: the count of 0 that follows shows that not even Y2
        // or Y6 was lent.
        lendBooks(*db, kDeskOperator, " R1 ", ids + QList<qint64> {ids.first()}, oneToOne, kLendingDay, itemKind());
    }),
        oneToOne ? QStringLiteral("【Y1】不在馆内！") : QStringLiteral("【Y1】剩余数量不足！"));
    QCOMPARE(scalarInt(*db, R"(select count(*) from "音像借阅清单")"), 0);
    lendBooks(*db, kDeskOperator, " R1 ", ids, oneToOne, kLendingDay, itemKind());

    QCOMPARE(
        scalarInt(*db, R"(select count(*) from "音像借阅清单" where "读者索引"='R1' and "应还日期"=? and "借阅日期"=?
            and "操作员"=?)",
            {dateToDb(kLendingDay.addDays(1000)), dateToDb(kLendingDay), kDeskOperator.name}),
        3);
    // Each item's lend count rises by one, but the reader's rises by one for the whole lend, not
    // once per item.
    QCOMPARE(scalarInt(*db, R"(select sum("借出次数") from "音像制品" where "编号" in ('Y1','Y2','Y6'))"), 3);
    QCOMPARE(scalarInt(*db, R"(select "借阅次数" from "读者资料" where "读者编号"='R1')"), timesBefore + 1);
    if (oneToOne) {
        // Four items are 借出: the three just lent plus Y5, which was already out, so one-to-one
        // marks Y6 as lent even though it holds three.
        QCOMPARE(scalarInt(*db, R"(select count(*) from "音像制品" where "在馆状态"='借出')"), 4);
    } else {
        // One-to-many lowers the counts instead: Y6 goes from 3 to 2 and Y1 from 1 to 0.
        QCOMPARE(scalarInt(*db, R"(select "剩余数量" from "音像制品" where "编号"='Y6')"), 2);
        QCOMPARE(scalarInt(*db, R"(select "剩余数量" from "音像制品" where "编号"='Y1')"), 0);
    }
    QCOMPARE(lookupReader(*db, "R1", ReaderCheck::Lend, kLendingDay, itemKind()).openLoans, 3);
}

void TestItems::lendingRefusals_data()
{
    // Each row is one reader, one item number, a mode and the message expected.
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("oneToOne");
    QTest::addColumn<QString>("message");
    QTest::newRow("lent") << "R1"
                          << "Y5" << true << "不在馆内！";
    QTest::newRow("none left") << "R1"
                               << "Y5" << false << "剩余数量不足！";
    QTest::newRow("no such item") << "R1"
                                  << "Y9" << true << "没有找到该编号！";
    QTest::newRow("empty item") << "R1"
                                << " " << true << "请输入编号！";
    QTest::newRow("expired") << "RX"
                             << "Y1" << true << "该读者已经过期！";
    QTest::newRow("lost") << "RL"
                          << "Y1" << true << "该读者已经挂失！";
    QTest::newRow("no reader") << "R9"
                               << "Y1" << true << "没有找到该读者编号！";
}

void TestItems::lendingRefusals()
{
    QFETCH(QString, reader);
    QFETCH(QString, item);
    QFETCH(bool, oneToOne);
    QFETCH(QString, message);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    test::fillItems(*db);
    // At the desk, and again in the action itself.
    QCOMPARE(test::errorOf([&] {
        // The desk check: the reader first, then the item against an empty pending list.
        const DeskReader r = lookupReader(*db, reader, ReaderCheck::Lend, kLendingDay, itemKind());
        checkBookForLoan(*db, r, bookForDesk(*db, item, itemKind()), {}, oneToOne, kLendingDay, itemKind());
    }),
        message);
    // Only an item with a row can go to lendBooks. Y9 and the blank number give id 0, so for those
    // only the desk check runs.
    const qint64 id = itemId(*db, item);
    if (id != 0) {
        const QString refusal = test::errorOf([&] {
            // Y1 is listed together with the item under test, and the message must end with the
            // same text, so one bad item or reader refuses the whole lend.
            lendBooks(*db, kDeskOperator, reader, {itemId(*db, "Y1"), id}, oneToOne, kLendingDay, itemKind());
        });
        QVERIFY2(refusal.endsWith(message), qPrintable(refusal));
    }
    // Nothing is written by any refusal: no loan, no lend counts, and Y1 still on the shelf.
    QCOMPARE(scalarInt(*db, R"(select count(*) from "音像借阅清单")"), 0);
    QCOMPARE(scalarInt(*db, R"(select sum("借出次数") from "音像制品")"), 0);
    QCOMPARE(db->scalar(R"(select "在馆状态" from "音像制品" where "编号"='Y1')").toString(), QStringLiteral("在馆"));
}

void TestItems::expiredReaderReturnsButCannotBorrow()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    test::fillItems(*db);
    // RX could borrow two days before kLendingDay but is refused on that day, so it has expired
    // since.
    lendBooks(*db, kDeskOperator, "RX", {itemId(*db, "Y1")}, true, kLendingDay.addDays(-2), itemKind());
    QCOMPARE(
        test::errorOf([&] { lendBooks(*db, kDeskOperator, "RX", {itemId(*db, "Y2")}, true, kLendingDay, itemKind()); }),
        QStringLiteral("该读者已经过期！"));
    const QList<OpenLoan> loans = openLoansOfReader(*db, "RX", itemKind());
    QCOMPARE(loans.size(), 1);
    // An expired reader can still return what it holds.
    returnLoans(*db, kDeskOperator, "RX", {loans.first().serial}, true, kLendingDay, itemKind());
    QCOMPARE(scalarInt(*db, R"(select count(*) from "音像归还清单" where "读者索引"='RX')"), 1);
}

void TestItems::loansCountedWithoutReaderType()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    test::fillItems(*db);
    // R2's reader type matches no row, yet its open loans are counted and the limit stays 1000.
    db->exec(R"(update "读者资料" set "读者类型"='没有的类型' where "读者编号"='R2')");
    lendBooks(*db, kDeskOperator, "R2", {itemId(*db, "Y3"), itemId(*db, "Y4")}, true, kLendingDay, itemKind());
    const DeskReader r = lookupReader(*db, "R2", ReaderCheck::Return, kLendingDay, itemKind());
    QCOMPARE(r.openLoans, 2);
    QCOMPARE(r.loanLimit, 1000);
}

void TestItems::returnDaysAndReturnRow_data()
{
    QTest::addColumn<QDate>("lent");
    QTest::addColumn<QDate>("due");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("overdue");
    // The expected days run from lending to the earlier of today and the due date, and are never
    // below 1. Feb 20 to Mar 9, 2024 is 18, Mar 1 to Mar 9 is 8, Mar 1 to Mar 10 is 9, and a loan
    // made today is 1. The overdue text is the days past due, which is 1 in both late rows.
    QTest::newRow("overdue") << QDate(2024, 2, 20) << QDate(2024, 3, 9) << QDate(2024, 3, 10) << 18 << "1";
    QTest::newRow("ten days, due yesterday")
        << QDate(2024, 3, 1) << QDate(2024, 3, 9) << QDate(2024, 3, 10) << 8 << "1";
    QTest::newRow("in time") << QDate(2024, 3, 1) << QDate(2024, 3, 20) << QDate(2024, 3, 10) << 9 << "未超期";
    QTest::newRow("lent today") << QDate(2024, 3, 10) << QDate(2026, 12, 5) << QDate(2024, 3, 10) << 1 << "未超期";
}

void TestItems::returnDaysAndReturnRow()
{
    QFETCH(QDate, lent);
    QFETCH(QDate, due);
    QFETCH(QDate, today);
    QFETCH(int, days);
    QFETCH(QString, overdue);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    test::fillItems(*db);
    const qint64 y5 = itemId(*db, "Y5");
    // A loan of Y5 is written by hand with the given dates, so computeReturn sees exactly these
    // values.
    db->exec(
        R"(insert into "音像借阅清单" ("读者索引","音像索引","借阅日期","应还日期","操作员") values ('R1',?,?,?,'x'))",
        {y5, dateToDb(lent), dateToDb(due)});
    // The loan is found from the item number in lower case.
    const QList<OpenLoan> loans = openLoansOfBook(*db, "y5", itemKind());
    QCOMPARE(loans.size(), 1);
    QCOMPARE(loans.first().reader, QStringLiteral("R1"));
    const DeskReader reader = lookupReader(*db, "R1", ReaderCheck::Return, today, itemKind());
    const ReturnAmounts a
        = computeReturn(loans.first().lent, loans.first().due, today, reader.dailyRent, reader.dailyFine);
    QCOMPARE(a.days, days);
    QCOMPARE(a.overdueText(), overdue);
    // No fine is charged for R1 in any row.
    QCOMPARE(a.fine, Money());
    returnLoans(*db, kDeskOperator, "R1", {loans.first().serial}, true, today, itemKind());
    // The single return row keeps the reader, the item, the date lent, the date returned, the days
    // and the operator.
    QSqlQuery r
        = db->exec(R"(select "读者索引","音像索引","借阅日期","归还日期","借出天数","操作员" from "音像归还清单")");
    QVERIFY(r.next());
    QCOMPARE(r.value(0).toString(), QStringLiteral("R1"));
    QCOMPARE(r.value(1).toLongLong(), y5);
    QCOMPARE(dateFromDb(r.value(2)), lent);
    QCOMPARE(dateFromDb(r.value(3)), today);
    QCOMPARE(r.value(4).toInt(), days);
    QCOMPARE(r.value(5).toString(), kDeskOperator.name);
    QVERIFY(!r.next());
    QCOMPARE(scalarInt(*db, R"(select count(*) from "音像借阅清单")"), 0);
    // The loan row is gone, and Y5, lent in the fixture, is back on the shelf.
    QCOMPARE(db->scalar(R"(select "在馆状态" from "音像制品" where "ID"=?)", {y5}).toString(), QStringLiteral("在馆"));
}

void TestItems::returnsBySerialOfTheReaderLookedUp()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    test::fillItems(*db);
    const qint64 y6 = itemId(*db, "Y6");
    // One-to-many: the same reader holds two of Y6, and R2 one.
    lendBooks(*db, kDeskOperator, "R1", {y6}, false, kLendingDay, itemKind());
    // Y6 holds three, so after two lends to R1 and one to R2 none is left.
    lendBooks(*db, kDeskOperator, "R1", {y6}, false, kLendingDay, itemKind());
    lendBooks(*db, kDeskOperator, "R2", {y6}, false, kLendingDay, itemKind());
    QCOMPARE(scalarInt(*db, R"(select "剩余数量" from "音像制品" where "ID"=?)", {y6}), 0);
    QCOMPARE(openLoansOfReader(*db, "R1", itemKind()).size(), 2);
    const qint64 otherReaders = openLoansOfReader(*db, "R2", itemKind()).first().serial;
    // A serial is returned only among the loans of the reader named; R2's serial under R1 is
    // refused as already returned.
    QCOMPARE(
        test::errorOf([&] { returnLoans(*db, kDeskOperator, "R1", {otherReaders}, false, kLendingDay, itemKind()); }),
        QStringLiteral("该借阅记录已经归还！"));
    QList<qint64> serials;
    for (const OpenLoan &l : openLoansOfReader(*db, "R1", itemKind()))
        serials << l.serial;
    returnLoans(*db, kDeskOperator, "R1", serials, false, kLendingDay, itemKind());
    QCOMPARE(scalarInt(*db, R"(select count(*) from "音像归还清单" where "读者索引"='R1')"), 2);
    // Returning R1's two serials brings the remaining count back to 2, while R2 still holds one.
    QCOMPARE(scalarInt(*db, R"(select "剩余数量" from "音像制品" where "ID"=?)", {y6}), 2);
    // Returning the same serials a second time is refused.
    QCOMPARE(test::errorOf([&] { returnLoans(*db, kDeskOperator, "R1", serials, false, kLendingDay, itemKind()); }),
        QStringLiteral("该借阅记录已经归还！"));
}

void TestItems::deleteRefusedWhileLent()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    test::fillItems(*db);
    const qint64 y1 = itemId(*db, "Y1");
    lendBooks(*db, kDeskOperator, "R1", {y1}, true, kLendingDay, itemKind());
    QCOMPARE(test::errorOf([&] { deleteItem(*db, kAdmin, y1); }),
        QStringLiteral("此音像制品已经被借出！请先办理归还后再删除！"));
    catalogue::setMarked(*db, kAdmin, y1, true, itemTables());
    catalogue::setMarked(*db, kAdmin, itemId(*db, "Y2"), true, itemTables());
    // Two items are marked and Y1 is lent, so the marked delete is refused as a whole; all six
    // items remain.
    QCOMPARE(test::errorOf([&] { deleteMarkedItems(*db, kAdmin, 2); }),
        QStringLiteral("选中的音像制品中有已经被借出的！请先办理归还后再删除！"));
    QCOMPARE(scalarInt(*db, R"(select count(*) from "音像制品")"), 6);
    returnLoans(*db, kDeskOperator, "R1", {openLoansOfReader(*db, "R1", itemKind()).first().serial}, true, kLendingDay,
        itemKind());
    // After the return, the front desk is still refused, as it has no right to delete.
    QCOMPARE(test::errorOf([&] { deleteItem(*db, kFrontDesk, y1); }), noRightMessage());
    QCOMPARE(deleteMarkedItems(*db, kAdmin, 2), 2);
    // An empty message means the delete of Y3 threw nothing. Y1, Y2 and Y3 are gone, which leaves
    // three.
    QCOMPARE(test::errorOf([&] { deleteItem(*db, kAdmin, itemId(*db, "Y3")); }), QString());
    QCOMPARE(scalarInt(*db, R"(select count(*) from "音像制品")"), 3);
}

void TestItems::twoDesksLendTheLastItem_data()
{
    QTest::addColumn<bool>("oneToOne");
    QTest::newRow("one-to-one") << true;
    QTest::newRow("one-to-many") << false;
}

void TestItems::twoDesksLendTheLastItem()
{
    QFETCH(bool, oneToOne);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    test::fillItems(*db);
    const qint64 last = itemId(*db, "Y1");
    const QString path = db->filePath();
    // Both threads wait here after opening their own connection, so the two lends run at the same
    // time for the single Y1.
    std::barrier start(2);
    std::atomic<int> lent {0};
    QStringList refusals;
    QMutex mutex;
    // Each desk opens its own connection, either to the test Postgres database or to the same
    // SQLite file, and tries to lend Y1 to its own reader.
    auto desk = [&](const QString &reader) {
        QString error;
        std::unique_ptr<Database> own = test::onPostgres() ? Database::openPostgres(test::testDatabaseParams(), &error)
                                                           : Database::openSqlite(path, false, &error);
        // The thread arrives at the barrier before checking whether the connection opened, so a
        // failed open never leaves the other thread waiting for ever.
        start.arrive_and_wait();
        if (!own)
            return;
        try {
            lendBooks(*own, kDeskOperator, reader, {last}, oneToOne, kLendingDay, itemKind());
            ++lent;
        } catch (const Error &e) {
            // Both threads may fail at once; the mutex keeps the appends to the shared list one at
            // a time, while the success count is an atomic.
            QMutexLocker lock(&mutex);
            refusals << e.message();
        }
    };
    std::thread a(desk, QStringLiteral("R1"));
    std::thread b(desk, QStringLiteral("R2"));
    a.join();
    b.join();
    // Exactly one lend goes through, and the other is refused with the message of its mode. The
    // single loan row and a lend count of 1 prove the lost race wrote nothing.
    QCOMPARE(lent.load(), 1);
    QCOMPARE(refusals.size(), 1);
    QVERIFY2(refusals.first().endsWith(oneToOne ? QStringLiteral("不在馆内！") : QStringLiteral("剩余数量不足！")),
        qPrintable(refusals.first()));
    QCOMPARE(scalarInt(*db, R"(select count(*) from "音像借阅清单" where "音像索引"=?)", {last}), 1);
    QCOMPARE(scalarInt(*db, R"(select "借出次数" from "音像制品" where "ID"=?)", {last}), 1);
}

QTEST_GUILESS_MAIN(TestItems)
#include "tst_items.moc"
