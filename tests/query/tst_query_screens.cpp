/*
 * Drives the book, loan, reader and item query screens against a small seeded library and checks
 * which rows each search, tree click and preset view returns. Each test builds a fresh library
 * with APP_LIBRARY, seeds it with fill(), starts the context and then constructs a screen or the
 * main window. init pins the clock so that today filters and captions come out the same on every
 * run. Results are read back through column(), which reads one field from every row of the
 * screen's model. The later tests go through the main window to check that menu commands obey
 * operator rights and that each kind of screen keeps its result until the session windows are
 * closed.
 */
#include "screen_test.h"
#include "app_library.h"

#include "clock.h"
#include "dates.h"
#include "list_grid.h"
#include "main_window.h"
#include "reader_list.h"
#include "record_query_screen.h"
#include "states.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

using namespace tushu::ui;

using namespace tushu;
using namespace tushu::query;
using apptest::MessageRecorder;

namespace {

// Every date seeded in fill() is an offset from this day, and init() pins Clock to it, so "today",
// "overdue" and "expired" always fall on the same rows.
const QDate kToday(2026, 5, 20);

// A few books, readers and loans, some of them today.
void fill(Database &db)
{
    // 藏书总量 is fixed at 1 while 在馆状态 and 馆内剩余 vary per row, so B001 (kLent, 0 left) is the only
    // lent book. The returned "ID" is kept because loan rows refer to books by that key, not by
    // 书籍编号.
    const QString book
        = R"(insert into "书籍资料" ("书籍编号","书籍名称","拼音","中图分类","书籍价格","在馆状态","馆内剩余","藏书总量","入库时间")
                            values (?,?,?,?,?,?,?,1,?) returning "ID")";
    const qint64 b1
        = db.insertReturningId(book, {"B001", "红楼梦", "HLM", "I247.5", "25.00", state::kLent, 0, dateToDb(kToday)});
    // B002 was entered three days back and B003 one day back, so only B001 and B004 count as
    // today's entries in todayEntriesAndExpiry.
    const qint64 b2 = db.insertReturningId(
        book, {"B002", "水浒传", "SHZ", "I247.4", "30.50", state::kOnShelf, 1, dateToDb(kToday.addDays(-3))});
    db.insertReturningId(
        book, {"B003", "时间简史", "SJJS", "P159", "18.00", state::kOnShelf, 1, dateToDb(kToday.addDays(-1))});
    db.insertReturningId(book, {"B004", "数据结构", "SJJG", "TP311", "40.00", state::kOnShelf, 1, dateToDb(kToday)});
    const QString reader
        = R"(insert into "读者资料" ("读者编号","读者姓名","读者类型","无限制","截止日期","办证日期") values (?,?,?,?,?,?))";
    // R001's card ran out yesterday and is not 无限制, while it was issued today. This makes R001 the
    // only hit both for today's readers and for expired cards.
    db.exec(reader, {"R001", "张三", "普通读者", state::kNo, dateToDb(kToday.addDays(-1)), dateToDb(kToday)});
    // R002's expiry lies 100 days back, but the row is flagged kYes under 无限制, and the expiry
    // check in todayEntriesAndExpiry expects R002 not to be listed.
    db.exec(reader,
        {"R002", "李四", "教师读者", state::kYes, dateToDb(kToday.addDays(-100)), dateToDb(kToday.addDays(-30))});
    // R003 was issued 30 days back and expires in 300 days, so it appears in neither of the today
    // or expiry lists.
    db.exec(
        reader, {"R003", "王五", "普通读者", state::kNo, dateToDb(kToday.addDays(300)), dateToDb(kToday.addDays(-30))});
    const QString lend
        = R"(insert into "书籍借阅清单" ("读者索引","书籍索引","借阅日期","应还日期","操作员") values (?,?,?,?,'管理员'))";
    // R001 borrows B001 today, due in 30 days. R002 borrowed B002 forty days ago and was due ten
    // days ago, so that loan is the only one showOverdue should list.
    db.exec(lend, {"R001", b1, dateToDb(kToday), dateToDb(kToday.addDays(30))});
    db.exec(lend, {"R002", b2, dateToDb(kToday.addDays(-40)), dateToDb(kToday.addDays(-10))});
}

