/*
 * Drives the periodical screens against a started test library: the list screen with its class
 * tree, paging, totals, searches, detail pane and deletes; the entry dialog for adding, editing,
 * copying and covers; the contents entry and list screens; the picker; the main-window commands;
 * and the extended catalogue search. initTestCase starts one shared library and context. Before
 * each test, init empties the periodical, loan, write-off, contents and reader tables and resets
 * the number settings, page size and login settings, so each test builds only the rows it needs.
 * The clock is fixed to one day, and a MessageRecorder catches and answers the messages instead of
 * showing them.
 */
#include "app_library.h"

#include "book_classes.h"
#include "class_tree_view.h"
#include "clock.h"
#include "commands.h"
#include "contents_entry_dialog.h"
#include "contents_list.h"
#include "extended_catalogue_dialog.h"
#include "list_grid.h"
#include "numbering.h"
#include "periodical_entry_dialog.h"
#include "periodical_list.h"
#include "periodical_picker.h"
#include "search_bar.h"
#include "states.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

using namespace tushu;
using namespace tushu::periodicals;
using namespace tushu::query;
using namespace tushu::catalogue;
using apptest::MessageRecorder;

namespace {

// The day init fixes the clock to: the entry dialog shows it as 入库时间, and loans are dated from it.
const QDate kToday(2026, 3, 9);

// Inserts a row straight into 期刊资料 without the save rules, so no pinyin is set and the number
// counter does not move. Every row gets issue 2026-03. It returns the new ID so tests can lend,
// picture or look up the row; by default the row is one copy on the shelf priced 10.00 in class
// I2.
qint64 addPeriodical(Database &db, const QString &number, const QString &title,
    const QString &price = QStringLiteral("10.00"), int total = 1, int onShelf = 1,
    const QString &status = state::kOnShelf, const QString &code = QStringLiteral("I2"))
{
    return db.insertReturningId(
        QStringLiteral(
            R"(insert into "期刊资料" ("期刊编号","期刊名称","期刊价格","馆藏总量","馆内剩余","在馆状态","中图分类","期刊刊次")
        values (?,?,?,?,?,?,?,'2026-03') returning "ID")"),
        {number, title, price, total, onShelf, status, code});
}

// Fills a 40×60 image with one colour and encodes it as JPEG into memory through a QBuffer. A
// cover file written from these bytes is a real image the detail pane can decode.
QByteArray coverJpeg()
{
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Collects one field of every row the grid's model holds, in row order, so a comparison checks
// both which rows a page or filter shows and their order.
QStringList column(ListGrid *grid, const QString &field)
{
    QStringList out;
    for (qint64 r = 0; r < grid->rowCount(); ++r)
        out << grid->model()->row(r).value(field).toString();
    return out;
}

// Matches item text exactly at any depth and returns the first hit, or nullptr when there is none,
// so callers can QVERIFY the result.
QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

// Shares one started library across all the tests; if it could not be set up, init skips every
// test instead of letting them fail.
class TestPeriodicalScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<apptest::AppLibrary> m_lib;
    // Points into m_lib's started context; it stays null when initTestCase returned early.
    AppContext *m_ctx = nullptr;

private slots:
    void initTestCase();
    void init();
    // Undoes the fixed clock from init; QtTest runs cleanup even after a failed check, so the
    // fixed time cannot leak into the next test.
    void cleanup() { Clock::reset(); }

    void listPagesTreeAndTotals();
    void listDetailsAndDeletes();
    void entryDialog();
    void entryDialogCopiesAndCovers();
    void entryDialogKeys();
    void contentsScreens();
    void periodicalPicker();
    void mainWindowEntries();
    // Last: it starts a library of its own with the extended catalogue configured.
    void extendedCatalogue();
};

// Returning early leaves m_ctx null, and each test is then skipped in init. The operator gets
// every right, so saves and deletes guarded by 系统管理 pass.
void TestPeriodicalScreens::initTestCase()
{
    m_lib = std::make_unique<apptest::AppLibrary>();
    if (!m_lib->ok())
        return;
    m_ctx = &m_lib->start();
    m_ctx->setOperator(Operator {"管理员", allRights()});
}

void TestPeriodicalScreens::init()
{
    Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
    if (!m_ctx)
        QSKIP("no database");
    Database &db = *m_lib->db;
    // Loans, returns and write-offs are emptied along with the periodicals and readers, so counts
    // such as the three write-offs in listDetailsAndDeletes start from zero.
    for (const char *table : {"期刊借阅清单", "期刊归还清单", "期刊注销", "期刊资料", "期刊目录", "读者资料"})
        db.exec(QStringLiteral("delete from \"%1\"").arg(QString::fromUtf8(table)));
    // Width 6, prefix QK, no suffix and counter 7: the next automatic number is QK0007.
    writeNumberSettings(db, NumberKind::Periodical, {6, "QK", "", 7});
    // Ten rows per page, so 25 rows make three pages.
    db.exec(R"(update "参数设置" set "分页记录"=10)");
    // Restores the default login settings, because listPagesTreeAndTotals changes oneToOne and the
    // entry dialog test expects the default mode.
    m_ctx->settings() = LoginSettings();
}

void TestPeriodicalScreens::listPagesTreeAndTotals()
{
    Database &db = *m_lib->db;
    {
        Transaction tx(db);
        // 25 rows are added in one transaction: the first 20 in class TP312 and the last 5 in ATP.
        // A TP filter must therefore match by the start of the code and leave ATP out.
        for (int i = 1; i <= 25; ++i)
            addPeriodical(db, QStringLiteral("QK%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("期刊%1").arg(i),
                "2.00", 1, 1, state::kOnShelf, i <= 20 ? "TP312" : "ATP");
        tx.commit();
    }
    TfrmqiKan screen(*m_ctx);
    screen.show();
    QCOMPARE(screen.windowTitle(), QString("期刊资料管理"));
    QCOMPARE(screen.figure("总行数"), QString("25"));
    // ceil(25 / 10) = 3 pages, and the first page holds 10 rows.
    QCOMPARE(screen.figure("页数"), QString("1/3"));
    QCOMPARE(screen.grid()->rowCount(), qint64(10));
    QVERIFY(screen.findChild<QPushButton *>("下一页")->isEnabled());
    screen.nextPage();
    screen.nextPage();
    QCOMPARE(screen.figure("页数"), QString("3/3"));
    QCOMPARE(column(screen.grid(), "期刊编号"), (QStringList {"QK021", "QK022", "QK023", "QK024", "QK025"}));
    // Next on the last page stays on page 3.
    screen.nextPage();
    QCOMPARE(screen.figure("页数"), QString("3/3"));
    screen.previousPage();
    QCOMPARE(screen.figure("页数"), QString("2/3"));
    screen.lastPage();
    QCOMPARE(screen.grid()->rowCount(), qint64(5));
    // The footer totals the page.
    const int numberColumn = screen.grid()->model()->columnOf("期刊编号");
    // The footer puts its label under the number column and the page's row count, 5, under the
    // title column.
    QCOMPARE(screen.grid()->footerText(numberColumn), QString("本页合计"));
    QCOMPARE(screen.grid()->footerText(screen.grid()->model()->columnOf("期刊名称")), QString("5"));

    // The tree: a root for the whole catalogue over the classes; a class filters by its code.
    QTreeWidgetItem *all = screen.tree()->topLevelItem(0);
    QCOMPARE(all->text(0), QString("全部期刊"));
    QTreeWidgetItem *t = findNode(screen.tree(), "T-工业技术");
    QVERIFY(t);
    // The TP class is hung under T by hand with setClassItem. Emitting itemClicked reloads the
    // list filtered to codes beginning with TP: 20 rows on two pages. Clicking the root brings
    // back all 25.
    auto *tp = new QTreeWidgetItem(t);
    setClassItem(tp, ClassNode {0, "TP", "自动化-计算机", 0, {}});
    emit screen.tree()->itemClicked(tp, 0);
    QCOMPARE(screen.figure("总行数"), QString("20"));
    QCOMPARE(screen.figure("页数"), QString("1/2"));
    emit screen.tree()->itemClicked(all, 0);
    QCOMPARE(screen.figure("总行数"), QString("25"));
    // The tree file holds the classes only.
    QFile tree(m_lib->path("excel/tree.txt"));
    QVERIFY(tree.open(QIODevice::ReadOnly));
    QVERIFY(!QString::fromUtf8(tree.readAll()).contains("全部"));

    // Totals in both modes over the issue's figures.
    db.exec(R"(delete from "期刊资料")");
    // A1 holds 3 copies with 1 on the shelf and is lent; A2 holds 2 copies, both on the shelf.
    addPeriodical(db, "A1", "读者", "10", 3, 1, state::kLent);
    addPeriodical(db, "A2", "知音", "5.5", 2, 2);
    // One-to-many mode counts copies: 3 + 2 = 5 held, 1 + 2 = 3 remaining, 2 lent, and the value
    // is 3 × 10 + 2 × 5.5 = 41.00. With only two rows there is one page, and Next is disabled.
    m_ctx->settings().oneToOne = 0;
    screen.showAll();
    QCOMPARE(screen.figure("总行数"), QString("2"));
    QCOMPARE(screen.figure("馆藏总量"), QString("5"));
    QCOMPARE(screen.figure("借出数量"), QString("2"));
    QCOMPARE(screen.figure("剩余数量"), QString("3"));
    QCOMPARE(screen.figure("期刊总价"), QString("￥ 41.00"));
    QCOMPARE(screen.figure("页数"), QString("1/1"));
    QVERIFY(!screen.findChild<QPushButton *>("下一页")->isEnabled());
    // One-to-one mode counts rows by state: A1 is the one lent row and A2 the one on the shelf.
    m_ctx->settings().oneToOne = 1;
    screen.showAll();
    QCOMPARE(screen.figure("借出数量"), QString("1"));
    QCOMPARE(screen.figure("剩余数量"), QString("1"));

    // Quick searches.
    MessageRecorder messages;
    // Blank text is refused with a message, and search returns false.
    QVERIFY(!screen.search("  ", PeriodicalSearch::Number, true));
    QCOMPARE(messages.texts(), QStringList {"请输入查询内容！"});
    QVERIFY(screen.search("知", PeriodicalSearch::Title, true));
    QCOMPARE(column(screen.grid(), "期刊编号"), QStringList {"A2"});
    // With fuzzy off, a1 still finds A1, so the exact number search ignores case.
    QVERIFY(screen.search("a1", PeriodicalSearch::Number, false));
    QCOMPARE(column(screen.grid(), "期刊编号"), QStringList {"A1"});
    // A search that finds nothing shows zero rows and disables the page buttons.
    QVERIFY(screen.search("zzz", PeriodicalSearch::Pinyin, true));
    QCOMPARE(screen.figure("总行数"), QString("0"));
    QVERIFY(!screen.findChild<QPushButton *>("第一页")->isEnabled());
}

void TestPeriodicalScreens::listDetailsAndDeletes()
{
    Database &db = *m_lib->db;
    // D1 is lent with none on the shelf. It has an open loan to reader R1 and an earlier returned
    // loan, so both grids of the detail pane have a row.
    const qint64 lent = addPeriodical(db, "D1", "借出的期刊", "5.00", 1, 0, state::kLent);
    db.exec(R"(insert into "读者资料" ("读者编号","读者姓名","读者类型") values ('R1','张三','学生'))");
    db.exec(
        R"(insert into "期刊借阅清单" ("读者索引","期刊索引","借阅日期","应还日期","操作员") values ('R1',?,?,?,'管理员'))",
        {lent, kToday, kToday.addDays(30)});
    db.exec(R"(insert into "期刊归还清单" ("读者索引","期刊索引","借阅日期","归还日期","超期天数","罚款金额","操作员")
        values ('R1',?,?,?,'0',0,'管理员'))",
        {lent, kToday.addDays(-40), kToday.addDays(-20)});
    addPeriodical(db, "D2", "旧刊");
    // The cover is written into bookpic under the library path, and D1's 图片 names it; D2 has no
    // picture.
    QDir().mkpath(m_lib->path("bookpic"));
    QFile cover(m_lib->path("bookpic/D1.jpg"));
    QVERIFY(cover.open(QIODevice::WriteOnly));
    cover.write(coverJpeg());
    cover.close();
    db.exec(R"(update "期刊资料" set "图片"='D1.jpg' where "ID"=?)", {lent});

    TfrmqiKan screen(*m_ctx);
    screen.show();
    // Row 0 is D1. Selecting a row fills the cover and the loans and history grids from that row.
    screen.grid()->setCurrentRow(0);
    // The detail pane: the cover, the open loan and the returned one.
    QVERIFY(screen.findChild<QLabel *>("cover")->isVisibleTo(&screen));
    auto *loans = screen.findChild<ListGrid *>("loans");
    auto *history = screen.findChild<ListGrid *>("history");
    QCOMPARE(column(loans, "读者姓名"), QStringList {"张三"});
    QCOMPARE(column(history, "读者编号"), QStringList {"R1"});
    // Selecting D2 hides the cover label and empties the loans grid.
    screen.grid()->setCurrentRow(1);
    QVERIFY(!screen.findChild<QLabel *>("cover")->isVisibleTo(&screen));
    QCOMPARE(loans->rowCount(), qint64(0));

    MessageRecorder messages;
    screen.grid()->setCurrentRow(0);
    // Deleting a lent periodical shows the refusal and returns false without writing anything off.
    QVERIFY(!screen.deleteCurrent());
    QCOMPARE(messages.texts(), QStringList {"此期刊已经被借出！请先办理归还或丢失罚款后再删除！"});
    messages.shown.clear();
    screen.grid()->setCurrentRow(1);
    // The recorder answers yes to the confirmation, so D2 is removed and written off with the
    // reason 书库中删除, leaving one row.
    QVERIFY(screen.deleteCurrent());
    QCOMPARE(messages.texts(), QStringList {"是否确定删除期刊：《旧刊》？"});
    QCOMPARE(db.scalar(R"(select "注销原因" from "期刊注销" where "期刊编号"='D2')").toString(), QString("书库中删除"));
    QCOMPARE(screen.figure("总行数"), QString("1"));

    // Marks.
    messages.shown.clear();
    // With nothing marked, the batch delete refuses before asking anything.
    QVERIFY(!screen.deleteMarked());
    QCOMPARE(messages.texts(), QStringList {"未选中记录！"});
    addPeriodical(db, "D3", "三");
    addPeriodical(db, "D4", "四");
    screen.showAll();
    // After showAll the rows are D1, D3 and D4, so rows 1 and 2 mark D3 and D4.
    for (int row : {1, 2}) {
        screen.grid()->setCurrentRow(row);
        screen.toggleMark();
    }
    screen.showMarked();
    QCOMPARE(column(screen.grid(), "期刊编号"), (QStringList {"D3", "D4"}));
    QCOMPARE(screen.figure("页数"), QString("1/1"));
    messages.shown.clear();
    // The batch delete asks twice and then reports success. D3 and D4 join D2 in 期刊注销 for three
    // write-offs, and only D1 remains.
    QVERIFY(screen.deleteMarked());
    QCOMPARE(messages.texts(),
        (QStringList {
            "是否确定批量删除所选中的记录？", "请再次确认是否批量删除所选中的记录？删除后将不能恢复！", "删除成功！"}));
    QCOMPARE(column(screen.grid(), "期刊编号"), QStringList {"D1"});
    QCOMPARE(db.scalar(R"(select count(*) from "期刊注销")").toInt(), 3);
}

void TestPeriodicalScreens::entryDialogKeys()
{
    TfrmAddqikan dialog(*m_ctx);
    dialog.startAdd();
    dialog.show();
    // Enter moves on as in the book entry; the arrows still do.
    dialog.input("期刊编号")->setFocus();
    // Enter moves focus from 期刊编号 to the next input, 标准ISSN.
    QTest::keyClick(dialog.input("期刊编号"), Qt::Key_Return);
    QCOMPARE(dialog.focusWidget(), dialog.input("标准ISSN"));
    QTest::keyClick(dialog.input("标准ISSN"), Qt::Key_Down);
    QCOMPARE(dialog.focusWidget(), dialog.input("期刊名称"));
    QTest::keyClick(dialog.input("期刊名称"), Qt::Key_Up);
    QCOMPARE(dialog.focusWidget(), dialog.input("标准ISSN"));
    // Enter in 中图分类 fills 分类名称 from the class table and moves there.
    const std::optional<catalogue::ClassEntry> known = catalogue::lookupClassCode(*m_lib->db, "I");
    QVERIFY(known);
    dialog.input("中图分类")->setFocus();
    QTest::keyClicks(dialog.input("中图分类"), "I");
    QTest::keyClick(dialog.input("中图分类"), Qt::Key_Return);
    QCOMPARE(dialog.text("分类名称"), known->name);
    QCOMPARE(dialog.focusWidget(), dialog.input("分类名称"));
    // Esc after typing asks first; No keeps the dialog and what was typed.
    MessageRecorder messages;
    // answer false makes the recorder reply No to the abandon question, so the dialog stays open
    // and keeps the typed code.
    messages.answer = false;
    QTest::keyClick(dialog.input("分类名称"), Qt::Key_Escape);
    QCOMPARE(messages.texts(), QStringList {"已输入的资料还没有保存，是否放弃？"});
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.text("中图分类"), QString("I"));
    messages.answer = true;
    QTest::keyClick(dialog.input("分类名称"), Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
}

void TestPeriodicalScreens::entryDialog()
{
    Database &db = *m_lib->db;
    TfrmAddqikan dialog(*m_ctx);
    dialog.startAdd();
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("添加新期刊资料"));
    QVERIFY(dialog.isAddMode());
    // One-to-one mode: the counts are not typed.
    QVERIFY(qobject_cast<QLineEdit *>(dialog.input("馆藏总量"))->isReadOnly());
    // With the counts not typed, a new record holds one copy.
    QCOMPARE(dialog.text("馆藏总量"), QString("1"));
    QCOMPARE(dialog.text("入库时间"), QString("2026-03-09"));
    // The ISSN look-up is there and usable.
    for (const char *name : {"issnLookup", "issnSearch"}) {
        auto *w = dialog.findChild<QWidget *>(name);
        QVERIFY2(w && w->isEnabled(), name);
    }
    QVERIFY(dialog.findChild<QWidget *>("camera")->isEnabled());
    QVERIFY(!dialog.extendedButton()->isVisibleTo(&dialog)); // cqb is 0
    QVERIFY(!dialog.copyLastBox()->isChecked());
    QCOMPARE(qobject_cast<QComboBox *>(dialog.input("期刊刊期"))->count(), 7);
    QCOMPARE(qobject_cast<QComboBox *>(dialog.input("期刊开本"))->itemText(0), QString("64开"));

