/*
 * Drives the item screens through their widgets over a test library filled by fillItems: the
 * lending and return desks by typed numbers and F-key presses, the class tree, the item list, the
 * entry dialog and the two query screens. Each test builds its library with DESK_LIBRARY, opens or
 * makes one screen, acts on it, then checks the widgets, the rows written to the database and the
 * message texts gathered by lib.messages() in the order they were shown. Where a test needs a
 * given operator or return mode, it calls lib.start and sets that up before the screen is opened.
 * cleanup resets the clock after each test.
 */
#include "desk_library.h"
#include "item_fixture.h"

#include "clock.h"
#include "dates.h"
#include "item_class_list.h"
#include "item_entry_dialog.h"
#include "item_lend_desk.h"
#include "item_list.h"
#include "list_grid.h"
#include "record_query_screen.h"
#include "loans.h"
#include "item_return_desk.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTableView>
#include <QToolButton>
#include "screen_style.h"
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace tushu;
using namespace tushu::items;
using namespace tushu::test;

namespace {

// Counts the loans still open for one reader, which are the rows of 音像借阅清单 under that reader's
// index; a returned loan leaves this table.
int loans(Database &db, const QString &reader)
{
    return db.scalar(R"(select count(*) from "音像借阅清单" where "读者索引"=?)", {reader}).toInt();
}

} // namespace

class TestItemScreens : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test, so a clock set by one test is reset before the next one begins.
    void cleanup() { Clock::reset(); }
    void lendingDesk();
    void lendingDeskRefusals();
    void returnDeskListsAllLoans();
    void returnDeskItemByItem();
    void classTree();
    void itemListFiltersAndColours();
    void itemListQueryMode();
    void entryAddCopyAndEdit();
    void itemQueryScreensShowTheDesksRows();
};

// The normal lend: a reader, then four scans, one removal with F6, then the write with F5.
void TestItemScreens::lendingDesk()
{
    DESK_LIBRARY(lib, fillItems);
    auto &desk = lib.open<TfrmYinXiangLend>();
    auto &messages = lib.messages();
    QCOMPARE(desk.windowTitle(), QString("音像、资料、物品借阅"));
    // The spaces around R1 are given on purpose; the name box then showing 张三 proves the number
    // was trimmed before the lookup.
    type(desk.readerBox(), " R1 ");
    QCOMPARE(desk.nameBox()->currentText(), QString("张三"));
    QCOMPARE(field(desk, "limit"), QString("1000"));
    QCOMPARE(field(desk, "days"), QString("1000"));
    QCOMPARE(field(desk, "open"), QString("0"));
    // A known reader moves the focus to the item box, so the next scan goes there.
    QCOMPARE(QApplication::focusWidget(), desk.itemBox());
    // y1 is Y1 in lower case; it is listed only once and brings no message, so the number match
    // ignores case.
    for (const char *n : {"Y1", "y1", "Y2", "Y6"})
        type(desk.itemBox(), n);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(column(desk.pendingList(), TfrmYinXiangLend::NumberColumn), QStringList({"Y1", "Y2", "Y6"}));
    QCOMPARE(column(desk.pendingList(), TfrmYinXiangLend::ClassColumn), QStringList({"电视剧", "动画", "其他"}));
    QCOMPARE(column(desk.pendingList(), TfrmYinXiangLend::PriceColumn), QStringList({"120.00", "45.50", "15.00"}));
    QCOMPARE(column(desk.pendingList(), TfrmYinXiangLend::DueColumn).first(), QString("2028-11-25")); // 1000 days on
    test::keepScreenshot(desk, "item_lend_desk");
    // Row 1 is Y2, so F6 drops it from the list. The loan count, still 0 right after, shows
    // nothing is written before F5.
    desk.pendingList()->setCurrentItem(desk.pendingList()->topLevelItem(1));
    press(desk, Qt::Key_F6);
    QCOMPARE(desk.pending().size(), 2);
    QCOMPARE(loans(*lib.db, "R1"), 0);
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(), QStringList {"借阅成功！"});
    QCOMPARE(messages.shown.first().kind, ui::MessageKind::Information);
    // Only Y1 and Y6 are left, so F5 writes two loans and clears both the list and the reader box
    // for the next reader.
    QCOMPARE(loans(*lib.db, "R1"), 2);
    QCOMPARE(desk.pendingList()->topLevelItemCount(), 0);
    QCOMPARE(desk.readerBox()->text(), QString());
}