// Reads the given field from rows 0 to totalRows()-1 through row(r), in model order. Callers that
// want an order-free comparison sort the result first, as quickSearches does.
QStringList column(const TfrmRecordFind &screen, const QString &field)
{
    QStringList out;
    const PagedQueryModel *m = screen.grid()->model();
    for (qint64 r = 0; r < m->totalRows(); ++r)
        out << m->row(r).value(field).toString();
    return out;
}

} // namespace

class TestQueryScreens : public QObject {
    Q_OBJECT

private slots:
    // Each test sees 9:00 on kToday as the current time; cleanup() restores the real clock so
    // nothing leaks into other tests.
    void init() { Clock::setFixed(QDateTime(kToday, QTime(9, 0))); }
    void cleanup() { Clock::reset(); }
    void quickSearches_data();
    void quickSearches();
    void classTreeFiltersByPrefix();
    void lentBooksArePainted();
    void loanScreens();
    void todayEntriesAndExpiry();
    void emptySearchesWarn();
    void readerCardSearch();
    void menuOpensScreensWithTheRight();
    void screensKeepTheirResultForTheSession();
    void loanScreensFromTheReaderListAskForTheQueryRight();
};

void TestQueryScreens::quickSearches_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("fuzzy");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("numbers");
    // option selects a radio button by its index among the screen's radio buttons, and fuzzy sets
    // the checkbox. Here the padded, lower-case " b001 " still finds B001, so an exact number
    // search trims and ignores case.
    QTest::newRow("number exact, other case") << 0 << false << " b001 " << QStringList {"B001"};
    // Every number contains "00", so a fuzzy search returns all four books.
    QTest::newRow("number fuzzy") << 0 << true << "00" << QStringList {"B001", "B002", "B003", "B004"};
    // "jj" occurs inside SJJS and SJJG but not at their start, which shows that a fuzzy match may
    // hit anywhere in the pinyin.
    QTest::newRow("pinyin fuzzy anywhere") << 1 << true << "jj" << QStringList {"B003", "B004"};
    QTest::newRow("pinyin lower case") << 1 << false << "shz" << QStringList {"B002"};
    QTest::newRow("title fuzzy") << 2 << true << "数据" << QStringList {"B004"};
    // An apostrophe in the text must neither break the generated SQL nor match anything, so the
    // expected list is empty.
    QTest::newRow("quote in text") << 2 << true << "O'Brien" << QStringList {};
}

void TestQueryScreens::quickSearches()
{
    QFETCH(int, option);
    QFETCH(bool, fuzzy);
    QFETCH(QString, text);
    QFETCH(QStringList, numbers);
    APP_LIBRARY(lib);
    fill(*lib.db);
    AppContext &ctx = lib.start();
    Tfrmbookfind screen(ctx);
    // The index relies on findChildren returning the radio buttons in the order the data rows
    // assume.
    screen.findChildren<QRadioButton *>().at(option)->setChecked(true);
    screen.findChild<QCheckBox *>()->setChecked(fuzzy);
    // searchRecords returns true once a search has run; emptySearchesWarn shows that it returns
    // false for blank text.
    QVERIFY(screen.searchRecords(text));
    QStringList got = column(screen, "书籍编号");
    got.sort();
    QCOMPARE(got, numbers);
}

