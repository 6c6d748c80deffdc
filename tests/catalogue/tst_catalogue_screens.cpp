/*
 * Qt Test cases that drive the catalogue screens, dialogs and pickers against a real database
 * started through apptest::AppLibrary. initTestCase starts the application once, logs in an
 * operator with all rights and records the highest class ID that exists before any test runs. init
 * runs before every test: it fixes the clock, empties the book, loan, return, write-off and
 * publisher tables, drops classes added since start-up, and resets the counter, the page size and
 * the login settings. Each test seeds rows with addBook, opens a screen on m_ctx, and checks its
 * figures, grid rows and recorded messages. cleanup then releases the fixed clock.
 */
#include "screen_test.h"
#include "app_library.h"

#include "book_entry_dialog.h"
#include "book_list.h"
#include "book_statistics_window.h"
#include "book_class_list.h"
#include "book_class_picker.h"
#include "publisher_list.h"
#include "class_tree_view.h"
#include "clock.h"
#include "list_grid.h"
#include "publishers.h"
#include "book_picker.h"
#include "book_search_picker.h"
#include "cover_view.h"
#include "states.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using namespace tushu::ui;

using namespace tushu;
using namespace tushu::catalogue;
using namespace tushu::query;
using apptest::MessageRecorder;

namespace {

// Every test sees this day: init pins the clock to 10:00 on it, and loan rows are dated from it.
const QDate kToday(2026, 3, 9);

// Inserts one book row and returns its generated ID through the statement's returning clause. By
// default the row has a price of 10.00, one copy in total, one on the shelf, and the on-shelf
// status.
qint64 addBook(Database &db, const QString &number, const QString &title, const QString &code,
    const QString &price = QStringLiteral("10.00"), int total = 1, int onShelf = 1,
    const QString &status = state::kOnShelf)
{
    return db.insertReturningId(
        QStringLiteral(
            R"(insert into "书籍资料" ("书籍编号","书籍名称","中图分类","书籍价格","藏书总量","馆内剩余","在馆状态")
        values (?,?,?,?,?,?,?) returning "ID")"),
        {number, title, code, price, total, onShelf, status});
}

// Encodes a 40×60 solid blue image as JPEG in memory, so the bookimage column holds a picture the
// screens can decode and show.
QByteArray coverJpeg()
{
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Finds an exact, recursive match on the item text and returns the first hit, or nullptr so that
// callers can QVERIFY the result.
QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Reads the book number of every row the grid currently holds, in display order, so paging and
// marking can be compared as one list.
QStringList numbers(ListGrid *grid)
{
    QStringList out;
    for (qint64 r = 0; r < grid->rowCount(); ++r)
        out << grid->model()->row(r).value("书籍编号").toString();
    return out;
}

} // namespace

class TestCatalogueScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<apptest::AppLibrary> m_lib;
    // Stays null when the library failed to start, and init then skips every test.
    AppContext *m_ctx = nullptr;
    // Highest class ID present before any test ran; init deletes every class above it, so classes
    // added by one test never reach the next.
    qint64 m_lastShippedClass = 0;

private slots:
    void initTestCase();
    void init();
    // Undoes the fixed clock that init set.
    void cleanup() { Clock::reset(); }

    void catalogueListPagesAndTotals();
    void catalogueListDeletes();
    void entryDialogAddsABook();
    void entryDialogEditKeepsAccession();
    void entryDialogRecallsByIsbn();
    void classScreens();
    void classTableFromASheet();
    void statistics();
    void publisherScreen();
    void bookPicker();
    void copyingAnExistingBookSearchesTheCatalogue();
    void coverEnlargesUnderTheMouse();
    // Last: on the server its library takes over the test database.
    void lightList();
};

void TestCatalogueScreens::initTestCase()
{
    m_lib = std::make_unique<apptest::AppLibrary>();
    // Without a working library m_ctx stays null, so each test reports a skip instead of failing.
    if (!m_lib->ok())
        return;
    m_ctx = &m_lib->start();
    m_ctx->setOperator(Operator {"管理员", allRights()});
    // Read before any test adds classes, so the maximum covers only the classes that were present
    // at start-up.
    m_lastShippedClass = m_lib->db->scalar(R"(select max("ID") from "图书类型")").toLongLong();
}