// Each refusal is one step, and all six messages must come out in this order: an item before any
// reader, expired RX, then R2 accepted, Y5 already lent, unknown Y9, an empty number, and F5 with
// nothing listed.
void TestItemScreens::lendingDeskRefusals()
{
    DESK_LIBRARY(lib, fillItems);
    auto &desk = lib.open<TfrmYinXiangLend>();
    auto &messages = lib.messages();
    type(desk.itemBox(), "Y1");
    type(desk.readerBox(), "RX");
    type(desk.readerBox(), "R2");
    type(desk.itemBox(), "Y5");
    type(desk.itemBox(), "Y9");
    type(desk.itemBox(), "");
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(),
        QStringList({"请先输入读者编号！", "该读者已经过期！", "不在馆内！", "没有找到该编号！", "请输入编号！",
            "请输入音像资料物品信息！"}));
    // R2 was accepted, but no item ever reached the list, so nothing is written.
    QCOMPARE(loans(*lib.db, "R2"), 0);
}

// With returnMode 1, a reader's whole set of loans is listed at once. Both items were lent ten
// days before kLendingDay, so each row shows 10 days and is not overdue.
void TestItemScreens::returnDeskListsAllLoans()
{
    DESK_LIBRARY(lib, fillItems);
    circulation::lendBooks(*lib.db, kDeskOperator, "R1", {itemId(*lib.db, "Y1"), itemId(*lib.db, "Y2")}, true,
        kLendingDay.addDays(-10), circulation::itemKind());
    AppContext &ctx = lib.start();
    // Set before the desk opens.
    ctx.settings().returnMode = 1;
    auto &desk = lib.open<TfrmYinXiangReturn>();
    auto &messages = lib.messages();
    QCOMPARE(desk.windowTitle(), QString("音像、资料、物品归还"));
    QStringList captions;
    for (const QLabel *label : desk.findChildren<QLabel *>())
        captions << label->text();
    QVERIFY2(captions.contains("资料编号【F3】"), qPrintable(captions.join(' ')));
    // R2 holds nothing, so the desk refuses the reader with a message and lists no rows.
    type(desk.readerBox(), "R2");
    QCOMPARE(messages.texts(), QStringList {"该读者还未借阅音像资料物品！"});
    // Scanning an item finds its holder and lists his loans.
    type(desk.itemBox(), "y2");
    // y2 in lower case still finds the loan, and the desk fills in the holder R1 on its own.
    QCOMPARE(desk.readerBox()->text(), QString("R1"));
    QCOMPARE(field(desk, "count"), QString("2"));
    QCOMPARE(column(desk.loanList(), TfrmYinXiangReturn::NumberColumn), QStringList({"Y1", "Y2"}));
    QCOMPARE(column(desk.loanList(), TfrmYinXiangReturn::DaysColumn), QStringList({"10", "10"}));
    QCOMPARE(column(desk.loanList(), TfrmYinXiangReturn::OverdueColumn), QStringList({"未超期", "未超期"}));
    // Row 0 is Y1. Once it is unticked, F5 returns only Y2, which leaves R1 with one loan and one
    // return row holding the 10 days.
    desk.loanList()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts().last(), QString("归还成功！"));
    QCOMPARE(loans(*lib.db, "R1"), 1);
    QCOMPARE(lib.db->scalar(R"(select "借出天数" from "音像归还清单")").toInt(), 10);
    // Y2 is back on the shelf now, so a second scan of it is refused.
    type(desk.itemBox(), "Y2");
    QCOMPARE(messages.texts().last(), QString("还没有借出！"));
}