    // autoNumber builds QK0007 from width 6, prefix QK and counter 7, and only proposes it: the
    // counter stays at 7.
    dialog.autoNumber();
    QCOMPARE(dialog.text("期刊编号"), QString("QK0007"));
    QCOMPARE(readNumberSettings(db, NumberKind::Periodical).counter, qint64(7));
    MessageRecorder messages;
    // A save with no title is refused, and focus moves to the title input.
    QVERIFY(!dialog.save());
    QCOMPARE(messages.texts(), QStringList {"请输入期刊名称！"});
    QCOMPARE(dialog.focusWidget(), dialog.input("期刊名称"));
    dialog.setText("期刊名称", "读者");
    // Setting the title recomputes the record's pinyin initials at once: 读者 gives DZ.
    QCOMPARE(dialog.record().text("拼音"), QString("DZ"));
    // 8.005 has three decimal places and is refused; 8.00 passes.
    dialog.setText("期刊价格", "8.005");
    messages.shown.clear();
    QVERIFY(!dialog.save());
    QCOMPARE(messages.texts(), QStringList {"期刊价格输入错误！"});
    dialog.setText("期刊价格", "8.00");

    // 复制上本信息: the next issue starts with this one's data and the next number.
    dialog.copyLastBox()->setChecked(true);
    messages.shown.clear();
    // Saving QK0007 moves the counter to 8. Because 复制上本信息 is ticked, the dialog stays open with
    // the next number, QK0008, and the same title and price.
    QVERIFY(dialog.save());
    QCOMPARE(messages.texts(), QStringList {"保存成功！"});
    QCOMPARE(readNumberSettings(db, NumberKind::Periodical).counter, qint64(8));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.text("期刊编号"), QString("QK0008"));
    QCOMPARE(dialog.text("期刊名称"), QString("读者"));
    QCOMPARE(dialog.text("期刊价格"), QString("8.00"));
    // Without it, the dialog closes after the save.
    dialog.copyLastBox()->setChecked(false);
    dialog.setText("期刊刊次", "2026-06");
    // This save stores QK0008 and moves the counter to 9. The last check still finds 9, because
    // the edit save below moves nothing.
    QVERIFY(dialog.save());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(db.scalar(R"(select count(*) from "期刊资料" where "期刊名称"='读者')").toInt(), 2);

    // Edit mode.
    const qint64 id = db.scalar(R"(select "ID" from "期刊资料" where "期刊编号"='QK0008')").toLongLong();
    TfrmAddqikan edit(*m_ctx);
    QVERIFY(edit.startEdit(id));
    QCOMPARE(edit.windowTitle(), QString("修改期刊资料"));
    QCOMPARE(edit.text("期刊刊次"), QString("2026-06"));
    // QK0007 belongs to the other record, so the edit is refused.
    edit.setText("期刊编号", "QK0007");
    messages.shown.clear();
    QVERIFY(!edit.save());
    QCOMPARE(messages.texts(), QStringList {"期刊编号已经存在！请重新输入！"});
    edit.setText("期刊编号", "QK0008");
    edit.setText("主编信息", "编辑部");
    messages.shown.clear();
    QVERIFY(edit.save());
    QCOMPARE(messages.texts(), QStringList {"修改成功！"});
    QCOMPARE(db.scalar(R"(select "主编信息" from "期刊资料" where "ID"=?)", {id}).toString(), QString("编辑部"));
    QCOMPARE(readNumberSettings(db, NumberKind::Periodical).counter, qint64(9));
}