void TestCatalogueScreens::init()
{
    // The clock is fixed before the skip check, so cleanup always has a fixed clock to reset.
    Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
    if (!m_ctx)
        QSKIP("no database");
    Database &db = *m_lib->db;
    for (const char *table : {"书籍借阅清单", "书籍归还清单", "书籍注销", "书籍资料", "出版社"})
        db.exec(QStringLiteral("delete from %1").arg(quoteIdentifier(table)));
    // Keeps the classes present at start-up and removes only those a test added.
    db.exec(R"(delete from "图书类型" where "ID">?)", {m_lastShippedClass});
    db.exec(R"(update "系统信息" set "编号值"=1)");
    // A page size of 20 makes the paging figures predictable: 46 rows give ⌈46/20⌉ = 3 pages.
    db.exec(R"(update "参数设置" set "分页记录"=20)");
    // Restores default settings, undoing tests that set oneToOne to 0.
    m_ctx->settings() = LoginSettings();
}

void TestCatalogueScreens::catalogueListPagesAndTotals()
{
    Database &db = *m_lib->db;
    {
        Transaction tx(db);
        // Seeds A001–A045 in class TP312, each at 2.00 with 2 copies. Titles repeat every nine
        // books, so there are 9 distinct titles. A001 alone is lent and has 1 copy on the shelf.
        for (int i = 1; i <= 45; ++i)
            addBook(db, QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("书%1").arg(i % 9),
                "TP312", "2.00", 2, i == 1 ? 1 : 2, i == 1 ? state::kLent : state::kOnShelf);
        // A single book in class ATP, so the TP filter must match the code prefix and not any
        // occurrence of TP.
        addBook(db, "Z001", "农书", "ATP");
        tx.commit();
    }
    Tfrmbook screen(*m_ctx);
    screen.show();
    QVERIFY(!screen.isLightMode());
    // 45 + 1 = 46 rows over 20-row pages, so there are 3 pages.
    QCOMPARE(screen.figure("总行数"), QString("46"));
    QCOMPARE(screen.figure("页数"), QString("1/3"));
    QCOMPARE(screen.grid()->rowCount(), qint64(20));
    QVERIFY(screen.findChild<QPushButton *>("nextPage")->isEnabled());

    // The class tree: TP lists the TP312 books, not ATP.
    QTreeWidgetItem *tp = findNode(screen.tree(), "T-工业技术");
    QVERIFY(tp);
    // A TP node is built and attached by hand under the T node, and clicking it filters the list
    // by that class code.
    auto *child = new QTreeWidgetItem(tp);
    setClassItem(child, ClassNode {0, "TP", "自动化技术", 0, {}});
    emit screen.tree()->itemClicked(child, 0);
    QCOMPARE(screen.figure("总行数"), QString("45"));
    // 45 books × 2 copies = 90 held. In one-to-one mode the single lent row counts as 1 lent,
    // which leaves 44. The 90 copies × 2.00 give 180.00.
    QCOMPARE(screen.figure("馆藏总量"), QString("90"));
    QCOMPARE(screen.figure("借出数量"), QString("1")); // one-to-one: rows lent
    QCOMPARE(screen.figure("剩余数量"), QString("44"));
    QCOMPARE(screen.figure("书籍种类"), QString("9"));
    QCOMPARE(screen.figure("图书总价"), QString("￥ 180.00"));
    QCOMPARE(screen.figure("页数"), QString("1/3"));
    screen.nextPage();
    QCOMPARE(screen.figure("页数"), QString("2/3"));
    screen.nextPage();
    QCOMPARE(screen.figure("页数"), QString("3/3"));
    // The third page holds rows 41 to 45. A further nextPage stays on page 3/3.
    QCOMPARE(numbers(screen.grid()), QStringList({"A041", "A042", "A043", "A044", "A045"}));
    screen.nextPage();
    QCOMPARE(screen.figure("页数"), QString("3/3"));
    // The cover is written after the screen has loaded, and firstPage reloads the data, which lets
    // A001's picture appear.
    db.exec(R"(update "书籍资料" set "bookimage"=? where "书籍编号"='A001')", {coverJpeg()});
    screen.firstPage();
    QCOMPARE(numbers(screen.grid()).first(), QString("A001"));
    // The current book's cover.
    QVERIFY(screen.findChild<QLabel *>("cover")->isVisibleTo(&screen));
    // Row 1 (A002) has no cover, so the label hides.
    screen.grid()->setCurrentRow(1);
    QVERIFY(!screen.findChild<QLabel *>("cover")->isVisibleTo(&screen));
    // The footer totals the page.
    QCOMPARE(screen.grid()->footerText(screen.grid()->model()->columnOf("书籍编号")), QString("本页合计"));
    // Page one has A001 with 1 copy on the shelf plus 19 books with 2 each: 1 + 38 = 39.
    QCOMPARE(screen.grid()->footerText(screen.grid()->model()->columnOf("馆内剩余")), QString("39"));

    // One-to-many mode counts copies.
    m_ctx->settings().oneToOne = 0;
    screen.showCondition({classFilter("TP")});
    QCOMPARE(screen.figure("借出数量"), QString("1"));
    // Counting copies: 90 held minus 89 on the shelf (1 + 44 × 2) leaves 1 lent.
    QCOMPARE(screen.figure("剩余数量"), QString("89"));

    // Quick searches.
    MessageRecorder messages;
    // Whitespace alone is refused with a prompt, and the call returns false.
    QVERIFY(!screen.search("  ", SearchField::Title, true));
    QCOMPARE(messages.texts(), QStringList {"请输入查询内容！"});
    // Lower-case "a04" still matches A040 to A045, which is 6 rows on one page, so the next-page
    // button is disabled.
    QVERIFY(screen.search("a04", SearchField::Number, true));
    QCOMPARE(screen.figure("总行数"), QString("6"));
    QCOMPARE(screen.figure("页数"), QString("1/1"));
    QVERIFY(!screen.findChild<QPushButton *>("nextPage")->isEnabled());
}