// With returnMode 0, the reader alone lists nothing; each scanned item adds its own row.
void TestItemScreens::returnDeskItemByItem()
{
    DESK_LIBRARY(lib, fillItems);
    circulation::lendBooks(*lib.db, kDeskOperator, "R1", {itemId(*lib.db, "Y1"), itemId(*lib.db, "Y2")}, true,
        kLendingDay, circulation::itemKind());
    AppContext &ctx = lib.start();
    ctx.settings().returnMode = 0;
    auto &desk = lib.open<TfrmYinXiangReturn>();
    auto &messages = lib.messages();
    // F5 before any reader or item gives the first of the three messages checked at the end.
    press(desk, Qt::Key_F5);
    type(desk.readerBox(), "R1");
    QCOMPARE(desk.loanList()->topLevelItemCount(), 0);
    type(desk.itemBox(), "Y2");
    // The same item scanned twice stays one row. It was lent on kLendingDay, and a loan made that
    // same day counts as 1 day, not 0.
    type(desk.itemBox(), "Y2");
    QCOMPARE(column(desk.loanList(), TfrmYinXiangReturn::NumberColumn), QStringList({"Y2"}));
    QCOMPARE(column(desk.loanList(), TfrmYinXiangReturn::DaysColumn), QStringList({"1"}));
    // With all unticked, F5 refuses with 请选中要归还的！. After tickAll(true) it returns Y2, and R1 keeps
    // only Y1.
    desk.tickAll(false);
    press(desk, Qt::Key_F5);
    desk.tickAll(true);
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(), QStringList({"请先输入读者编号或资料编号！", "请选中要归还的！", "归还成功！"}));
    QCOMPARE(loans(*lib.db, "R1"), 1);
}