void TestQueryScreens::classTreeFiltersByPrefix()
{
    APP_LIBRARY(lib);
    fill(*lib.db);
    // Fetches the ID of class 'I' already present in 图书类型 and hangs a child 'I2' beneath it
    // through 父号, so the tree has a nested node to click.
    const qint64 i = lib.db->scalar(R"(select "ID" from "图书类型" where "分类号"='I')").toLongLong();
    lib.db->exec(R"(insert into "图书类型" ("分类号","分类名称","父号") values ('I2','中国文学',?))", {i});
    AppContext &ctx = lib.start();
    ctx.setOperator(Operator {"查询员", {Right::SystemQuery}});
    Tfrmbookfind screen(ctx);
    // Showing builds the class tree, without a word from Qt (the test fails on any warning).
    screen.show();
    auto *tree = screen.findChild<QTreeWidget *>("tree");
    QVERIFY(tree);
    // Tree items are captioned "<分类号>-<分类名称>", and MatchRecursive is needed because I2 sits below
    // the top level.
    const auto found = tree->findItems("I2-中国文学", Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(found.size(), 1);
    // Clicking I2 filters 中图分类 by that prefix. I247.5 and I247.4 start with I2, while P159 and
    // TP311 do not, which leaves B001 and B002.
    emit tree->itemClicked(found.first(), 0);
    QCOMPARE(column(screen, "书籍编号"), QStringList({"B001", "B002"}));
    // The tree is kept in the cache file too.
    QVERIFY(QFile::exists(lib.path("excel/tree.txt")));
}

void TestQueryScreens::lentBooksArePainted()
{
    APP_LIBRARY(lib);
    fill(*lib.db);
    AppContext &ctx = lib.start();
    Tfrmbookfind screen(ctx);
    // showAll lists all four books, with B001 in row 0. A lent book's title cell takes the red
    // background, row 2 takes the alternating colour, and row 1 (B002, on shelf) must not be red.
    screen.showAll();
    const PagedQueryModel *m = screen.grid()->model();
    const int titleColumn = m->columnOf("书籍名称");
    QCOMPARE(m->data(m->index(0, titleColumn), Qt::BackgroundRole).value<QColor>(), QColor(255, 202, 202)); // B001 lent
    QCOMPARE(m->data(m->index(2, titleColumn), Qt::BackgroundRole).value<QColor>(), QColor(233, 251, 254)); // odd row
    QVERIFY(!m->data(m->index(1, titleColumn), Qt::BackgroundRole).isValid()
        || m->data(m->index(1, titleColumn), Qt::BackgroundRole).value<QColor>() != QColor(255, 202, 202));
    // Column 0 of row 0 keeps its own number-cell colour even though B001 is lent, so the lent
    // colour is applied only to cells other than the number cell.
    QCOMPARE(m->data(m->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(195, 229, 253)); // number cell
    // The footer under the title column shows the row count, 4 for the four seeded books.
    QCOMPARE(screen.grid()->footerText(m->columnOf("书籍名称")), QString("4"));
}

void TestQueryScreens::loanScreens()
{
    APP_LIBRARY(lib);
    fill(*lib.db);
    AppContext &ctx = lib.start();
    TfrmbooklendFind screen(ctx);
    // Both loans are listed. showOverdue then keeps only B002, whose due date is ten days before
    // kToday.
    screen.showAll();
    QCOMPARE(column(screen, "读者编号"), QStringList({"R001", "R002"}));
    screen.showOverdue();
    QCOMPARE(column(screen, "书籍编号"), QStringList {"B002"});
    // The reader search trims and ignores case, like the book search, so " r001 " finds R001's
    // loan of 红楼梦.
    QVERIFY(screen.searchReader(" r001 "));
    QCOMPARE(column(screen, "书籍名称"), QStringList {"红楼梦"});
    QVERIFY(screen.searchItem("B002"));
    QCOMPARE(column(screen, "读者姓名"), QStringList {"李四"});
    // A reader whose row is gone drops out of the joined list.
    lib.db->exec(R"(delete from "读者资料" where "读者编号"='R002')");
    screen.showAll();
    QCOMPARE(column(screen, "读者编号"), QStringList {"R001"});
}

void TestQueryScreens::todayEntriesAndExpiry()
{
    APP_LIBRARY(lib);
    fill(*lib.db);
    AppContext &ctx = lib.start();
    Tfrmbookfind books(ctx);
    // The caption carries kToday in 【】 brackets. Only B001 and B004 have 入库时间 equal to kToday.
    books.showToday();
    QCOMPARE(books.windowTitle(), QString("【2026-05-20】 入库书籍"));
    QCOMPARE(column(books, "书籍编号"), QStringList({"B001", "B004"}));
    TfrmbooklendFind lends(ctx);
    // Only R001's loan was made on kToday; R002's loan dates from forty days back.
    lends.showToday();
    QCOMPARE(lends.windowTitle(), QString("【2026-05-20】 借出图书"));
    QCOMPARE(column(lends, "书籍编号"), QStringList {"B001"});
    Tfrmreaderfind readers(ctx);
    // R001 is the only reader issued on kToday, since R002 and R003 were issued 30 days back.
    readers.showToday();
    QCOMPARE(column(readers, "读者编号"), QStringList {"R001"});
    // The expiry view switches to a fixed caption. Only R001 is listed: R003 has not expired yet
    // and R002 is flagged 无限制.
    readers.showExpiredCardsList();
    QCOMPARE(readers.windowTitle(), QString("读者借阅证到期查询"));
    QCOMPARE(column(readers, "读者编号"), QStringList {"R001"});
}

void TestQueryScreens::emptySearchesWarn()
{
    APP_LIBRARY(lib);
    AppContext &ctx = lib.start();
    // MessageRecorder keeps every shown message in order. Each blank search is refused with its
    // own prompt and returns false, so the texts line up with the four calls. No data is seeded
    // because no query runs.
    MessageRecorder messages;
    Tfrmbookfind books(ctx);
    QVERIFY(!books.searchRecords("  "));
    TfrmbooklendFind lends(ctx);
    QVERIFY(!lends.searchItem(""));
    QVERIFY(!lends.searchReader(" "));
    TfrmYinxiangLendFind items(ctx);
    QVERIFY(!items.searchItem(""));
    QCOMPARE(
        messages.texts(), QStringList({"请输入查询内容！", "请输入书籍编号！", "请输入读者编号！", "请输入编号！"}));
}

void TestQueryScreens::readerCardSearch()
{
    // The extra settings text selects the simulated card reader. The first readCard finds no card
    // and reports the init failure.
    APP_LIBRARY(lib, "[SetCard]\nReader=simulated\n");
    fill(*lib.db);
    AppContext &ctx = lib.start();
    MessageRecorder messages;
    TfrmbooklendFind screen(ctx);
    screen.readCard(); // no card on the reader
    QCOMPARE(messages.texts(), QStringList {"初始化失败！"});
    // Once R002 is written to the card, readCard fills readerBox and runs the reader search, which
    // lists R002's loan of B002.
    QCOMPARE(writeCardNumber(ctx.card(), "R002"), CardWriteResult::Ok);
    screen.readCard();
    QCOMPARE(screen.findChild<QLineEdit *>("readerBox")->text(), QString("R002"));
    QCOMPARE(column(screen, "书籍编号"), QStringList {"B002"});
}

void TestQueryScreens::menuOpensScreensWithTheRight()
{
    APP_LIBRARY(lib);
    AppContext &ctx = lib.start();
    Tfrmmain main(ctx);
    // A BasicOperations operator lacks the query right, so none of the five query commands may
    // open a session window. applyOperator must follow each setOperator for the main window to
    // take the new rights into account.
    ctx.setOperator(Operator {"借还员", {Right::BasicOperations}});
    main.applyOperator();
    for (const char *id : {"bookFind", "readerFind", "todayBooks", "bookQuery", "cardExpiry"}) {
        main.runCommand(id);
        QCOMPARE(main.sessionWindows().size(), 0);
    }
    ctx.setOperator(Operator {"查询员", {Right::SystemQuery}});
    main.applyOperator();
    // With SystemQuery the command opens exactly one screen, captioned in the 【date】 style of the
    // today views.
    QVERIFY(main.runCommand("todayBookLends"));
    QCOMPARE(main.sessionWindows().size(), 1);
    QVERIFY(main.sessionWindows().first()->windowTitle().startsWith("【"));
}

void TestQueryScreens::screensKeepTheirResultForTheSession()
{
    APP_LIBRARY(lib);
    fill(*lib.db);
    AppContext &ctx = lib.start();
    Tfrmmain main(ctx);
    ctx.setOperator(Operator {"查询员", {Right::SystemQuery}});
    main.applyOperator();

    // Flushing deferred deletes after close() proves the screen survives being closed, because the
    // next commands return the very same pointer.
    QVERIFY(main.runCommand("todayBooks"));
    auto *screen = qobject_cast<TfrmRecordFind *>(main.sessionWindows().value(0));
    QVERIFY(screen);
    QCOMPARE(screen->windowTitle(), QString("【2026-05-20】 入库书籍"));
    QCOMPARE(column(*screen, "书籍编号"), QStringList({"B001", "B004"}));
    screen->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // 书籍资料查询 is the same screen: today's books again, under its own caption; the
    // tool button reaches it too.
    for (const char *id : {"bookFind", "bookQuery"}) {
        // bookFind and bookQuery reuse the closed book screen; only its caption changes, and it
        // still holds today's two books.
        QVERIFY(main.runCommand(id));
        QCOMPARE(main.sessionWindows(), QList<QWidget *> {screen});
        QCOMPARE(screen->windowTitle(), QString("书籍资料查询"));
        QCOMPARE(column(*screen, "书籍编号"), QStringList({"B001", "B004"}));
        screen->close();
    }
    // Each kind keeps its own.
    QVERIFY(main.runCommand("readerFind"));
    QVERIFY(main.sessionWindows().constFirst() != screen);
    QCOMPARE(column(*qobject_cast<TfrmRecordFind *>(main.sessionWindows().constFirst()), "读者编号"), QStringList());
    main.sessionWindows().constFirst()->close();

    // An operator switch closes them; the next operator starts empty.
    QPointer<TfrmRecordFind> kept = screen;
    main.closeSessionWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!kept);
    QVERIFY(main.runCommand("bookFind"));
    auto *fresh = qobject_cast<TfrmRecordFind *>(main.sessionWindows().value(0));
    QVERIFY(fresh);
    QCOMPARE(column(*fresh, "书籍编号"), QStringList());
    main.closeSessionWindows();
}

void TestQueryScreens::loanScreensFromTheReaderListAskForTheQueryRight()
{
    APP_LIBRARY(lib);
    fill(*lib.db);
    AppContext &ctx = lib.start();
    MessageRecorder messages;
    // 读者资料管理 is the administration's; the loan query screens it opens are the queries'.
    for (const QList<Right> &rights :
        {QList<Right> {Right::SystemAdministration}, QList<Right> {Right::SystemAdministration, Right::SystemQuery}}) {
        ctx.setOperator(Operator {"管理员", rights});
        // The messages are cleared on each pass so the check below sees only this pass's texts.
        messages.shown.clear();
        Tfrmreader list(ctx);
        list.show();
        QVERIFY(list.isVisible());
        list.showAll();
        // Queued before openLoanQuery so that, when the event loop next turns, any visible record
        // query screen is closed again. A screen opened by openLoanQuery is therefore closed when
        // the loop turns.
        QTimer::singleShot(0, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && qobject_cast<TfrmRecordFind *>(w))
                    w->close();
            }
        });
        list.openLoanQuery(false);
        const bool allowed = rights.contains(Right::SystemQuery);
        // The no-right message must appear exactly when SystemQuery is missing.
        QCOMPARE(messages.texts().contains(noRightMessage()), !allowed);
        list.close();
    }
}

TUSHU_SCREEN_TEST_MAIN(TestQueryScreens)
#include "tst_query_screens.moc"