void TestCatalogueScreens::catalogueListDeletes()
{
    Database &db = *m_lib->db;
    // D1 has no copy on the shelf and an open loan row, so deleting it must be refused.
    const qint64 lent = addBook(db, "D1", "借出的书", "K1", "5.00", 1, 0, state::kLent);
    db.exec(
        R"(insert into "书籍借阅清单" ("读者索引","书籍索引","借阅日期","应还日期","操作员") values ('R1',?,?,?,'管理员'))",
        {lent, kToday, kToday.addDays(30)});
    addBook(db, "D2", "旧书", "K1");
    Tfrmbook screen(*m_ctx);
    screen.show();
    MessageRecorder messages;
    // Row 0 is D1 and row 1 is D2, as the two asserts that follow rely on.
    screen.grid()->setCurrentRow(0);
    QVERIFY(!screen.deleteCurrent());
    QCOMPARE(messages.texts(), QStringList {"此书已经被借出！请先办理归还或丢失罚款后再删除！"});
    messages.shown.clear();
    screen.grid()->setCurrentRow(1);
    QVERIFY(screen.deleteCurrent());
    QCOMPARE(messages.texts(), QStringList {"是否确定继续删除图书：《旧书》？"});
    QCOMPARE(messages.shown[0].kind, ui::MessageKind::WarningQuestion);
    // A deleted book leaves a write-off row with its reason.
    QCOMPARE(db.scalar(R"(select "注销原因" from "书籍注销" where "书籍编号"='D2')").toString(), QString("书库中删除"));
    QCOMPARE(screen.figure("总行数"), QString("1"));

    // Marked books.
    messages.shown.clear();
    QVERIFY(!screen.deleteMarked());
    QCOMPARE(messages.texts(), QStringList {"未选中记录！"});
    addBook(db, "D3", "三", "K1");
    addBook(db, "D4", "四", "K1");
    // showAll reloads the list so that D3 and D4 become rows 1 and 2, the rows that are marked
    // next.
    screen.showAll();
    screen.grid()->setCurrentRow(1);
    screen.toggleMark();
    screen.grid()->setCurrentRow(2);
    screen.toggleMark();
    screen.showMarked();
    QCOMPARE(numbers(screen.grid()), QStringList({"D3", "D4"}));
    messages.shown.clear();
    QVERIFY(screen.deleteMarked());
    QCOMPARE(messages.texts(),
        QStringList({"您已经选中【2】记录！是否确定批量删除所选中的记录？",
            "您已经选中【2】记录！请再次确认是否批量删除所选中的记录？", "删除成功！"}));
    // The first question warns; the last word before what cannot be undone carries the error icon.
    QCOMPARE(messages.shown[0].kind, ui::MessageKind::WarningQuestion);
    QCOMPARE(messages.shown[1].kind, ui::MessageKind::CriticalQuestion);
    QCOMPARE(numbers(screen.grid()), QStringList({"D1"}));
    // D2, D3 and D4 each left a write-off row.
    QCOMPARE(db.scalar(R"(select count(*) from "书籍注销")").toInt(), 3);
}