// Edits the class tree as an administrator, then uses the same screen as a picker.
void TestItemScreens::classTree()
{
    DESK_LIBRARY(lib, fillItems);
    AppContext &ctx = lib.start(kLendingDay, Operator {"管理员", allRights()});
    auto &messages = lib.messages();
    auto &screen = lib.make<TfrmYinXiangType>();
    screen.show();
    QCOMPARE(screen.windowTitle(), QString("音像制品、电子出版物分类"));
    QTreeWidget *tree = screen.tree();
    QTreeWidgetItem *film = nullptr;
    // Top-level rows read code-name, as in 01-影视; the loop finds that row wherever it sits in the
    // tree.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == QString("01-影视"))
            film = tree->topLevelItem(i);
    }
    QVERIFY(film);
    QCOMPARE(film->childCount(), 2);
    tree->setCurrentItem(film->child(0));
    // The current row is 0101 电视剧, so the new class 010101 is added under it and becomes a
    // grandchild of 01.
    QVERIFY(screen.addChild("010101", "连续剧"));
    tree->setCurrentItem(film);
    // Deleting 01 takes its whole subtree with it, including the grandchild just added, so none of
    // the four names is left in the table.
    QVERIFY(screen.deleteCurrent());
    QCOMPARE(
        lib.db->scalar(R"(select count(*) from "音像制品类型" where "分类名称" in ('影视','电视剧','动画','连续剧'))")
            .toInt(),
        0);
    screen.close();
    // After close, the tree file holds one CRLF-ended line per class; 02 is still there and 影视 is
    // gone.
    QFile file(lib.path("excel/treeyx.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.contains("02-电子出版物\r\n"));
    QVERIFY(!text.contains("影视"));
    QCOMPARE(messages.texts(), QStringList());

    // As the entry screen's picker.
    TfrmYinXiangType picker(ctx, nullptr, true);
    picker.show();
    picker.tree()->setCurrentItem(picker.tree()->topLevelItem(0));
    picker.choose();
    QVERIFY(picker.selected());
    QCOMPARE(picker.selectedClass().text(), picker.tree()->topLevelItem(0)->text(0));
}

// The grid starts with all six fixture items in fixture order, so row n is item Y(n+1).
void TestItemScreens::itemListFiltersAndColours()
{
    DESK_LIBRARY(lib, fillItems);
    lib.start(kLendingDay, Operator {"管理员", allRights()});
    auto &messages = lib.messages();
    auto &screen = lib.make<TfrmYinXiang>();
    screen.show();
    query::ListGrid *grid = screen.grid();
    QCOMPARE(grid->rowCount(), 6);
    // Without the tree file the tree comes from the table and the file is written.
    QVERIFY(QFileInfo(lib.path("excel/treeyx.txt")).isFile());
    // Reads the background colour of column 3 for a row; an empty QColor means no colour was set.
    auto colour = [&](int row) {
        return grid->model()->data(grid->model()->index(row, 3), Qt::BackgroundRole).value<QColor>();
    };
    QCOMPARE(colour(0), QColor(233, 251, 254)); // Y1: row 1, on the shelf
    QCOMPARE(colour(1), QColor()); // Y2: row 2
    QCOMPARE(colour(4), QColor(255, 202, 202)); // Y5: lent, none left
    const QList<QTreeWidgetItem *> found = screen.tree()->findItems("01-影视", Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    QTreeWidgetItem *film = found.first();
    // The signal is emitted directly in place of a mouse click. Class 01 matches by prefix, so 01,
    // 0101 and 012 give Y1, Y2 and Y3.
    emit screen.tree()->itemClicked(film, 0);
    QCOMPARE(grid->rowCount(), 3);
    screen.tree()->expandAll();
    screen.showAll();
    test::keepScreenshot(screen, "item_list");
    emit screen.tree()->itemClicked(film, 0);
    // The number search finds Y5 of class 1001 even right after the 01 click, so it is not held to
    // the class that was chosen.
    screen.numberBox()->setText("y5");
    screen.searchNumber();
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->currentValue("名称").toString(), QString("百科光盘"));
    screen.nameBox()->setText("光盘");
    screen.searchName();
    QCOMPARE(grid->rowCount(), 1);
    screen.toggleTree();
    QCOMPARE(screen.treeAction()->text(), QString("显示类型树"));
    screen.showAll();
    // Row 4 is Y5. Marking it and then showing only the marked rows leaves that one row current
    // for the deletes below.
    grid->setCurrentRow(4);
    screen.toggleMark();
    screen.showMarked();
    QCOMPARE(grid->rowCount(), 1);
    // A lent item is not deleted.
    messages.answer = true;
    lib.db->exec(R"(insert into "音像借阅清单" ("读者索引","音像索引") values ('R1',?))", {itemId(*lib.db, "Y5")});
    QVERIFY(!screen.deleteCurrent());
    QCOMPARE(messages.texts(),
        QStringList({"是否确定删除：《百科光盘》？", "此音像制品已经被借出！请先办理归还后再删除！"}));
    lib.db->exec(R"(delete from "音像借阅清单")");
    // With the loan row gone, the same delete goes through: five items remain.
    QVERIFY(screen.deleteCurrent());
    QCOMPARE(lib.db->scalar(R"(select count(*) from "音像制品")").toInt(), 5);
}

// An operator with only SystemQuery opens the list in query mode, set by the second argument to
// make.
void TestItemScreens::itemListQueryMode()
{
    DESK_LIBRARY(lib, fillItems);
    AppContext &ctx = lib.start(kLendingDay, Operator {"查询员", {Right::SystemQuery}});
    auto &messages = lib.messages();
    auto &screen = lib.make<TfrmYinXiang>(nullptr, true);
    screen.show();
    QVERIFY(screen.isVisible());
    QCOMPARE(screen.grid()->rowCount(), 6);
    // In query mode, none of the editing actions or the marks button is built.
    for (const char *name : {"addItem", "editItem", "deleteItem", "deleteMarked"})
        QVERIFY2(!screen.findChild<QAction *>(name), name);
    QVERIFY(!screen.findChild<QToolButton *>("marks"));
    screen.grid()->setCurrentRow(0);
    // toggleMark runs without a message, yet it leaves the 选中 column unset for every row.
    screen.toggleMark();
    QCOMPARE(lib.db->scalar(R"(select count(*) from "音像制品" where "选中"=?)", {true}).toInt(), 0);
    QCOMPARE(messages.texts(), QStringList());
    // The managing list asks for 系统管理.
    TfrmYinXiang manage(ctx);
    manage.show();
    QVERIFY(!manage.isVisible());
}

// Add with the copy box ticked, add again without it, then edit the first saved item.
void TestItemScreens::entryAddCopyAndEdit()
{
    DESK_LIBRARY(lib, fillItems);
    AppContext &ctx = lib.start(kLendingDay, Operator {"管理员", allRights()});
    auto &messages = lib.messages();
    auto &entry = lib.make<TfrmAddYx>();
    entry.startAdd();
    showDesk(entry);
    QCOMPARE(entry.windowTitle(), QString("添加"));
    // The very first save with everything empty stops at the number and puts the focus on that
    // input.
    entry.save();
    QCOMPARE(messages.texts(), QStringList {"请输入编号！"});
    QCOMPARE(QApplication::focusWidget(), entry.input("编号"));
    setInputText(entry.input("编号"), "Y1");
    setInputText(entry.input("名称"), "重复");
    QVERIFY(!entry.save());
    QCOMPARE(messages.texts().last(), QString("编号已经存在！请重新输入！"));
    setInputText(entry.input("编号"), "N1");
    setInputText(entry.input("导演"), "某导演");
    setInputText(entry.input("价格"), "9.9");
    // Builds a real 8×8 JPEG in memory to act as the picked picture.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImage(8, 8, QImage::Format_RGB32).save(&buffer, "JPG");
    entry.setPicture(jpeg);
    entry.copyBox()->setChecked(true);
    // With the copy box ticked, the dialog stays open after the save and is refilled from the
    // saved row: the number and picture are cleared, and the name and director are kept.
    QVERIFY(entry.save());
    QVERIFY(entry.isVisible());
    QCOMPARE(inputText(entry.input("编号")), QString());
    QCOMPARE(inputText(entry.input("名称")), QString("重复"));
    QCOMPARE(inputText(entry.input("导演")), QString("某导演"));
    QCOMPARE(entry.record().text("图片"), QString());
    const qint64 n1 = itemId(*lib.db, "N1");
    // The saved picture is renamed yx_ plus the new row's ID, and the file goes under bookpic in
    // the library folder.
    QCOMPARE(
        lib.db->scalar(R"(select "图片" from "音像制品" where "ID"=?)", {n1}).toString(), QString("yx_%1.jpg").arg(n1));
    QVERIFY(QFileInfo(lib.path(QString("bookpic/yx_%1.jpg").arg(n1))).isFile());
    entry.copyBox()->setChecked(false);
    setInputText(entry.input("编号"), "N2");
    // Answers no to "continue adding?", so after saving N2 the dialog closes. N2 still got the
    // director the copy left in place.
    messages.answer = false;
    QVERIFY(entry.save());
    QCOMPARE(messages.texts().last(), QString("保存成功！是否继续添加？（Y/N）"));
    QVERIFY(!entry.isVisible());
    QCOMPARE(lib.db->scalar(R"(select "导演" from "音像制品" where "编号"='N2')").toString(), QString("某导演"));

    TfrmAddYx edit(ctx);
    QVERIFY(edit.startEdit(n1));
    edit.show();
    QCOMPARE(edit.windowTitle(), QString("修改"));
    // When editing, the total is read-only in the dialog.
    QVERIFY(static_cast<QLineEdit *>(edit.input("总数量"))->isReadOnly());
    setInputText(edit.input("名称"), "改过");
    QVERIFY(edit.save());
    QCOMPARE(messages.texts().last(), QString("保存成功！"));
    QCOMPARE(lib.db->scalar(R"(select "名称" from "音像制品" where "ID"=?)", {n1}).toString(), QString("改过"));
}

// Y1 and Y2 are lent, then Y2 comes back three days later, so one row is open and one is returned.
void TestItemScreens::itemQueryScreensShowTheDesksRows()
{
    DESK_LIBRARY(lib, fillItems);
    circulation::lendBooks(*lib.db, kDeskOperator, "R1", {itemId(*lib.db, "Y1"), itemId(*lib.db, "Y2")}, true,
        kLendingDay, circulation::itemKind());
    circulation::returnLoans(*lib.db, kDeskOperator, "R1",
        {circulation::openLoansOfBook(*lib.db, "Y2", circulation::itemKind()).first().serial}, true,
        kLendingDay.addDays(3), circulation::itemKind());
    AppContext &ctx = lib.start(kLendingDay, Operator {"查询员", {Right::SystemQuery}});
    auto &messages = lib.messages();
    auto &lent = lib.make<TfrmYinxiangLendFind>();
    lent.show();
    lent.showAll();
    QCOMPARE(lent.grid()->rowCount(), 1);
    QCOMPARE(lent.grid()->currentValue("编号").toString(), QString("Y1"));
    // The item search matches y1 in lower case.
    QVERIFY(lent.searchItem("y1"));
    QCOMPARE(lent.grid()->rowCount(), 1);
    TfrmYinXiangReturnFind returned(ctx);
    returned.show();
    returned.showAll();
    QCOMPARE(returned.grid()->rowCount(), 1);
    // The returned row holds the 3 days between lending and return.
    QCOMPARE(returned.grid()->currentValue("借出天数").toInt(), 3);
    QCOMPARE(messages.texts(), QStringList());
}

TUSHU_SCREEN_TEST_MAIN(TestItemScreens)
#include "tst_item_screens.moc"
