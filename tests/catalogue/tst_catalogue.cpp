/*
 * Exercises the catalogue functions against one library database kept for the whole run: ISBN
 * publisher prefixes, price and copy-number parsing, the class tree and its sheet import,
 * publishers, number proposals and saves, copies and volumes, paging with exact and estimated
 * counts, totals, searches, loan lists, deletion with write-off, marks, batch corrections and
 * operator rights. initTestCase opens the database and records the highest class ID; init fixes
 * the clock, empties the tables the tests write, drops classes above that ID and resets the
 * counter and page size, so each test starts from the same catalogue. Tests using OPEN_DB skip
 * when no database was opened.
 */
#include "book_catalogue.h"
#include "book_records.h"
#include "book_rules.h"
#include "book_classes.h"
#include "class_tree.h"
#include "clock.h"
#include "dates.h"
#include "numbering.h"
#include "publishers.h"
#include "schema.h"
#include "states.h"
#include "test_database.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace tushu;
using namespace tushu::catalogue;
using query::RecordQuery;
using query::SqlFragment;

namespace {

// The fixed clock date, and the entry, loan and write-off date the checks expect.
const QDate kToday(2026, 3, 9);
// kAdmin holds every right; kDesk holds BasicOperations only, which lets it add books but, as
// rights shows, not change or delete them, add classes or add publishers.
const Operator kAdmin {QStringLiteral("管理员"), allRights()};
const Operator kDesk {QStringLiteral("前台"), {Right::BasicOperations}};
// Fixed bytes stored as a cover: copies expects a cover file for each copy, and writeOffOnDelete
// expects these very bytes in the write-off row.
const QByteArray kJpeg = QByteArray::fromHex("ffd8ffe000104a464946") + QByteArray(40, 'x');

// Inserts a catalogue row by SQL, bypassing saveBook's checks and numbering, and returns the new
// ID; the defaults give one copy on the shelf at 10.00.
qint64 addBook(Database &db, const QString &number, const QString &title, const QString &code = QString(),
    const QString &price = QStringLiteral("10.00"), int total = 1, int onShelf = 1,
    const QString &status = state::kOnShelf)
{
    return db.insertReturningId(
        QStringLiteral(
            R"(insert into "书籍资料" ("书籍编号","书籍名称","中图分类","书籍价格","藏书总量","馆内剩余","在馆状态")
        values (?,?,?,?,?,?,?) returning "ID")"),
        {number, title, code, price, total, onShelf, status});
}

// Adds an open loan to reader R1 due 30 days after kToday; the book's counts and status are left
// as the caller set them through addBook.
void lend(Database &db, qint64 bookId)
{
    db.exec(
        QStringLiteral(
            R"(insert into "书籍借阅清单" ("读者索引","书籍索引","借阅日期","应还日期","操作员") values ('R1',?,?,?,'管理员'))"),
        {bookId, kToday, kToday.addDays(30)});
}

qint64 count(Database &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params).toLongLong();
}

// Starts from newBookRecord so every other field keeps its default, then sets number and title
// only.
BookRecord entry(const QString &number, const QString &title)
{
    BookRecord r = newBookRecord();
    r.set("书籍编号", number);
    r.set("书籍名称", title);
    return r;
}

// Reads up to 1000 rows from offset 0 and returns their book numbers in the query's own order, for
// comparing pages and filters.
QStringList pageNumbers(Database &db, const RecordQuery &q)
{
    const SqlFragment page = q.pageSql(0, 1000);
    QSqlQuery rows = db.exec(page.sql, page.params);
    QStringList out;
    while (rows.next())
        out << rows.value("书籍编号").toString();
    return out;
}

} // namespace

// One database for the whole run (a new schema per test costs seconds on a server);
// init() takes it back to a new library's catalogue.
#define OPEN_DB(var)                                                                                                   \
    Database *var = m_db.get();                                                                                        \
    if (!var)                                                                                                          \
        QSKIP("no database");                                                                                          \
    QTemporaryDir dir;

class TestCatalogue : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Null when test::libraryDatabase could not provide a database; every OPEN_DB test then skips.
    std::unique_ptr<Database> m_db;
    // Highest class ID right after the library was made; init deletes classes above it so classes
    // added by one test do not reach the next.
    qint64 m_lastShippedClass = 0;

private slots:
    void initTestCase();
    void init();
    void cleanup() { Clock::reset(); }

    void publisherPrefixes_data();
    void publisherPrefixes();
    void priceFromText_data();
    void priceFromText();
    void copyNumbers_data();
    void copyNumbers();

    void classTree();
    void classTableImport();
    void classTableImportRefusals_data();
    void classTableImportRefusals();
    void publishers();
    void numbering();
    void numbersAreOneWithoutRegardToCase();
    void accessionAndCallNumber();
    void copies_data();
    void copies();
    void editKeepsLoanState();
    void recallCopiesDescriptiveFieldsOnly();
    void paging();
    void totals_data();
    void totals();
    void searchesAndClassPrefix();
    void loanListsSortByEachColumn();
    void writeOffOnDelete();
    void deleteMarked();
    void batchCorrections();
    void rights();
};

void TestCatalogue::initTestCase()
{
    m_db = test::libraryDatabase(m_dir);
    if (m_db)
        m_lastShippedClass = m_db->scalar(R"(select max("ID") from "图书类型")").toLongLong();
}

void TestCatalogue::init()
{
    Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
    if (!m_db)
        return;
    Database &db = *m_db;
    // Every table a test writes to is emptied, so the counts in one test never depend on rows left
    // by another.
    for (const char *table : {"书籍借阅清单", "书籍归还清单", "书籍注销", "书籍资料", "出版社", "ztfl"})
        db.exec(QStringLiteral("delete from %1").arg(quoteIdentifier(table)));
    db.exec(R"(delete from "图书类型" where "ID">?)", {m_lastShippedClass});
    // Counter value 1, width 8, no prefix or suffix: numbering expects its first proposal to be
    // 00000001.
    db.exec(R"(update "系统信息" set "编号值"=1, "编号宽度"=8, "前置字符"='', "后置字符"='')");
    // Page size 100 is what paging reads before it changes the setting.
    db.exec(R"(update "参数设置" set "分页记录"=100)");
}