void TestCatalogueScreens::copyingAnExistingBookSearchesTheCatalogue()
{
    Database &db = *m_lib->db;
    // The source book has an author and a publisher to copy. C200 shares the class, so the search
    // below has to narrow the list to a single row.
    const qint64 source = addBook(db, "C100", "围城", "I247");
    db.exec(R"(update "书籍资料" set "作者信息"='钱锺书', "出版社名"='人民文学出版社' where "ID"=?)", {source});
    addBook(db, "C200", "边城", "I247");
    TfrmAddBook dialog(*m_ctx);
    dialog.startAdd();
    dialog.show();
    dialog.setText("书籍编号", "C300");
    MessageRecorder messages;

    // "复制已有书籍" opens the searchable picker; the operator finds 围城 and takes it.
    bool sawPicker = false;
    // The click below blocks inside the picker's modal loop. A zero timer runs inside that loop
    // and drives the picker that is then active.
    QTimer::singleShot(0, [&] {
        auto *picker = qobject_cast<TfrmSelBookLd *>(QApplication::activeModalWidget());
        if (!picker)
            return;
        sawPicker = true;
        QCOMPARE(picker->windowTitle(), QString("选择书籍"));
        picker->fieldBox()->setCurrentText("书籍名称");
        // Searching titles for "围" matches 围城 only, not 边城.
        picker->valueBox()->setText("围");
        picker->search();
        QCOMPARE(picker->grid()->rowCount(), qint64(1));
        picker->choose();
    });
    QTest::mouseClick(dialog.findChild<QPushButton *>("copyFrom"), Qt::LeftButton);
    QVERIFY(sawPicker);
    QCOMPARE(dialog.text("书籍名称"), QString("围城"));
    QCOMPARE(dialog.text("作者信息"), QString("钱锺书"));
    QCOMPARE(dialog.text("出版社名"), QString("人民文学出版社"));
    // The number is not copied.
    QCOMPARE(dialog.text("书籍编号"), QString("C300"));

    // Closed without a choice: nothing changes.
    dialog.setText("书籍名称", "未定");
    // The picker is closed with reject, so the dialog must keep the title typed before it opened.
    QTimer::singleShot(0, [&] {
        if (auto *picker = qobject_cast<TfrmSelBookLd *>(QApplication::activeModalWidget()))
            picker->reject();
    });
    QTest::mouseClick(dialog.findChild<QPushButton *>("copyFrom"), Qt::LeftButton);
    QCOMPARE(dialog.text("书籍名称"), QString("未定"));
    QCOMPARE(messages.texts(), QStringList());
}

void TestCatalogueScreens::coverEnlargesUnderTheMouse()
{
    Database &db = *m_lib->db;
    const qint64 id = addBook(db, "P1", "有封面", "I247");
    db.exec(R"(update "书籍资料" set "bookimage"=? where "ID"=?)", {coverJpeg(), id});
    addBook(db, "P2", "无封面", "I247");
    Tfrmbook screen(*m_ctx);
    screen.show();
    // Row 0 is P1, the book with a cover, so the cover label shows a picture before the mouse
    // enters.
    screen.grid()->setCurrentRow(0);
    auto *cover = screen.findChild<CoverLabel *>("cover");
    QVERIFY(cover && cover->isVisible());
    QVERIFY(!cover->enlargedView());

    // A synthetic enter event at (5,5) stands in for the mouse moving onto the cover.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), cover->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(cover, &enter);
    QLabel *big = cover->enlargedView();
    QVERIFY(big);
    QVERIFY(big->isVisible());
    // The enlarged pixmap is taller than the cover label itself.
    QVERIFY(big->pixmap().height() > cover->height());
    // Beside the cover, not over it.
    QVERIFY(!QRect(cover->mapToGlobal(QPoint(0, 0)), cover->size()).intersects(big->geometry()));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(cover, &leave);
    QVERIFY(!cover->enlargedView());
    // No cover, nothing to enlarge.
    screen.grid()->setCurrentRow(1);
    QApplication::sendEvent(cover, &enter);
    QVERIFY(!cover->enlargedView());
}