void TestPeriodicalScreens::entryDialogCopiesAndCovers()
{
    Database &db = *m_lib->db;
    // C1 is lent with none on the shelf and carries a remark, to show what copying leaves out.
    const qint64 id = addPeriodical(db, "C1", "中国国家地理", "25.00", 3, 0, state::kLent, "K9");
    db.exec(R"(update "期刊资料" set "标准ISSN"='1009-6337', "备注信息"='旧刊' where "ID"=?)", {id});
    TfrmAddqikan dialog(*m_ctx);
    dialog.startAdd();
    dialog.show();
    dialog.setText("期刊编号", "C2");
    // copyFromNumber keeps the typed number C2 and takes the bibliographic fields. It leaves out
    // the remark and the loan state, so the copy starts on the shelf with one copy.
    QVERIFY(dialog.copyFromNumber("C1"));
    QCOMPARE(dialog.text("期刊编号"), QString("C2"));
    QCOMPARE(dialog.text("期刊名称"), QString("中国国家地理"));
    QCOMPARE(dialog.text("标准ISSN"), QString("1009-6337"));
    QCOMPARE(dialog.text("中图分类"), QString("K9"));
    QCOMPARE(dialog.text("馆内剩余"), QString("1"));
    QCOMPARE(dialog.text("备注信息"), QString());
    QCOMPARE(dialog.record().text("在馆状态"), state::kOnShelf);
    MessageRecorder messages;
    // An unknown number shows 没有找到此期刊！ and returns false.
    QVERIFY(!dialog.copyFromNumber("none"));
    QCOMPARE(messages.texts(), QStringList {"没有找到此期刊！"});

    // A cover from a file is kept under the record's number.
    const QString picture = m_lib->path("some-picture.png");
    // The source picture is a PNG under another name. On save it is stored in bookpic as C2.jpg
    // after the record's number, and no file under the source name appears there.
    QImage(30, 40, QImage::Format_RGB32).save(picture);
    QVERIFY(dialog.setPictureFile(picture));
    QVERIFY(dialog.findChild<QLabel *>("封面图片")->isVisibleTo(&dialog));
    messages.shown.clear();
    QVERIFY(dialog.save());
    QCOMPARE(db.scalar(R"(select "图片" from "期刊资料" where "期刊编号"='C2')").toString(), QString("C2.jpg"));
    QVERIFY(QFile::exists(m_lib->path("bookpic/C2.jpg")));
    QVERIFY(!QFile::exists(m_lib->path("bookpic/some-picture.png")));

    // Editing shows the cover; 取消图片 drops it.
    TfrmAddqikan edit(*m_ctx);
    QVERIFY(edit.startEdit(db.scalar(R"(select "ID" from "期刊资料" where "期刊编号"='C2')").toLongLong()));
    edit.show();
    QVERIFY(edit.findChild<QLabel *>("封面图片")->isVisibleTo(&edit));
    // clearPicture hides the cover at once, and the following save blanks 图片.
    edit.clearPicture();
    QVERIFY(!edit.findChild<QLabel *>("封面图片")->isVisibleTo(&edit));
    QVERIFY(edit.save());
    QCOMPARE(db.scalar(R"(select "图片" from "期刊资料" where "期刊编号"='C2')").toString(), QString());
}