void TestCatalogue::publisherPrefixes_data()
{
    QTest::addColumn<QString>("isbn");
    QTest::addColumn<QString>("prefix");
    // For 13 digits the prefix is 7- plus the publisher code after 978 and 7, its length set by
    // the code's first digit: 0 gives 2 digits, 1 to 3 give 3, 5 gives 4, 8 gives 5; so
    // 9787532212345 yields 7-5322.
    QTest::newRow("13 digits, code of 4 from the 5th") << "9787532212345"
                                                       << "7-5322";
    QTest::newRow("13 digits, 0 takes 2") << "9787040123456"
                                          << "7-04";
    QTest::newRow("13 digits, 1 takes 3") << "9787111123456"
                                          << "7-111";
    QTest::newRow("13 digits, 2 takes 3") << "9787201123456"
                                          << "7-201";
    QTest::newRow("13 digits, 3 takes 3") << "9787301123456"
                                          << "7-301";
    QTest::newRow("13 digits, 8 takes 5") << "9787801234567"
                                          << "7-80123";
    // Ten characters begin at the 7, so the code starts at the 2nd character.
    QTest::newRow("10 characters, 0 from the 2nd") << "7040123456"
                                                   << "7-04";
    QTest::newRow("10 characters, 5") << "7532212345"
                                      << "7-5322";
    QTest::newRow("hyphens ignored") << "978-7-5322-1234-5"
                                     << "7-5322";
    // First digits 4, 6 and 9 have no rule, and ISBNs outside group 7 or of other lengths give an
    // empty prefix.
    QTest::newRow("unknown first digit 4") << "9787412345678"
                                           << "";
    QTest::newRow("unknown first digit 6") << "9787612345678"
                                           << "";
    QTest::newRow("unknown first digit 9") << "7912345678"
                                           << "";
    QTest::newRow("not Chinese, 13") << "9780131103627"
                                     << "";
    QTest::newRow("not Chinese, 10") << "0131103628"
                                     << "";
    QTest::newRow("other length") << "97875322"
                                  << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCatalogue::publisherPrefixes()
{
    QFETCH(QString, isbn);
    QFETCH(QString, prefix);
    QCOMPARE(publisherPrefix(isbn), prefix);
}

void TestCatalogue::priceFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("price");
    // The first number in the text is taken and printed with two decimals; text without a number
    // gives 0.00.
    QTest::newRow("currency and note") << "CNY56.00(全2册)"
                                       << "56.00";
    QTest::newRow("yuan, binding") << "25.00元,精装"
                                   << "25.00";
    QTest::newRow("no number") << "赠阅"
                               << "0.00";
}

void TestCatalogue::priceFromText()
{
    QFETCH(QString, text);
    QFETCH(QString, price);
    QCOMPARE(priceInText(text).toString(), price);
}

void TestCatalogue::copyNumbers_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("next");
    // The digit run is incremented keeping its width and the letters around it: B0099 carries to
    // B0100, while 999 has no room and grows to 1000.
    QTest::newRow("digits") << "00000123"
                            << "00000124";
    QTest::newRow("carry keeps width") << "B0099"
                                       << "B0100";
    QTest::newRow("suffix letters") << "A0009Z"
                                    << "A0010Z";
    QTest::newRow("all nines grow") << "999"
                                    << "1000";
}

void TestCatalogue::copyNumbers()
{
    QFETCH(QString, number);
    QFETCH(QString, next);
    QCOMPARE(nextCopyNumber(number), next);
}

void TestCatalogue::classTableImport()
{
    OPEN_DB(db);
    // Columns are found by the header names, so the leading 说明 column is ignored; children precede
    // their parents in the sheet, yet the checks below find each parent by code prefix whatever
    // the row order.
    const QList<QStringList> sheet {
        {"说明", "分类号", "分类名称"},
        {"", "I247.5", "新体长篇、中篇小说"},
        {"", "I2", "中国文学"},
        {"", "I24", "小说"},
        {"", "I", "文学"}, // shipped: kept as it is
        {"", "", ""},
        {"", "甲1", "本馆自编"},
    };
    const ClassImport r = importClassTable(*db, kAdmin, sheet);
    QCOMPARE(r.rows, 5);
    QCOMPARE(r.added, 4);
    QCOMPARE(r.renamed, 0);
    auto idOf = [&](const QString &code) {
        return db->scalar(R"(select "ID" from "图书类型" where "分类号"=?)", {code}).toLongLong();
    };
    auto parentOf = [&](const QString &code) {
        return db->scalar(R"(select "父号" from "图书类型" where "分类号"=?)", {code}).toLongLong();
    };
    QCOMPARE(parentOf("I2"), idOf("I"));
    QCOMPARE(parentOf("I24"), idOf("I2"));
    QCOMPARE(parentOf("I247.5"), idOf("I24"));
    QCOMPARE(parentOf("甲1"), qint64(0));
    QCOMPARE(db->scalar(R"(select count(*) from "图书类型" where "分类号"='I')").toInt(), 1);
    QCOMPARE(db->scalar(R"(select count(*) from "ztfl")").toInt(), 5);
    QCOMPARE(lookupClassCode(*db, "I247.5")->name, QString("新体长篇、中篇小说"));
    QCOMPARE(db->scalar(R"(select "ztname" from "ztfl" where "ztcode"='I24')").toString(), QString("小说"));

    // Again with a new name: the class is renamed in both tables, nothing is added.
    const ClassImport again = importClassTable(*db, kAdmin, {{"ztcode", "ztname"}, {"I24", "小说（总论）"}});
    // The second sheet uses ztcode and ztname as headers and is accepted; I24 already exists, so
    // it is renamed rather than added.
    QCOMPARE(again.added, 0);
    QCOMPARE(again.renamed, 1);
    QCOMPARE(
        db->scalar(R"(select "分类名称" from "图书类型" where "分类号"='I24')").toString(), QString("小说（总论）"));
    QCOMPARE(db->scalar(R"(select "ztname" from "ztfl" where "ztcode"='I24')").toString(), QString("小说（总论）"));
    QCOMPARE(db->scalar(R"(select count(*) from "图书类型" where "分类号"='I247.5')").toInt(), 1);
    // Importing needs a right kDesk lacks; errorOf returns the message of the exception thrown.
    QVERIFY(!test::errorOf([&] { importClassTable(*db, kDesk, sheet); }).isEmpty());
}

void TestCatalogue::classTableImportRefusals_data()
{
    QTest::addColumn<QList<QStringList>>("sheet");
    QTest::addColumn<QString>("refusal");
    // A missing header is refused before anything else, an empty sheet included.
    QTest::newRow("no header") << QList<QStringList> {{"代码", "名称"}, {"I", "文学"}}
                               << "表格的第一行须有“分类号”和“分类名称”两列！";
    QTest::newRow("empty") << QList<QStringList> {} << "表格的第一行须有“分类号”和“分类名称”两列！";
    QTest::newRow("no rows") << QList<QStringList> {{"分类号", "分类名称"}, {"", ""}} << "表格中没有分类数据！";
    // Row numbers count the header as row 1: row 3 lacks a name, row 4 repeats ZQ1 from row 2, row
    // 5 lacks a code, and all three appear in one message.
    QTest::newRow("every bad row named") << QList<QStringList> {{"分类号", "分类名称"}, {"ZQ1", "甲"}, {"ZQ2", ""},
        {"ZQ1", "乙"}, {"", "丙"}}
                                         << "分类表没有导入：\n第3行：分类号和分类名必须填写！\n第4行：分类号“ZQ1”与第2"
                                            "行重复！\n第5行：分类号和分类名必须填写！";
}