void TestCatalogueScreens::entryDialogAddsABook()
{
    Database &db = *m_lib->db;
    // A publisher with ISBN prefix 7-5322. The ISBN entered later has the digits 75322 right after
    // 978.
    savePublisher(db, m_ctx->op(), {0, "7-5322", "上海人民美术出版社", "上海"});
    // Number 00000001 is taken, so the proposed free number is 00000002.
    addBook(db, "00000001", "别的书", "I");
    TfrmAddBook dialog(*m_ctx);
    dialog.startAdd();
    dialog.show();
    QVERIFY(dialog.isAddMode());
    QCOMPARE(dialog.windowTitle(), QString("添加新书籍资料"));
    QVERIFY(dialog.findChild<QWidget *>("copyPanel")->isVisible());
    // The total is read-only while adding, because it comes from the copy plan.
    QVERIFY(qobject_cast<QLineEdit *>(dialog.input("藏书总量"))->isReadOnly());

    // Enter in an empty number proposes the next free number.
    dialog.numberEntered();
    QCOMPARE(dialog.text("书籍编号"), QString("00000002"));
    dialog.setText("标准ISBN", "9787532212345");
    MessageRecorder messages;
    dialog.isbnEntered();
    QCOMPARE(dialog.text("出版社名"), QString("上海人民美术出版社"));
    QCOMPARE(dialog.text("出版地点"), QString("上海"));
    dialog.setText("书籍名称", "芥子园画谱");
    dialog.setText("中图分类", "J");
    // No book yet has class J, so its first accession number is 1 and the call number is
    // class/accession, J/1.
    dialog.classEntered();
    QCOMPARE(dialog.text("分类名称"), QString("艺术"));
    QCOMPARE(dialog.text("种次号"), QString("1"));
    QCOMPARE(dialog.text("索书号"), QString("J/1"));
    dialog.setText("种次号", "12");
    dialog.accessionEntered();
    QCOMPARE(dialog.text("索书号"), QString("J/12"));
    dialog.setText("书籍价格", "88.5");

    // Answers "no" to continuing with another book, so the dialog finishes as saved.
    messages.answer = false; // no further book
    QVERIFY(dialog.save());
    QVERIFY(dialog.saved());
    QCOMPARE(messages.texts().last(), QString("保存成功！是否继续添加新书籍？"));
    QSqlQuery q = db.exec(
        R"(select "书籍名称","出版社名","索书号","拼音","在馆状态" from "书籍资料" where "书籍编号"='00000002')");
    QVERIFY(q.next());
    QCOMPARE(q.value("书籍名称").toString(), QString("芥子园画谱"));
    QCOMPARE(q.value("出版社名").toString(), QString("上海人民美术出版社"));
    QCOMPARE(q.value("索书号").toString(), QString("J/12"));
    // The pinyin column holds the initials of the title 芥子园画谱.
    QCOMPARE(q.value("拼音").toString(), QString("JZYHP"));
    QCOMPARE(q.value("在馆状态").toString(), state::kOnShelf);
    q.finish(); // an open statement would keep this connection on an old snapshot

    // Two volumes in one entry; the dialog stays for the next book.
    dialog.startAdd();
    dialog.setText("书籍编号", "V0001");
    dialog.setText("书籍名称", "史记");
    CopyPlan plan;
    // A two-volume plan saves two rows with consecutive numbers, V0001 and V0002, and checks the
    // keep-accession box.
    plan.kind = CopyPlan::Kind::TwoVolumes;
    dialog.setCopyPlan(plan);
    QVERIFY(dialog.findChild<QWidget *>("accessionKeep")->property("checked").toBool());
    messages.answer = true;
    messages.shown.clear();
    QVERIFY(dialog.save());
    QCOMPARE(messages.texts().last(),
        QString("保存成功！共保存【2】本，书籍编号从【V0001】到【V0002】！是否继续添加新书籍？"));
    // Answering "yes" to the question clears the form for the next book.
    QVERIFY(dialog.text("书籍名称").isEmpty());
    QCOMPARE(db.scalar(R"(select count(*) from "书籍资料" where "书籍名称"='史记')").toInt(), 2);

    // Refusals keep the dialog open.
    messages.shown.clear();
    // V0001 was just saved, so the same number is refused and the dialog stays open.
    dialog.setText("书籍编号", "V0001");
    dialog.setText("书籍名称", "重复");
    QVERIFY(!dialog.save());
    QCOMPARE(messages.texts(), QStringList {"书籍编号已经存在！请重新输入！"});
}