void TestPeriodicalScreens::contentsScreens()
{
    Database &db = *m_lib->db;
    TfrmAddQikanMulu dialog(*m_ctx);
    // startAdd presets the periodical name 读者 and leaves the issue empty.
    dialog.startAdd("读者", "");
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("添加期刊目录"));
    MessageRecorder messages;
    // The name is already set, so the missing issue is the first thing reported, and focus moves
    // to it.
    QVERIFY(!dialog.save());
    QCOMPARE(messages.texts(), QStringList {"请输入期刊刊次！"});
    QCOMPARE(dialog.focusWidget(), dialog.input("期刊刊次"));
    dialog.input("期刊刊次")->setText("2026-03");
    dialog.input("标题")->setText("卷首语");
    dialog.input("作者")->setText("编辑部");
    // Yes: the next article of the same issue.
    messages.shown.clear();
    // Saving a new entry asks whether to go on. The recorder's yes keeps the dialog open with name
    // and issue kept and the title cleared for the next article.
    QVERIFY(dialog.save());
    QCOMPARE(messages.texts(), QStringList {"期刊目录添加成功！是否继续添加？"});
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.input("期刊名称")->text(), QString("读者"));
    QCOMPARE(dialog.input("期刊刊次")->text(), QString("2026-03"));
    QVERIFY(dialog.input("标题")->text().isEmpty());
    // Enter in 作者 saves; No closes.
    dialog.input("标题")->setText("经济学的故事");
    messages.answer = false;
    // Enter in 作者 saves the second entry, and the No answer closes the dialog. Two entries now
    // exist for issue 2026-03.
    QTest::keyClick(dialog.input("作者"), Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(db.scalar(R"(select count(*) from "期刊目录" where "期刊刊次"='2026-03')").toInt(), 2);

    TfrmqikanMulu screen(*m_ctx);
    screen.setList(contentsQuery());
    screen.show();
    QCOMPARE(screen.windowTitle(), QString("期刊目录管理"));
    QCOMPARE(screen.grid()->rowCount(), qint64(2));
    // The footer under 期刊刊次 shows the row count, 2.
    QCOMPARE(screen.grid()->footerText(screen.grid()->model()->columnOf("期刊刊次")), QString("2"));
    messages.answer = true;
    messages.shown.clear();
    QVERIFY(!screen.search(" ", ContentsSearch::Title, true));
    QCOMPARE(messages.texts(), QStringList {"请输入查询内容！"});
    QVERIFY(screen.search("经济学", ContentsSearch::Title, true));
    QCOMPARE(column(screen.grid(), "标题"), QStringList {"经济学的故事"});
    // An exact issue search for 2026 matches no entry, since the issue is 2026-03.
    QVERIFY(screen.search("2026", ContentsSearch::Issue, false));
    QCOMPARE(screen.grid()->rowCount(), qint64(0));
    // Deleting asks first, and on an empty list asks nothing.
    messages.shown.clear();
    // With no rows there is nothing to delete, so deleteCurrent returns false without asking.
    QVERIFY(!screen.deleteCurrent());
    QVERIFY(messages.texts().isEmpty());
    screen.showAll();
    screen.grid()->setCurrentRow(0);
    QVERIFY(screen.deleteCurrent());
    QCOMPARE(messages.texts(), QStringList {"是否确定删除当前目录？"});
    QCOMPARE(screen.grid()->rowCount(), qint64(1));

    // Editing never asks to go on.
    TfrmAddQikanMulu edit(*m_ctx);
    // The remaining row is edited. The edit save reports success without the go-on question.
    QVERIFY(edit.startEdit(screen.grid()->currentValue("ID").toLongLong()));
    QCOMPARE(edit.windowTitle(), QString("修改期刊目录"));
    edit.input("关键词")->setText("经济");
    messages.shown.clear();
    QVERIFY(edit.save());
    QCOMPARE(messages.texts(), QStringList {"期刊目录修改成功！"});

    // From the periodical list: one issue's entries.
    addPeriodical(db, "M1", "读者");
    addPeriodical(db, "M2", "知音");
    TfrmqikanMulu issue(*m_ctx);
    // issueContentsQuery matches both name and issue: 知音 has no entries, and 读者 has the one left
    // after the delete.
    issue.setList(issueContentsQuery("知音", "2026-03"));
    QCOMPARE(issue.grid()->rowCount(), qint64(0));
    issue.setList(issueContentsQuery("读者", "2026-03"));
    QCOMPARE(issue.grid()->rowCount(), qint64(1));
}