void TestCatalogue::classTableImportRefusals()
{
    QFETCH(QList<QStringList>, sheet);
    QFETCH(QString, refusal);
    OPEN_DB(db);
    const qint64 classes = db->scalar(R"(select count(*) from "图书类型")").toLongLong();
    QCOMPARE(test::errorOf([&] { importClassTable(*db, kAdmin, sheet); }), refusal);
    // Unchanged class count and an empty code list show a refused sheet writes nothing.
    QCOMPARE(db->scalar(R"(select count(*) from "图书类型")").toLongLong(), classes);
    QCOMPARE(db->scalar(R"(select count(*) from "ztfl")").toInt(), 0);
}

void TestCatalogue::classTree()
{
    OPEN_DB(db);
    // The code is given with spaces around it; find("ZZT") below shows it is stored trimmed.
    const qint64 t = addBookClass(*db, kAdmin, 0, " ZZT ", "测试类");
    const qint64 tp = addBookClass(*db, kAdmin, t, "ZTP", "自动化技术-计算机");
    const qint64 tp3 = addBookClass(*db, kAdmin, tp, "ZTP3", "计算技术");
    addBookClass(*db, kAdmin, tp3, "ZTP31", "软件");
    // A blank name is a field error; a parent ID with no class is a general Error.
    QVERIFY_THROWS_EXCEPTION(FieldError, addBookClass(*db, kAdmin, t, "X", "  "));
    QVERIFY_THROWS_EXCEPTION(Error, addBookClass(*db, kAdmin, 999999, "X", "Y"));

    // Codes and names may hold "-": the tree keeps them whole.
    QList<ClassNode> roots = loadClassTree(*db, "图书类型");
    // Depth-first search by code returning a pointer into roots, so it is valid only until roots
    // is loaded again.
    auto find = [&](const QString &code) -> const ClassNode * {
        std::function<const ClassNode *(const QList<ClassNode> &)> walk
            = [&](const QList<ClassNode> &nodes) -> const ClassNode * {
            for (const ClassNode &n : nodes) {
                if (n.code == code)
                    return &n;
                if (const ClassNode *c = walk(n.children))
                    return c;
            }
            return nullptr;
        };
        return walk(roots);
    };
    QVERIFY(find("ZTP"));
    QCOMPARE(find("ZTP")->name, QString("自动化技术-计算机"));
    // ZZT has only ZTP as a direct child; the deeper classes hang under ZTP.
    QCOMPARE(find("ZZT")->children.size(), 1);

    renameBookClass(*db, kAdmin, tp, "ZTP", "自动化技术、计算机技术");
    QCOMPARE(lookupClassCode(*db, "ZTP")->name, QString("自动化技术、计算机技术"));

    // Deleting a class takes its whole subtree, not only the direct children.
    const int before = count(*db, R"(select count(*) from "图书类型")");
    // Returns 3 for ZTP, ZTP3 and ZTP31, leaving ZZT.
    QCOMPARE(deleteBookClass(*db, kAdmin, tp), 3);
    QCOMPARE(count(*db, R"(select count(*) from "图书类型")"), before - 3);
    QVERIFY(!lookupClassCode(*db, "ZTP31"));

    // The code list ztfl names classes the tree does not have.
    db->exec(R"(insert into "ztfl" ("ztcode","ztname") values ('Z88','书目'))");
    // lookupClassCode falls back to the ztfl code list for a code the class tree lacks.
    QCOMPARE(lookupClassCode(*db, "Z88")->name, QString("书目"));
    QVERIFY(!lookupClassCode(*db, "QQ9"));

    // The tree file round trip.
    roots = loadClassTree(*db, "图书类型");
    const QString file = dir.filePath("tree.txt");
    QVERIFY(writeClassTreeFile(file, roots));
    // The round trip is checked by the number of roots only.
    QCOMPARE(readClassTreeFile(file).size(), roots.size());
}

void TestCatalogue::publishers()
{
    OPEN_DB(db);
    try {
        // Fields are ID, ISBN prefix, name and place; ID 0 stores a new publisher.
        savePublisher(*db, kAdmin, {0, "", "某出版社", ""});
        QFAIL("an empty prefix was stored");
    } catch (const FieldError &e) {
        QCOMPARE(e.message(), QString("请输入ISBN！"));
    }
    try {
        savePublisher(*db, kAdmin, {0, "7-5322", " ", ""});
        QFAIL("an empty name was stored");
    } catch (const FieldError &e) {
        QCOMPARE(e.message(), QString("请输入出版社名称！"));
    }
    // Spaces inside and around the prefix are removed before storing, giving 7-5322.
    const qint64 id = savePublisher(*db, kAdmin, {0, " 7- 5322 ", "上海人民美术出版社", "上海"});
    savePublisher(*db, kAdmin, {0, "7-04", "高等教育出版社", "北京"});
    savePublisher(*db, kAdmin, {0, "7-111", "机械工业出版社", "北京"});
    QCOMPARE(loadPublisher(*db, id)->isbn, QString("7-5322"));

    // The prefix is taken from the ISBN as publisherPrefix does; an ISBN with no known prefix
    // finds no publisher.
    QCOMPARE(publisherForIsbn(*db, "9787532212345")->name, QString("上海人民美术出版社"));
    QCOMPARE(publisherForIsbn(*db, "7040123456")->place, QString("北京"));
    QVERIFY(!publisherForIsbn(*db, "9787612345678"));

    auto listed = [&](const QString &isbn, const QString &name) {
        const SqlFragment sql = publisherQuery(db->kind(), isbn, name).countSql();
        return db->scalar(sql.sql, sql.params).toInt();
    };
    // 7-5 matches one prefix, 出版社 all three names, 工业 one; a % typed as the prefix matches
    // nothing.
    QCOMPARE(listed("7-5", ""), 1);
    QCOMPARE(listed("", "出版社"), 3);
    QCOMPARE(listed("", "工业"), 1);
    QCOMPARE(listed("%", ""), 0);

    savePublisher(*db, kAdmin, {id, "7-5322", "上海人美", "上海"});
    QCOMPARE(loadPublisher(*db, id)->name, QString("上海人美"));
    deletePublisher(*db, kAdmin, id);
    QVERIFY(!loadPublisher(*db, id));
}