void TestCatalogueScreens::entryDialogEditKeepsAccession()
{
    Database &db = *m_lib->db;
    addBook(db, "K1", "甲", "I");
    const qint64 id = addBook(db, "K2", "乙", "I");
    // The book is given accession 5 by hand, which tells a kept number apart from a fresh one.
    db.exec(R"(update "书籍资料" set "种次号"='5', "索书号"='I/5' where "ID"=?)", {id});
    TfrmAddBook dialog(*m_ctx);
    QVERIFY(dialog.startEdit(id));
    QVERIFY(!dialog.isAddMode());
    QCOMPARE(dialog.windowTitle(), QString("修改书籍资料"));
    QVERIFY(!dialog.findChild<QWidget *>("copyPanel")->isVisibleTo(&dialog));
    // Tabbing through the class code does not renumber the book.
    dialog.classEntered();
    QCOMPARE(dialog.text("种次号"), QString("5"));
    QCOMPARE(dialog.text("索书号"), QString("I/5"));
    // A new class gives the next number of that class.
    dialog.setText("中图分类", "K");
    dialog.classEntered();
    // No book has class K, so the new class starts at 1.
    QCOMPARE(dialog.text("种次号"), QString("1"));
    QCOMPARE(dialog.text("索书号"), QString("K/1"));
    MessageRecorder messages;
    QVERIFY(dialog.save());
    QCOMPARE(messages.texts(), QStringList {"修改成功！"});
    QCOMPARE(db.scalar(R"(select "索书号" from "书籍资料" where "ID"=?)", {id}).toString(), QString("K/1"));
}

void TestCatalogueScreens::entryDialogRecallsByIsbn()
{
    Database &db = *m_lib->db;
    // The source copy is lent with 0 on the shelf. The recalled entry still has to start on the
    // shelf.
    const qint64 id = addBook(db, "C1", "围城", "I246", "20.00", 1, 0, state::kLent);
    db.exec(
        R"(update "书籍资料" set "标准ISBN"='9787020090', "作者信息"='钱钟书', "索书号"='I246/3' where "ID"=?)", {id});
    TfrmAddBook dialog(*m_ctx);
    dialog.startAdd();
    dialog.setText("书籍编号", "C2");
    dialog.setText("标准ISBN", "9787020090");
    MessageRecorder messages;
    // The recorder answers "yes" to the recall question here, so the fields are copied but the
    // number C2 is kept.
    dialog.isbnEntered();
    QCOMPARE(messages.texts(), QStringList {"检测到系统中已经存在相同的ISBN,是否调出相应信息？"});
    QCOMPARE(dialog.text("书籍名称"), QString("围城"));
    QCOMPARE(dialog.text("作者信息"), QString("钱钟书"));
    QCOMPARE(dialog.text("索书号"), QString("I246/3"));
    QCOMPARE(dialog.text("书籍编号"), QString("C2"));
    QCOMPARE(dialog.record().text("在馆状态"), state::kOnShelf);
    // Status and copies on the shelf come from a new record, not from the lent source.
    QCOMPARE(dialog.text("馆内剩余"), QString("1"));
    // Declining leaves the entry as it is.
    TfrmAddBook other(*m_ctx);
    other.startAdd();
    other.setText("书籍名称", "围城");
    // Answering "no" to recall by title leaves the author field empty.
    messages.answer = false;
    other.titleEntered();
    QVERIFY(other.text("作者信息").isEmpty());
}