void TestPeriodicalScreens::periodicalPicker()
{
    Database &db = *m_lib->db;
    addPeriodical(db, "P1", "读者");
    addPeriodical(db, "P2", "读者文摘");
    addPeriodical(db, "P3", "知音");
    TfrmSelQikanLd picker(*m_ctx);
    picker.show();
    QCOMPARE(picker.windowTitle(), QString("选择期刊"));
    // The picker offers 17 fields to search by.
    QCOMPARE(picker.fieldBox()->count(), 17);
    QCOMPARE(picker.grid()->rowCount(), qint64(3));
    picker.fieldBox()->setCurrentText("期刊名称");
    picker.valueBox()->setText("读者");
    // The default operator finds 读者 inside 读者文摘 too, giving two rows; switching to = keeps only
    // P1.
    picker.search();
    QCOMPARE(picker.grid()->rowCount(), qint64(2));
    picker.operatorBox()->setCurrentText("=");
    picker.search();
    QCOMPARE(picker.grid()->rowCount(), qint64(1));
    // choose takes the current row. Showing the picker again clears the earlier choice.
    picker.choose();
    QVERIFY(picker.chosen());
    QCOMPARE(picker.chosenNumber(), QString("P1"));
    picker.show();
    QVERIFY(!picker.chosen());
}