void TestCatalogue::numbering()
{
    OPEN_DB(db);
    // The shipped counter: width 8, value 1.
    QCOMPARE(proposeBookNumber(*db), QString("00000001"));
    // A number typed by hand earlier is skipped by the proposal, which moves nothing.
    addBook(*db, "00000001", "已有");
    QCOMPARE(proposeBookNumber(*db), QString("00000002"));
    QCOMPARE(proposeBookNumber(*db), QString("00000002"));
    QCOMPARE(getNum(*db, NumberKind::Book), QString("00000001"));

    // An automatic number is taken as the row is stored, the counter moves past it.
    BookRecord a = entry("00000002", "数据结构");
    // The third argument is one-to-one mode and the fifth marks the number as automatic; the
    // counter moves past the number taken.
    SaveResult r = saveBook(*db, kDesk, true, a, true);
    QCOMPARE(r.numbers, QStringList {"00000002"});
    QCOMPARE(a.text("书籍编号"), QString("00000002"));
    QCOMPARE(getNum(*db, NumberKind::Book), QString("00000003"));

    // Another desk took the proposed number meanwhile: the save takes the next free one.
    addBook(*db, "00000003", "另一台电脑");
    BookRecord b = entry("00000003", "操作系统");
    // 00000003 is taken, so 00000004 is stored and the counter goes to 00000005.
    r = saveBook(*db, kDesk, true, b, true);
    QCOMPARE(r.numbers, QStringList {"00000004"});
    QCOMPARE(getNum(*db, NumberKind::Book), QString("00000005"));

    // A typed number of the counter's form ahead of it moves the counter past it.
    BookRecord c = entry("00000010", "编译原理");
    // 00000010 has the counter's width and is ahead of it, so the counter jumps to 00000011; X-1
    // below is not of that form and moves it from 11 to 12.
    saveBook(*db, kDesk, true, c, false);
    QCOMPARE(getNum(*db, NumberKind::Book), QString("00000011"));
    // Any other typed number moves it by one.
    BookRecord d = entry("X-1", "离散数学");
    saveBook(*db, kDesk, true, d, false);
    QCOMPARE(getNum(*db, NumberKind::Book), QString("00000012"));

    // An existing number is refused and nothing moves.
    BookRecord e = entry("00000010", "重复");
    try {
        saveBook(*db, kDesk, true, e, false);
        QFAIL("a duplicate number was stored");
    } catch (const FieldError &err) {
        QCOMPARE(err.message(), QString("书籍编号已经存在！请重新输入！"));
        QCOMPARE(err.field(), QString("书籍编号"));
    }
    // A refused save leaves both the counter and the table as they were.
    QCOMPARE(getNum(*db, NumberKind::Book), QString("00000012"));
    QCOMPARE(count(*db, R"(select count(*) from "书籍资料" where "书籍名称"='重复')"), 0);

    // Missing number and title.
    BookRecord f = entry("", "无编号");
    QVERIFY_THROWS_EXCEPTION(FieldError, saveBook(*db, kDesk, true, f, false));
    BookRecord g = entry("Y1", " ");
    try {
        saveBook(*db, kDesk, true, g, false);
        QFAIL("a book without title was stored");
    } catch (const FieldError &err) {
        QCOMPARE(err.message(), QString("请输入书籍名称！"));
    }
    BookRecord h = entry("Y2", "价格");
    h.set("书籍价格", "十元");
    // A price that is not a number is refused.
    QVERIFY_THROWS_EXCEPTION(FieldError, saveBook(*db, kDesk, true, h, false));
}

void TestCatalogue::numbersAreOneWithoutRegardToCase()
{
    OPEN_DB(db);
    BookRecord a = entry("B002", "数据结构");
    saveBook(*db, kDesk, true, a, false);
    // The same number in the other case is refused at entry, as typed or as scanned.
    for (const QString &typed : {QString("b002"), QString(" B002 ")}) {
        BookRecord b = entry(typed, "另一本");
        try {
            saveBook(*db, kDesk, true, b, false);
            QFAIL(qPrintable(typed + " was stored beside B002"));
        } catch (const FieldError &err) {
            QCOMPARE(err.message(), QString("书籍编号已经存在！请重新输入！"));
            QCOMPARE(err.field(), QString("书籍编号"));
        }
    }
    QCOMPARE(count(*db, R"(select count(*) from "书籍资料" where "书籍名称"='另一本')"), 0);
    // A book may change the case of its own number.
    const qint64 id = db->scalar(R"(select "ID" from "书籍资料" where "书籍编号"='B002')").toLongLong();
    BookRecord own = loadBookRecord(*db, id);
    own.set("书籍编号", "b002");
    // The duplicate check passes over the book's own row, so the save changes only the case of its
    // number.
    saveBook(*db, kAdmin, true, own, false);
    QCOMPARE(db->scalar(R"(select "书籍编号" from "书籍资料" where "ID"=?)", {id}).toString(), QString("b002"));
}

void TestCatalogue::accessionAndCallNumber()
{
    OPEN_DB(db);
    const QString byTitle = "[书籍名称]";
    addBook(*db, "1", "红楼梦", "I247");
    addBook(*db, "2", "红楼梦", "I247");
    addBook(*db, "3", "水浒传", "I247");
    addBook(*db, "4", "西游记", "I247");
    addBook(*db, "5", "三国演义", "I247.5");
    // Accession counts distinct titles in the class by the given expression: I247 has 红楼梦 twice,
    // 水浒传 and 西游记, three titles, so the next is 4; I247.5 is another class and is not counted.
    const QString accession = nextAccessionNumber(*db, "I247", byTitle);
    QCOMPARE(accession, QString("4"));
    QCOMPARE(callNumber("I247", accession), QString("I247/4"));

    // A stored book keeps its accession number until its class changes.
    BookRecord r = loadBookRecord(*db, addBook(*db, "6", "镜花缘", "I242"));
    // classChanged is false for a freshly loaded record, true once the class is set to another
    // code, and true for a new record.
    QVERIFY(!r.classChanged());
    r.set("中图分类", "I247");
    QVERIFY(r.classChanged());
    QVERIFY(newBookRecord().classChanged());
}

void TestCatalogue::copies_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("volumes");
    using K = CopyPlan::Kind;
    // Each plan stores one row per copy with numbers from B0010 on; Copies repeats the volume
    // text, the volume kinds name the parts, and Volumes uses count and unit to give 第1集 and 第2集.
    QTest::newRow("single") << int(K::Single) << 0 << QStringList {"B0010"} << QStringList {"全一册"};
    QTest::newRow("three copies") << int(K::Copies) << 3 << QStringList {"B0010", "B0011", "B0012"}
                                  << QStringList {"全一册", "全一册", "全一册"};
    QTest::newRow("two volumes") << int(K::TwoVolumes) << 0 << QStringList {"B0010", "B0011"}
                                 << QStringList {"上册", "下册"};
    QTest::newRow("three volumes") << int(K::ThreeVolumes) << 0 << QStringList {"B0010", "B0011", "B0012"}
                                   << QStringList {"上册", "中册", "下册"};
    QTest::newRow("volumes") << int(K::Volumes) << 2 << QStringList {"B0010", "B0011"}
                             << QStringList {"第1集", "第2集"};
}