void TestCatalogueScreens::classScreens()
{
    const QString treeFile = m_lib->path("excel/tree.txt");
    // The file is removed first, so the check below reads only what this screen wrote.
    QFile::remove(treeFile);
    {
        TfrmbookType screen(*m_ctx);
        screen.show();
        QTreeWidgetItem *i = findNode(screen.tree(), "I-文学");
        QVERIFY(i);
        screen.tree()->setCurrentItem(i);
        // A child of the current node becomes current, so I24 goes under I2, and addSibling then
        // puts I25 beside it.
        QVERIFY(screen.addChild("I2", "中国-文学"));
        QCOMPARE(screen.tree()->currentItem()->text(0), QString("I2-中国-文学"));
        QVERIFY(screen.addChild("I24", "小说"));
        QVERIFY(screen.addSibling("I25", "报告文学"));
        QCOMPARE(screen.tree()->currentItem()->parent()->text(0), QString("I2-中国-文学"));
        QVERIFY(screen.changeCurrent("I25", "报告文学作品"));
        MessageRecorder messages;
        QVERIFY(!screen.addChild(" ", "空"));
        QCOMPARE(messages.texts(), QStringList {"分类号和分类名必须填写！"});
        // The tree file is read only after the screen has closed.
        screen.close();
    }
    QFile f(treeFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // One tab for each level below the top and CRLF line ends. The renamed I25 shows its new name.
    QVERIFY(text.contains("\tI2-中国-文学\r\n\t\tI24-小说\r\n\t\tI25-报告文学作品\r\n"));

    // The picker gives code and name whole, "-" and all.
    Tfrmbooktypesl picker(*m_ctx);
    picker.show();
    QTreeWidgetItem *node = findNode(picker.tree(), "I2-中国-文学");
    QVERIFY(node);
    picker.tree()->setCurrentItem(node);
    // The node text is split at the first "-" only, which keeps the hyphen inside the name.
    picker.choose();
    QVERIFY(picker.selected());
    QCOMPARE(picker.selectedClass().code, QString("I2"));
    QCOMPARE(picker.selectedClass().name, QString("中国-文学"));

    // Deleting takes the subtree.
    TfrmbookType again(*m_ctx);
    again.show();
    again.tree()->setCurrentItem(findNode(again.tree(), "I2-中国-文学"));
    // Deleting a node also removes its subtree from the tree and every row whose code starts with
    // I2.
    QVERIFY(again.deleteCurrent());
    QVERIFY(!findNode(again.tree(), "I24-小说"));
    QCOMPARE(m_lib->db->scalar(R"(select count(*) from "图书类型" where "分类号" like 'I2%')").toInt(), 0);
}

void TestCatalogueScreens::classTableFromASheet()
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("classes.csv");
    auto write = [&](const QString &text) {
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    };
    write("分类号,分类名称\nI2,中国文学\nI24,\nI2,重复\n");
    TfrmbookType screen(*m_ctx);
    screen.show();
    MessageRecorder messages;
    // A sheet with problems writes nothing and names its rows.
    QVERIFY(!screen.importFile(csv));
    QCOMPARE(messages.texts().last(),
        QString("分类表没有导入：\n第3行：分类号和分类名必须填写！\n第4行：分类号“I2”与第2行重复！"));
    // A sheet with any error stores none of its rows.
    QCOMPARE(m_lib->db->scalar(R"(select count(*) from "图书类型" where "分类号" like 'I2%')").toInt(), 0);
    // I24 comes before its parent I2, yet the tree below still nests it under I2.
    write("分类号,分类名称\nI24,小说\nI2,中国文学\n");
    QVERIFY(screen.importFile(csv));
    QCOMPARE(messages.texts().last(), QString("分类表导入成功！共2个分类，新增2个，修改名称0个。"));
    // The tree shows them where their codes put them.
    QTreeWidgetItem *i2 = findNode(screen.tree(), "I2-中国文学");
    QVERIFY(i2);
    QCOMPARE(i2->parent()->text(0), QString("I-文学"));
    QCOMPARE(findNode(screen.tree(), "I24-小说")->parent(), i2);
    screen.close();
    // init removes only classes above the shipped ID and never touches ztfl, so this test removes
    // its own rows from both tables.
    m_lib->db->exec(R"(delete from "图书类型" where "分类号" like 'I2%')");
    m_lib->db->exec(R"(delete from "ztfl" where "ztcode" like 'I2%')");
}