void TestPeriodicalScreens::mainWindowEntries()
{
    // Commands are looked up by key in the command table. Management sits in the system
    // administration menu and needs that right; new entry sits in basic operations and needs that
    // right.
    const app::Command *manage = app::findCommand("periodicalManage");
    QVERIFY(manage && manage->handler);
    QCOMPARE(manage->caption, QString("期刊资料管理"));
    QCOMPARE(manage->menu, app::MenuGroup::SystemAdministration);
    QCOMPARE(manage->guard, std::optional<Right>(Right::SystemAdministration));
    const app::Command *add = app::findCommand("periodicalNew");
    QVERIFY(add && add->handler);
    QCOMPARE(add->menu, app::MenuGroup::BasicOperations);
    QCOMPARE(add->guard, std::optional<Right>(Right::BasicOperations));
}

void TestPeriodicalScreens::extendedCatalogue()
{
    // A library whose extended catalogue is an SQLite file beside it.
    apptest::AppLibrary lib;
    if (!lib.ok())
        return;
    {
        QString error;
        // Creates the extended catalogue file beside the library with the masterdbqk table and two
        // rows. The handle is released at the end of the block, before the library starts.
        auto masternew = Database::openSqlite(lib.path("masternew.db"), true, &error);
        QVERIFY2(masternew, qPrintable(error));
        masternew->exec(R"(create table "masterdbqk" ("ISSN" text, "拼音" text, "期刊名称" text, "统一刊号" text,
            "主编信息" text, "期刊价格" text, "中图分类" text, "分类名称" text, "出版社名" text, "出版地点" text,
            "期刊刊期" text, "所属语种" text, "期刊开本" text, "订购号" text, "地址" text))");
        masternew->exec(R"(insert into "masterdbqk" values
            ('1009-6337','ZGGJDL','中国国家地理','11-4542/K','李栓科','25.00','K9','地理',
             '中国国家地理杂志社','北京','月刊','中文','16开','82-709','北京'),
            ('1000-5358','DZ','读者','62-1015/C','','8','I2','文学','读者出版集团','兰州','半月刊','中文','16开','54-17','兰州'))");
    }
    QFile ini(lib.path("set_ini/init_ini.ini"));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QByteArray text = ini.readAll();
    ini.close();
    // Turns cqb on under [setnet] and adds a [masternew] section naming the SQLite file, so the
    // started context opens the extended catalogue.
    text.replace("[setnet]\n", "[setnet]\ncqb=1\n");
    lib.writeIni(text + "\n[masternew]\ndriver=QSQLITE\ndatabase=masternew.db\n");
    AppContext &ctx = lib.start();
    ctx.setOperator(Operator {"管理员", allRights()});
    QVERIFY(ctx.dm().extendedCatalogue());

    TfrmAddqikan dialog(ctx);
    dialog.startAdd();
    dialog.show();
    // With the catalogue configured, the dialog shows its extended button.
    QVERIFY(dialog.extendedButton()->isVisible());
    dialog.setText("期刊编号", "X1");

    TfrmFindCqbQikan search(*ctx.dm().extendedCatalogue());
    search.show();
    QCOMPARE(search.windowTitle(), QString("超强版查询期刊数据库"));
    // ISSN is ticked by default, and ticking Title unticks it.
    QVERIFY(search.keyBox(ExtendedKey::Issn)->isChecked());
    search.keyInput(ExtendedKey::Title)->setText("国家");
    search.tickKey(ExtendedKey::Title);
    QVERIFY(!search.keyBox(ExtendedKey::Issn)->isChecked());
    MessageRecorder messages;
    // An exact search for 国家 finds no title; with fuzzy on it finds 中国国家地理.
    search.search();
    QCOMPARE(messages.texts(), QStringList {"共找到 0 条期刊！"});
    search.fuzzyBox()->setChecked(true);
    messages.shown.clear();
    search.search();
    QCOMPARE(messages.texts(), QStringList {"共找到 1 条期刊！"});
    // With no key ticked the last search runs again.
    search.keyBox(ExtendedKey::Title)->setChecked(false);
    messages.shown.clear();
    search.search();
    QCOMPARE(messages.texts(), QStringList {"共找到 1 条期刊！"});
    QVERIFY(search.choose());
    QVERIFY(search.chosenRow());
    // applyExtendedRow fills in the found row's fields but keeps the typed number X1, and the save
    // stores the catalogue's 统一刊号.
    dialog.applyExtendedRow(*search.chosenRow());
    QCOMPARE(dialog.text("期刊编号"), QString("X1"));
    QCOMPARE(dialog.text("期刊名称"), QString("中国国家地理"));
    QCOMPARE(dialog.text("标准ISSN"), QString("1009-6337"));
    QCOMPARE(dialog.text("期刊刊期"), QString("月刊"));
    QCOMPARE(dialog.text("出版社名"), QString("中国国家地理杂志社"));
    messages.shown.clear();
    QVERIFY(dialog.save());
    QCOMPARE(
        lib.db->scalar(R"(select "统一刊号" from "期刊资料" where "期刊编号"='X1')").toString(), QString("11-4542/K"));
}

// QTEST_MAIN creates a full application object, which the widgets these tests show need.
QTEST_MAIN(TestPeriodicalScreens)
#include "tst_periodical_screens.moc"