void TestCatalogue::copies()
{
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, volumes);
    OPEN_DB(db);
    BookRecord r = entry("B0010", "论语");
    r.set("当前本数", "全一册");
    r.set("中图分类", "B222");
    r.set("种次号", "7");
    r.set("索书号", "B222/7");
    r.set("书籍价格", "18.5");
    r.set("bookimage", kJpeg);
    CopyPlan plan;
    plan.kind = CopyPlan::Kind(kind);
    plan.count = count;
    plan.unit = "集";
    const QString covers = dir.filePath("bookpic");
    // Each copy's cover is written into covers as its number plus .jpg.
    const SaveResult saved = saveBook(*db, kAdmin, true, r, false, plan, covers);
    QCOMPARE(saved.numbers, numbers);
    QSqlQuery q = db->exec(
        R"(select "书籍编号","当前本数","种次号","索书号","藏书总量","馆内剩余","在馆状态","图片","书籍价格","拼音","入库时间"
        from "书籍资料" order by "书籍编号")");
    int i = 0;
    while (q.next()) {
        QCOMPARE(q.value("书籍编号").toString(), numbers.at(i));
        QCOMPARE(q.value("当前本数").toString(), volumes.at(i));
        // Every copy keeps the accession and call number, one copy on the shelf, today's entry
        // date, the price as 18.50 and LY in 拼音.
        QCOMPARE(q.value("种次号").toString(), QString("7"));
        QCOMPARE(q.value("索书号").toString(), QString("B222/7"));
        QCOMPARE(q.value("藏书总量").toInt(), 1);
        QCOMPARE(q.value("馆内剩余").toInt(), 1);
        QCOMPARE(q.value("在馆状态").toString(), state::kOnShelf);
        QCOMPARE(q.value("图片").toString(), numbers.at(i) + ".jpg");
        QCOMPARE(Money::fromVariant(q.value("书籍价格")).toString(), QString("18.50"));
        QCOMPARE(q.value("拼音").toString(), QString("LY"));
        QCOMPARE(dateFromDb(q.value("入库时间")), kToday);
        QVERIFY(QFile::exists(QDir(covers).filePath(numbers.at(i) + ".jpg")));
        ++i;
    }
    QCOMPARE(i, numbers.size());

    // A later copy whose number exists stops the whole entry.
    if (numbers.size() > 1) {
        // C0001 is free but the second copy would be C0002, which is taken; the unchanged row
        // count shows the first copy is not stored either.
        addBook(*db, "C0002", "占用");
        BookRecord again = entry("C0001", "孟子");
        const qint64 before = tushu::catalogue::catalogueRowCount(*db, {});
        QVERIFY_THROWS_EXCEPTION(FieldError, saveBook(*db, kAdmin, true, again, false, plan));
        QCOMPARE(catalogueRowCount(*db, {}), before);
    }
}

void TestCatalogue::editKeepsLoanState()
{
    OPEN_DB(db);
    // Total 5, 3 on the shelf and lent status are set directly, so the save can be shown to keep
    // them.
    const qint64 id = addBook(*db, "E1", "老书", "K1", "10.00", 5, 3, state::kLent);
    db->exec(R"(update "书籍资料" set "借出次数"=7 where "ID"=?)", {id});
    BookRecord r = loadBookRecord(*db, id);
    QCOMPARE(r.value("藏书总量").toInt(), 5);
    r.set("书籍名称", "新书名");
    r.set("藏书总量", 9);
    r.set("馆内剩余", 9);
    // One-to-one mode never writes the counts; status and loans are circulation's.
    saveBook(*db, kAdmin, true, r, false);
    QSqlQuery q = db->exec(
        R"(select "书籍名称","藏书总量","馆内剩余","在馆状态","借出次数" from "书籍资料" where "ID"=?)", {id});
    QVERIFY(q.next());
    QCOMPARE(q.value("书籍名称").toString(), QString("新书名"));
    // Total and remaining stay 5 and 3 though the record was set to 9.
    QCOMPARE(q.value("藏书总量").toInt(), 5);
    QCOMPARE(q.value("馆内剩余").toInt(), 3);
    QCOMPARE(q.value("在馆状态").toString(), state::kLent);
    QCOMPARE(q.value("借出次数").toInt(), 7);

    // One-to-many mode writes changed counts over the counts loaded...
    r = loadBookRecord(*db, id);
    r.set("藏书总量", 6);
    r.set("馆内剩余", 4);
    // With the third argument false the changed counts are written.
    saveBook(*db, kAdmin, false, r, false);
    QCOMPARE(count(*db, R"(select "馆内剩余" from "书籍资料" where "ID"=?)", {id}), 4);
    // ...and refuses when a loan changed them meanwhile.
    r = loadBookRecord(*db, id);
    // A loan after the record was loaded; the save compares with the loaded counts, refuses, and
    // the total stays 6.
    db->exec(R"(update "书籍资料" set "馆内剩余"="馆内剩余"-1 where "ID"=?)", {id});
    r.set("藏书总量", 8);
    QVERIFY_THROWS_EXCEPTION(Error, saveBook(*db, kAdmin, false, r, false));
    QCOMPARE(count(*db, R"(select "藏书总量" from "书籍资料" where "ID"=?)", {id}), 6);
    // Remaining above the total is refused.
    r = loadBookRecord(*db, id);
    r.set("馆内剩余", 60);
    // Remaining 60 is above the total 6.
    QVERIFY_THROWS_EXCEPTION(FieldError, saveBook(*db, kAdmin, false, r, false));

    // A change to a number another book holds is refused.
    addBook(*db, "E2", "别的书");
    r = loadBookRecord(*db, id);
    r.set("书籍编号", "E2");
    QVERIFY_THROWS_EXCEPTION(FieldError, saveBook(*db, kAdmin, true, r, false));
    // A book deleted meanwhile.
    r = loadBookRecord(*db, id);
    db->exec(R"(delete from "书籍资料" where "ID"=?)", {id});
    // A record whose row is gone is refused, not inserted again.
    QVERIFY_THROWS_EXCEPTION(Error, saveBook(*db, kAdmin, true, r, false));
}

void TestCatalogue::recallCopiesDescriptiveFieldsOnly()
{
    OPEN_DB(db);
    const qint64 id = addBook(*db, "R1", "围城", "I246", "20.00", 4, 1, state::kLent);
    db->exec(
        R"(update "书籍资料" set "标准ISBN"='9787020090', "作者信息"='钱钟书', "入库时间"=?, "索书号"='I246/3', "种次号"='3' where "ID"=?)",
        {QDate(2001, 1, 1), id});
    // Values are trimmed before comparing, so a title with surrounding spaces matches.
    QCOMPARE(countBooksWith(*db, "标准ISBN", "9787020090"), 1);
    QCOMPARE(countBooksWith(*db, "书籍名称", " 围城 "), 1);
    // booksWith takes no database and refuses 密码 as a field.
    QVERIFY_THROWS_EXCEPTION(Error, booksWith("密码", "x"));
    // Of several books with the title, the first in number order.
    const qint64 first = addBook(*db, "R0", "围城", "I246");
    // R0 sorts before R1, so it is first although added later.
    QCOMPARE(firstBookWith(*db, "书籍名称", "围城"), std::optional<qint64>(first));
    QCOMPARE(firstBookWith(*db, "书籍编号", "R1"), std::optional<qint64>(id));
    QCOMPARE(firstBookWith(*db, "书籍编号", "R9"), std::nullopt);
    db->exec(R"(delete from "书籍资料" where "ID"=?)", {first});

    BookRecord fresh = newBookRecord();
    fresh.set("书籍编号", "R2");
    fresh.set("标准ISBN", "9787020090");
    // Descriptive fields come from the old record; the new one keeps its own number and gets
    // on-shelf status, counts of one and today's date instead of the source's lent state, 4 and 1
    // and its 2001 date.
    copyDescriptive(loadBookRecord(*db, id), fresh, RecallBy::Isbn);
    QCOMPARE(fresh.text("书籍名称"), QString("围城"));
    QCOMPARE(fresh.text("作者信息"), QString("钱钟书"));
    QCOMPARE(fresh.text("索书号"), QString("I246/3"));
    QCOMPARE(fresh.text("书籍编号"), QString("R2"));
    QCOMPARE(fresh.text("在馆状态"), state::kOnShelf);
    QCOMPARE(fresh.value("藏书总量").toInt(), 1);
    QCOMPARE(fresh.value("馆内剩余").toInt(), 1);
    QCOMPARE(fresh.value("入库时间").toDate(), kToday);
}