void TestCatalogueScreens::statistics()
{
    Database &db = *m_lib->db;
    addBook(db, "S1", "甲", "A", "25.00", 3, 2, state::kLent);
    addBook(db, "S2", "乙", "A", "1000.50", 2, 2, state::kOnShelf);
    addBook(db, "S3", "丙", "B", "1.00", 1, 1, state::kOnShelf);
    // One-to-many mode: figures count copies, not rows.
    m_ctx->settings().oneToOne = 0;
    TfrmbookTj screen(*m_ctx);
    screen.setCondition({classFilter("A")}, "[书籍名称]");
    screen.show();
    // Figures stay at zero until run is called.
    QCOMPARE(screen.figure("馆藏总量"), QString("0"));
    screen.run();
    // Class A covers S1 and S2: 3 + 2 = 5 held, 2 + 2 = 4 on the shelf, 1 lent, and 2 titles.
    QCOMPARE(screen.figure("馆藏总量"), QString("5"));
    QCOMPARE(screen.figure("借出数量"), QString("1"));
    QCOMPARE(screen.figure("剩余数量"), QString("4"));
    QCOMPARE(screen.figure("书籍种类"), QString("2"));
    // 25.00 × 3 + 1000.50 × 2 = 2076.00, shown with a thousands separator.
    QCOMPARE(screen.figure("图书总价"), QString("￥ 2,076.00"));
}

void TestCatalogueScreens::publisherScreen()
{
    Database &db = *m_lib->db;
    savePublisher(db, m_ctx->op(), {0, "7-5322", "上海人民美术出版社", "上海"});
    savePublisher(db, m_ctx->op(), {0, "7-04", "高等教育出版社", "北京"});
    Tfrmchubanshe screen(*m_ctx);
    screen.show();
    QVERIFY(!screen.findChild<QPushButton *>("select")->isVisible());
    QCOMPARE(screen.grid()->rowCount(), qint64(2));
    auto *isbn = screen.findChild<QLineEdit *>("isbnSearch");
    // The prefix "7-5" matches 7-5322 only.
    isbn->setText("7-5");
    QCOMPARE(screen.grid()->rowCount(), qint64(1));
    isbn->clear();
    QCOMPARE(screen.grid()->rowCount(), qint64(2));
    // Maintenance: a double click chooses nothing.
    emit screen.grid()->rowActivated(0);
    QVERIFY(!screen.selected());
    screen.close();

    // In pick mode the screen is reopened and a row activation records the choice.
    screen.setPickMode(true);
    screen.show();
    screen.grid()->setCurrentRow(1);
    emit screen.grid()->rowActivated(1);
    QVERIFY(screen.selected());
    // The assert shows that row 1 holds the 7-5322 publisher.
    QCOMPARE(screen.selectedPublisher().isbn, QString("7-5322"));
}

void TestCatalogueScreens::bookPicker()
{
    Database &db = *m_lib->db;
    for (const char *n : {"P1", "P2", "P3"})
        addBook(db, n, "同名", "A");
    TfrmSelBook picker(*m_ctx);
    // All three books share one title, so the picker must tell them apart by row.
    picker.setBooks(booksWith("书籍名称", "同名"));
    picker.show();
    QCOMPARE(picker.rowCount(), qint64(3));
    picker.grid()->setCurrentRow(2);
    QVERIFY(picker.choose());
    QVERIFY(picker.selected());
    QCOMPARE(picker.selectedRecord().value("书籍编号").toString(), QString("P3"));
    QVERIFY(picker.selectedId() > 0);
    // Showing the picker again clears the earlier choice.
    picker.show();
    QVERIFY(!picker.selected());
    picker.closePicker();
    QVERIFY(!picker.selected());
    // Closing without a choice leaves the selected ID at 0.
    QCOMPARE(picker.selectedId(), qint64(0));
}

void TestCatalogueScreens::lightList()
{
    // pass = 0: a row count, no totals panel.
    apptest::AppLibrary light("[pw]\npass=0\n");
    if (!light.ok())
        return;
    AppContext &lightCtx = light.start();
    lightCtx.setOperator(Operator {"管理员", allRights()});
    addBook(*light.db, "L1", "轻", "A");
    Tfrmbook lightScreen(lightCtx);
    lightScreen.show();
    QVERIFY(lightScreen.isLightMode());
    QCOMPARE(lightScreen.figure("总行数"), QString("1"));
    QCOMPARE(lightScreen.figure("页数"), QString("1/1"));
    // Light mode leaves the holdings figure empty.
    QVERIFY(lightScreen.figure("馆藏总量").isEmpty());
}

// Builds the test executable's main for this class.
TUSHU_SCREEN_TEST_MAIN(TestCatalogueScreens)
#include "tst_catalogue_screens.moc"