void TestCatalogue::paging()
{
    OPEN_DB(db);
    // A page size of 0 falls back to 100.
    QCOMPARE(rowsPerPage(*db), 100);
    db->exec(R"(update "参数设置" set "分页记录"=0)");
    QCOMPARE(rowsPerPage(*db), 100);
    db->exec(R"(update "参数设置" set "分页记录"=20)");
    QCOMPARE(rowsPerPage(*db), 20);
    {
        Transaction tx(*db);
        for (int i = 1; i <= 50; ++i)
            addBook(*db, QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')), "书", i <= 45 ? "A1" : "B1");
        tx.commit();
    }
    // Gaps in the IDs, as deletions leave them.
    db->exec(R"(delete from "书籍资料" where "书籍编号" in ('P007','P030'))");
    addBook(*db, "P007", "书", "A1");
    addBook(*db, "P030", "书", "A1");

    RecordQuery base = catalogueQuery(false);
    base.where(classFilter("A1"));
    CataloguePages pages(*db, base, 20);
    pages.reset();
    // 45 rows at 20 a page make 3 pages, the last holding 5.
    QCOMPARE(pages.total(), qint64(45));
    QCOMPARE(pages.pageCount(), 3);
    QVERIFY(pages.paged());
    QCOMPARE(pages.pageText(), QString("1/3"));

    // The pages hold the rows in ID order, 20, 20 and 5, without overlap.
    const SqlFragment all = base.pageSql(0, 1000);
    QStringList ordered;
    QSqlQuery q = db->exec(all.sql, all.params);
    while (q.next())
        ordered << q.value("书籍编号").toString();
    QCOMPARE(pageNumbers(*db, pages.first()), ordered.mid(0, 20));
    QCOMPARE(pageNumbers(*db, pages.next()), ordered.mid(20, 20));
    QCOMPARE(pages.pageText(), QString("2/3"));
    QCOMPARE(pageNumbers(*db, pages.next()), ordered.mid(40));
    QCOMPARE(pages.page(), 3);
    // next on the last page returns that page again; previous on the first does the same below.
    QCOMPARE(pageNumbers(*db, pages.next()).size(), 5); // stays on the last page
    QCOMPARE(pages.page(), 3);
    QCOMPARE(pageNumbers(*db, pages.previous()), ordered.mid(20, 20));
    QCOMPARE(pageNumbers(*db, pages.previous()), ordered.mid(0, 20));
    QCOMPARE(pageNumbers(*db, pages.previous()), ordered.mid(0, 20));
    QCOMPARE(pages.page(), 1);

    // Straight to the last page, then back, from a fresh start (bounds found from the end).
    CataloguePages fresh(*db, base, 20);
    fresh.reset();
    // The last page is reached without visiting the earlier ones and still holds rows 41 to 45.
    QCOMPARE(pageNumbers(*db, fresh.last()), ordered.mid(40));
    QCOMPARE(pageNumbers(*db, fresh.goTo(2)), ordered.mid(20, 20));
    QCOMPARE(pageNumbers(*db, fresh.goTo(1)), ordered.mid(0, 20));

    // Twenty rows at twenty a page: one page, no page buttons.
    RecordQuery twenty = catalogueQuery(true);
    twenty.where({R"("书籍资料"."书籍编号"<=?)", {"P020"}});
    CataloguePages one(*db, twenty, 20);
    one.reset();
    // Exactly 20 rows make one page, and paged() is false.
    QCOMPARE(one.pageCount(), 1);
    QVERIFY(!one.paged());
    QCOMPARE(pageNumbers(*db, one.first()).size(), 20);
    // No rows.
    RecordQuery none = catalogueQuery(false);
    none.where(classFilter("Q"));
    CataloguePages empty(*db, none, 20);
    empty.reset();
    // No rows give no pages and the text 0/0.
    QCOMPARE(empty.pageCount(), 0);
    QCOMPARE(empty.pageText(), QString("0/0"));
    QVERIFY(pageNumbers(*db, empty.first()).isEmpty());

    // The whole table on a server: its estimate stands in for the count until a page needs
    // the exact one. (The estimate starts at 200,000 rows; here at 10.)
    const qint64 estimateFrom = CataloguePages::estimateFrom();
    // A threshold of 10 lets these 50 rows use the estimate; analyze refreshes the statistics it
    // is read from, and the old threshold is restored at the end.
    CataloguePages::setEstimateFrom(10);
    db->exec("analyze");
    const RecordQuery whole = catalogueQuery(true);
    const SqlFragment everything = whole.pageSql(0, 1000);
    QStringList allNumbers;
    QSqlQuery w = db->exec(everything.sql, everything.params);
    while (w.next())
        allNumbers << w.value("书籍编号").toString();
    CataloguePages estimated(*db, whole, 20);
    estimated.reset();
    const bool server = !db->isSqlite();
    // On SQLite the count here is exact, so no 约 is shown.
    QCOMPARE(estimated.estimated(), server);
    QCOMPARE(estimated.totalText(), server ? QString("约50") : QString("50"));
    QCOMPARE(estimated.pageText(), server ? QString("1/约3") : QString("1/3"));
    QCOMPARE(pageNumbers(*db, estimated.first()), allNumbers.mid(0, 20));
    QCOMPARE(pageNumbers(*db, estimated.next()), allNumbers.mid(20, 20));
    // Reaching the last page needs the exact count, so estimated() turns false and the texts lose
    // 约.
    QCOMPARE(pageNumbers(*db, estimated.last()), allNumbers.mid(40));
    QVERIFY(!estimated.estimated());
    QCOMPARE(estimated.pageText(), QString("3/3"));
    QCOMPARE(estimated.totalText(), QString("50"));
    // An estimate above what is there: the page past the end counts exactly and shows the last.
    if (server) {
        estimated.reset();
        db->exec(R"(delete from "书籍资料" where "书籍编号">='P021')");
        // With 20 rows left, page 3 lies past the end; the exact count is taken and the last real
        // page, page 1, is returned.
        QCOMPARE(pageNumbers(*db, estimated.goTo(3)).size(), 20);
        QCOMPARE(estimated.total(), qint64(20));
        QCOMPARE(estimated.pageText(), QString("1/1"));
        // Statistics that still say 50 of a table of 5: the short read finds the exact count.
        db->exec(R"(delete from "书籍资料" where "书籍编号">='P006')");
        estimated.reset();
        QVERIFY(!estimated.estimated());
        QCOMPARE(estimated.totalText(), QString("5"));
    }
    CataloguePages::setEstimateFrom(estimateFrom);
}

void TestCatalogue::totals_data()
{
    QTest::addColumn<bool>("oneToOne");
    QTest::addColumn<qint64>("lent");
    QTest::addColumn<qint64>("remaining");
    // One-to-many counts copies: T1 has 3 with 2 in, so lent is 1 and remaining 2+2=4; one-to-one
    // counts one lent row and one on the shelf.
    QTest::newRow("one-to-many counts copies") << false << qint64(1) << qint64(4);
    QTest::newRow("one-to-one counts rows by state") << true << qint64(1) << qint64(1);
}

void TestCatalogue::totals()
{
    QFETCH(bool, oneToOne);
    QFETCH(qint64, lent);
    QFETCH(qint64, remaining);
    OPEN_DB(db);
    addBook(*db, "T1", "甲", "A", "25.00", 3, 2, state::kLent);
    addBook(*db, "T2", "乙", "A", "1000.50", 2, 2, state::kOnShelf);
    addBook(*db, "T3", "甲", "B", "0.00", 1, 1, state::kReserved);
    // Class A holds T1 and T2: 2 rows, 3+2=5 copies, titles 甲 and 乙, and value 25.00×3 + 1000.50×2
    // = 2076.00.
    const CatalogueTotals all = catalogueTotals(*db, {classFilter("A")}, oneToOne, "[书籍名称]");
    QCOMPARE(all.rows, qint64(2));
    QCOMPARE(all.copies, qint64(5));
    QCOMPARE(all.lent, lent);
    QCOMPARE(all.remaining, remaining);
    QCOMPARE(all.titles, qint64(2));
    QCOMPARE(QStringLiteral("￥ ") + amountText(all.value), QString("￥ 2,076.00"));
    // Titles by the 种类条件 columns over the whole catalogue.
    QCOMPARE(catalogueTotals(*db, {}, oneToOne, "[书籍名称]").titles, qint64(2));
    // None of the three has an ISBN set, and they count as one title.
    QCOMPARE(catalogueTotals(*db, {}, oneToOne, "[标准ISBN]").titles, qint64(1));
    QCOMPARE(catalogueRowCount(*db, {}), qint64(3));
    // Amounts are held in fen: 123456789 fen shows as 1,234,567.89 with thousands separators.
    QCOMPARE(amountText(Money::fromFen(123456789)), QString("1,234,567.89"));
    QCOMPARE(amountText(Money()), QString("0.00"));
}

void TestCatalogue::searchesAndClassPrefix()
{
    OPEN_DB(db);
    addBook(*db, "S1", "数据库原理", "TP312");
    addBook(*db, "S2", "自动化", "TP3");
    addBook(*db, "S3", "农业", "ATP1");
    addBook(*db, "S4", "100%纯棉", "TS");
    // 拼音 becomes the number and the ISBN 978- plus the number, giving each search a known target.
    db->exec(R"(update "书籍资料" set "拼音"="书籍编号", "标准ISBN"='978-' || "书籍编号")");
    auto numbers = [&](const SqlFragment &f) {
        RecordQuery q = catalogueQuery(false);
        q.where(f);
        QStringList out = pageNumbers(*db, q);
        out.sort();
        return out;
    };
    // classFilter matches codes beginning with the text: TP finds TP312 and TP3 but not ATP1.
    QCOMPARE(numbers(classFilter("TP")), QStringList({"S1", "S2"}));
    QCOMPARE(numbers(classFilter("TP312")), QStringList({"S1"}));
    // true searches for the text within the field, false for the whole value; 数据 is only part of
    // the title.
    QCOMPARE(numbers(searchFilter(db->kind(), SearchField::Title, "数据", true)), QStringList({"S1"}));
    QCOMPARE(numbers(searchFilter(db->kind(), SearchField::Title, "数据", false)), QStringList());
    // The number search ignores case, so s2 finds S2; s finds all four in 拼音 the same way.
    QCOMPARE(numbers(searchFilter(db->kind(), SearchField::Number, "s2", false)), QStringList({"S2"}));
    QCOMPARE(numbers(searchFilter(db->kind(), SearchField::Pinyin, "s", true)).size(), 4);
    QCOMPARE(numbers(searchFilter(db->kind(), SearchField::Isbn, "978-S3", false)), QStringList({"S3"}));
    // Text with % and a quoted SQL fragment is searched as ordinary text: the first finds S4, the
    // second nothing, with no error.
    QCOMPARE(numbers(searchFilter(db->kind(), SearchField::Title, "0%", true)), QStringList({"S4"}));
    QCOMPARE(numbers(searchFilter(db->kind(), SearchField::Title, "'; drop table x", true)), QStringList());
    // Blank search text is refused.
    QVERIFY_THROWS_EXCEPTION(FieldError, searchFilter(db->kind(), SearchField::Title, "  ", true));
    // The mark shows as a tick.
    db->exec(R"(update "书籍资料" set "选中"=? where "书籍编号"='S1')", {true});
    RecordQuery marked = catalogueQuery(true);
    marked.where(markedFilter());
    const SqlFragment page = marked.pageSql(0, 10);
    QSqlQuery q = db->exec(page.sql, page.params);
    QVERIFY(q.next());
    // The marked column reads as √ in the page query, and only S1 is marked.
    QCOMPARE(q.value("选中").toString(), QString("√"));
    QVERIFY(!q.next());
    QCOMPARE(pageNumbers(*db, markedRecordsQuery(catalogueQuery(true))), QStringList({"S1"}));
}

void TestCatalogue::loanListsSortByEachColumn()
{
    OPEN_DB(db);
    for (const bool returned : {false, true}) {
        RecordQuery q = returned ? returnedLoansQuery(1) : openLoansQuery(1);
        QStringList fields = {"读者编号", "读者姓名", "读者类型", "书籍编号", "书籍名称", "中图分类", "借阅日期",
            returned ? "归还日期" : "应还日期", "书籍价格", "作者信息", "操作员"};
        if (returned)
            fields << "超期天数"
                   << "罚款金额";
        // Each throws when the query names the field wrongly or ambiguously in the join.
        for (const QString &field : std::as_const(fields)) {
            q.sortBy(field, false);
            readRecordPage(*db, q, 0, 10);
        }
        // Totals are taken over the price, and for returned loans over the fines too.
        readRecordTotals(*db, q, returned ? QStringList {"书籍价格", "罚款金额"} : QStringList {"书籍价格"});
    }
}

void TestCatalogue::writeOffOnDelete()
{
    OPEN_DB(db);
    const qint64 id = addBook(*db, "W1", "旧书", "K2", "12.30", 2, 2);
    db->exec(R"(update "书籍资料" set "作者信息"='某人', "bookimage"=?, "借出次数"=4 where "ID"=?)", {kJpeg, id});
    const qint64 lentId = addBook(*db, "W2", "借出的书", "K2", "5.00", 1, 0, state::kLent);
    lend(*db, lentId);

    // checkDelete reports the open loan and that the book is off the shelf; deleting it is refused
    // with onLoanMessage and writes nothing to 书籍注销.
    DeleteCheck c = checkDelete(*db, lentId, true);
    QCOMPARE(c.openLoans, qint64(1));
    QVERIFY(c.offShelf);
    try {
        deleteBook(*db, kAdmin, lentId);
        QFAIL("a book on loan was deleted");
    } catch (const Error &e) {
        QCOMPARE(e.message(), onLoanMessage());
    }
    QCOMPARE(count(*db, R"(select count(*) from "书籍注销")"), 0);

    c = checkDelete(*db, id, false);
    QCOMPARE(c.title, QString("旧书"));
    QVERIFY(!c.offShelf);
    // Deleting a book on the shelf moves it to 书籍注销 with today's date, reason 书库中删除 and the
    // operator, keeping price, counts, loan count and cover bytes.
    deleteBook(*db, kAdmin, id);
    QCOMPARE(count(*db, R"(select count(*) from "书籍资料" where "ID"=?)", {id}), 0);
    QSqlQuery q = db->exec(
        R"(select "书籍编号","书籍名称","作者信息","书籍价格","藏书总量","借出次数","bookimage","注销日期","注销原因","操作员" from "书籍注销")");
    QVERIFY(q.next());
    QCOMPARE(q.value("书籍编号").toString(), QString("W1"));
    QCOMPARE(q.value("书籍名称").toString(), QString("旧书"));
    QCOMPARE(q.value("作者信息").toString(), QString("某人"));
    QCOMPARE(Money::fromVariant(q.value("书籍价格")).toString(), QString("12.30"));
    QCOMPARE(q.value("藏书总量").toInt(), 2);
    QCOMPARE(q.value("借出次数").toInt(), 4);
    QCOMPARE(q.value("bookimage").toByteArray(), kJpeg);
    QCOMPARE(dateFromDb(q.value("注销日期")), kToday);
    QCOMPARE(q.value("注销原因").toString(), QString("书库中删除"));
    QCOMPARE(q.value("操作员").toString(), QString("管理员"));
    QVERIFY(!q.next());
    // A second delete of the same ID is refused because the row is gone.
    QVERIFY_THROWS_EXCEPTION(Error, deleteBook(*db, kAdmin, id));
}

void TestCatalogue::deleteMarked()
{
    OPEN_DB(db);
    const qint64 a = addBook(*db, "M1", "一");
    const qint64 b = addBook(*db, "M2", "二");
    addBook(*db, "M3", "三");
    setMarked(*db, kAdmin, a, true);
    setMarked(*db, kAdmin, b, true);
    QCOMPARE(markedCount(*db), qint64(2));
    lend(*db, b);
    QCOMPARE(markedOnLoan(*db), QStringList {"M2"});
    // One marked book on loan blocks the whole batch.
    QVERIFY_THROWS_EXCEPTION(Error, tushu::catalogue::deleteMarked(*db, kAdmin, 2));
    db->exec(R"(delete from "书籍借阅清单")");
    // The count the operator confirmed must still hold.
    QVERIFY_THROWS_EXCEPTION(Error, tushu::catalogue::deleteMarked(*db, kAdmin, 3));
    // With the loan gone and the confirmed count matching, both marked books are written off.
    QCOMPARE(tushu::catalogue::deleteMarked(*db, kAdmin, 2), qint64(2));
    QCOMPARE(catalogueRowCount(*db, {}), qint64(1));
    QCOMPARE(count(*db, R"(select count(*) from "书籍注销" where "注销原因"='书库中删除')"), 2);

    // markAll marks every remaining row, here only M3.
    markAll(*db, kAdmin);
    QCOMPARE(markedCount(*db), qint64(1));
    clearMarks(*db, kAdmin);
    QCOMPARE(markedCount(*db), qint64(0));
}

void TestCatalogue::batchCorrections()
{
    OPEN_DB(db);
    const qint64 a = addBook(*db, "N1", " 图书馆 ");
    const qint64 b = addBook(*db, "N2", "");
    db->exec(R"(update "书籍资料" set "标准ISBN"='7-111-12345-6' where "ID"=?)", {a});
    db->exec(R"(update "书籍资料" set "标准ISBN"='9787111123456', "拼音"='OLD' where "ID"=?)", {b});
    for (int i = 0; i < 5; ++i)
        addBook(*db, QStringLiteral("N%1").arg(i + 3), "数据");
    int calls = 0;
    // Rows are refreshed two at a time and the callback is asked after each step; six rows change,
    // N1 and the five 数据 books, but not N2, whose empty title leaves OLD.
    QCOMPARE(refreshPinyin(
                 *db, kAdmin, [&](qint64, qint64) { return ++calls > 0; }, 2),
        qint64(6));
    // Six rows at two a step take at least three steps.
    QVERIFY(calls >= 3);
    // Spaces around the title are ignored: 图书馆 gives TSG.
    QCOMPARE(db->scalar(R"(select "拼音" from "书籍资料" where "ID"=?)", {a}).toString(), QString("TSG"));
    QCOMPARE(db->scalar(R"(select "拼音" from "书籍资料" where "ID"=?)", {b}).toString(), QString("OLD"));
    // Only N1 changes: 7-111-12345-6 becomes 13 digits with a new check digit, 9787111123453; N2
    // is already in that form.
    QCOMPARE(normalizeIsbns(*db, kAdmin), qint64(1));
    QCOMPARE(db->scalar(R"(select "标准ISBN" from "书籍资料" where "ID"=?)", {a}).toString(), QString("9787111123453"));
    QCOMPARE(db->scalar(R"(select "标准ISBN" from "书籍资料" where "ID"=?)", {b}).toString(), QString("9787111123456"));
    // Stopping after the first step.
    db->exec(R"(update "书籍资料" set "拼音"='')");
    // A callback that returns false stops after the first step, so 2 rows are counted.
    QCOMPARE(refreshPinyin(
                 *db, kAdmin, [](qint64, qint64) { return false; }, 2),
        qint64(2));
}

void TestCatalogue::rights()
{
    OPEN_DB(db);
    // SystemQuery alone cannot save a book, while kDesk's BasicOperations can add one.
    const Operator nobody {"访客", {Right::SystemQuery}};
    QVERIFY_THROWS_EXCEPTION(Error, addBookClass(*db, kDesk, 0, "Q", "Q"));
    QVERIFY_THROWS_EXCEPTION(Error, savePublisher(*db, kDesk, {0, "7-5", "X", ""}));
    BookRecord r = entry("Z1", "书");
    QVERIFY_THROWS_EXCEPTION(Error, saveBook(*db, nobody, true, r, false));
    saveBook(*db, kDesk, true, r, false);
    // Changing and deleting books belongs to 系统管理.
    QVERIFY_THROWS_EXCEPTION(Error, saveBook(*db, kDesk, true, r, false));
    QVERIFY_THROWS_EXCEPTION(Error, deleteBook(*db, kDesk, r.id));
    QVERIFY_THROWS_EXCEPTION(Error, markAll(*db, kDesk));
    // Only the book from the first save remains after the refusals.
    QCOMPARE(catalogueRowCount(*db, {}), qint64(1));
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
