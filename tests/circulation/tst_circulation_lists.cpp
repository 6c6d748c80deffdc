// The lists of circulation: reservations and return requests, overdue loans, the
// distribution desk and its list, cells edited in place, and the clean-up of old records.

#include "desk_library.h"

#include "reservation_list.h"
#include "overdue_list.h"
#include "distribution_desk.h"
#include "distribution_list.h"
#include "distribution.h"
#include "loss_fine_list.h"
#include "loss_fines.h"
#include "write_off_list.h"
#include "write_offs.h"
#include "cleanup_dialog.h"
#include "loans.h"
#include "list_grid.h"
#include "paged_model.h"
#include "dates.h"
#include "money.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTableView>
#include <QTreeWidget>

using namespace tushu;
using namespace tushu::circulation;
using namespace tushu::test;
using namespace tushu::ui;

// Each test builds its own library with DESK_LIBRARY and sets today through start or setToday, and
// cleanup releases that clock.
class TestCirculationLists : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Clock::reset(); }
    void reservationScreen();
    void overdueList();
    void distributionDeskAndList();
    void listsEditCellsInPlace();
    void oldDataCleanup();
};

void TestCirculationLists::reservationScreen()
{
    DESK_LIBRARY(lib);
    const QDate today(2026, 3, 10);
    // Today is 2026-03-10. One reservation ended yesterday, one ends today, and 0007's ends in
    // three days.
    lib.start(today);
    lib.db->exec(R"(update "书籍资料" set "在馆状态"='已被预定' where "书籍编号" in ('B1','B2','B5'))");
    reserve(*lib.db, "R1", "B1", today.addDays(-9), today.addDays(-1)); // ended yesterday
    reserve(*lib.db, "R2", "B2", today.addDays(-2), today); // ends today
    reserve(*lib.db, "0007", "B5", today.addDays(-1), today.addDays(3));
    const QString request
        = R"(insert into "申请归还" ("读者编号","读者姓名","书籍编号","书籍名称","书籍索引","申请日期")
                               values (?,?,?,?,?,?))";
    // Two return requests, R1's dated today and R2's dated yesterday.
    lib.db->exec(request, {"R1", "张三", "B3", "西游记", bookId(*lib.db, "B3"), dateToDb(today)});
    lib.db->exec(request, {"R2", "李四", "B4", "三国演义", bookId(*lib.db, "B4"), dateToDb(today.addDays(-1))});
    auto &messages = lib.messages();
    auto &screen = lib.make<TfrmShowYd>();
    screen.show();
    QCOMPARE(screen.windowTitle(), QString("查看读者预定"));
    query::ListGrid *upper = screen.reservationGrid();
    query::ListGrid *lower = screen.requestGrid();
    // The expired reservation is gone and its copy back on the shelf.
    QCOMPARE(upper->rowCount(), 2);
    QCOMPARE(lib.db->scalar(R"(select "在馆状态" from "书籍资料" where "书籍编号"='B1')").toString(), QString("在馆"));
    const query::PagedQueryModel *m = upper->model();
    QCOMPARE(m->row(0).value("读者编号").toString(), QString("0007")); // newest first
    QCOMPARE(upper->footerText(m->columnOf("读者编号")), QString("合计"));
    QCOMPARE(upper->footerText(m->columnOf("书籍名称")), QString("2"));
    // The field 当前本数 is shown under the header 书籍编号.
    QCOMPARE(m->headerData(m->columnOf("当前本数"), Qt::Horizontal).toString(), QString("书籍编号"));
    QCOMPARE(lower->rowCount(), 2);
    QCOMPARE(lower->footerText(lower->model()->columnOf("书籍名称")), QString("2"));

    // No keeps everything.
    messages.answer = false;
    click(screen, "deleteAllReservations");
    click(screen, "deleteReservation");
    click(screen, "deleteRequest");
    click(screen, "deleteAllRequests");
    QCOMPARE(upper->rowCount(), 2);
    QCOMPARE(lower->rowCount(), 2);
    QCOMPARE(messages.texts(),
        QStringList({"是否确定删除全部预定？", "是否删除当前预定记录？", "是否删除当前申请归还记录？",
            "是否确定删除全部申请记录？"}));
    QCOMPARE(messages.shown.at(1).title, QString("提示"));

    // The current reservation: only its copy goes back on the shelf.
    messages.answer = true;
    messages.shown.clear();
    upper->setCurrentRow(0); // 0007's reservation of B5
    click(screen, "deleteReservation");
    QCOMPARE(messages.texts(), QStringList({"是否删除当前预定记录？", "删除成功！"}));
    QCOMPARE(messages.shown.last().kind, ui::MessageKind::Information);
    QCOMPARE(upper->rowCount(), 1);
    QCOMPARE(lib.db->scalar(R"(select "在馆状态" from "书籍资料" where "书籍编号"='B5')").toString(), QString("在馆"));
    // B2's reservation remains, so its copy stays reserved.
    QCOMPARE(
        lib.db->scalar(R"(select "在馆状态" from "书籍资料" where "书籍编号"='B2')").toString(), QString("已被预定"));
    click(screen, "deleteAllReservations");
    QCOMPARE(upper->rowCount(), 0);
    QCOMPARE(lib.db->scalar(R"(select count(*) from "书籍资料" where "在馆状态"='已被预定')").toInt(), 1); // B4: no row
    // Over an empty list the current-row button asks nothing; the delete-all one still asks.
    messages.shown.clear();
    // The list is empty, so only the delete-all button asks its question.
    click(screen, "deleteReservation");
    click(screen, "deleteAllReservations");
    QCOMPARE(messages.texts(), QStringList {"是否确定删除全部预定？"});

    messages.shown.clear();
    lower->setCurrentRow(0);
    click(screen, "deleteRequest");
    QCOMPARE(messages.texts(), QStringList({"是否删除当前申请归还记录？", "删除成功！"}));
    QCOMPARE(lower->rowCount(), 1);
    // R2's row remains after row 0 was deleted; R1's request is the newer one.
    QCOMPARE(lower->model()->row(0).value("读者编号").toString(), QString("R2"));
    click(screen, "deleteAllRequests");
    QCOMPARE(lower->rowCount(), 0);
    QCOMPARE(lib.db->scalar(R"(select count(*) from "申请归还")").toInt(), 0);
}

void TestCirculationLists::overdueList()
{
    DESK_LIBRARY(lib);
    // B1 is due on 03-31 and B2 on 04-01, so on 04-01 only B1 is overdue.
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1")}, true, kLendingDay); // due 03-31
    lendBooks(*lib.db, kDeskOperator, "R2", {bookId(*lib.db, "B2")}, true, QDate(2026, 3, 2)); // due 04-01
    // The operator holds only the query right.
    lib.start(QDate(2026, 4, 1), Operator {"查询员", {Right::SystemQuery}});
    auto &list = lib.make<TfrmShowCq>();
    list.show();
    QCOMPARE(list.windowTitle(), QString("书籍未还超期查询"));
    query::ListGrid *grid = list.grid();
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->model()->row(0).value("书籍编号").toString(), QString("B1"));
    QCOMPARE(grid->reportTitle(), QString(" 书籍借阅超期报表"));
    keepScreenshot(list, "overdue_list");
    list.close();
    // Shown again the next day, it reads the list again.
    setToday(QDate(2026, 4, 2));
    list.show();
    QCOMPARE(grid->rowCount(), 2);
    list.close();
    auto &periodicals = lib.make<TfrmshowqkCq>();
    periodicals.show();
    QCOMPARE(periodicals.windowTitle(), QString("期刊未还超期查询"));
    // No periodicals are on loan, so the periodical list is empty.
    QCOMPARE(periodicals.grid()->rowCount(), 0);
}

void TestCirculationLists::distributionDeskAndList()
{
    DESK_LIBRARY(lib);
    AppContext &ctx = lib.start();
    // One-to-many mode, so each line carries a quantity.
    ctx.settings().oneToOne = 0;
    auto &desk = lib.open<TfrmBookFF>();
    auto &messages = lib.messages();
    QCOMPARE(desk.windowTitle(), QString("书籍发放"));
    type(desk.readerBox(), "RL"); // a lost card is refused
    // An unknown reader leaves the name to be typed and moves focus to the name box.
    type(desk.readerBox(), "NOBODY"); // no such reader: the name is typed by hand
    QCOMPARE(QApplication::focusWidget(), desk.nameBox());
    type(desk.readerBox(), "R1");
    QCOMPARE(desk.nameBox()->text(), QString("张三"));
    // A known reader fills the name and type and moves focus to the quantity.
    QCOMPARE(desk.typeBox()->text(), QString("二本"));
    QCOMPARE(QApplication::focusWidget(), desk.quantityBox());
    type(desk.quantityBox(), "0");
    // A quantity of 0 is refused with the quantity error.
    type(desk.bookBox(), "B6");
    type(desk.quantityBox(), "2");
    // Lower-case b6 is listed with quantity 2; the book box then clears and focus returns to the
    // quantity.
    type(desk.bookBox(), "b6");
    QCOMPARE(desk.bookBox()->text(), QString());
    QCOMPARE(QApplication::focusWidget(), desk.quantityBox());
    type(desk.bookBox(), "B6"); // 2 listed + 2 more than the 3 on the shelf
    type(desk.quantityBox(), "1");
    type(desk.bookBox(), "B6");
    // Two lines: the 2 copies and the 1 copy of B6.
    QCOMPARE(column(desk.lineList(), TfrmBookFF::QuantityColumn), QStringList({"2", "1"}));
    // F5 asks for confirmation, then saves every line.
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(),
        QStringList({"该读者已经挂失！", "发放数量输入错误！", "此书馆内剩余数量小于发放数量！", "是否确定书籍发放？",
            "书籍发放成功！"}));
    // All 3 copies of B6 went out, 2 + 1, leaving 0 on the shelf.
    QCOMPARE(lib.db->scalar(R"(select "馆内剩余" from "书籍资料" where "书籍编号"='B6')").toInt(), 0);
    QCOMPARE(
        lib.db->scalar(R"(select sum("发放数量") from "书籍发放" where "读者编号"='R1' and "读者姓名"='张三')").toInt(),
        3);
    QCOMPARE(desk.lineList()->topLevelItemCount(), 0);
    // The lines were cleared after saving, so F5 on an empty list only prompts.
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts().last(), QString("请输入书籍信息！"));

    auto &list = lib.make<TfrmBookFFman>();
    list.show();
    // Two distribution rows, one for each saved line.
    QCOMPARE(list.grid()->rowCount(), 2);
    type(list.readerSearch(), "张");
    QCOMPARE(list.grid()->rowCount(), 2);
    type(list.bookSearch(), "B1");
    QCOMPARE(list.grid()->rowCount(), 0);
    // Hiding the editing panel turns the list into its query form with a new title.
    list.hideEditing();
    QCOMPARE(list.windowTitle(), QString("书籍发放查询"));
    QVERIFY(!list.editingVisible());
}

void TestCirculationLists::listsEditCellsInPlace()
{
    DESK_LIBRARY(lib);
    lib.start(QDate(2026, 5, 1));
    // One fine of 25 for R1 and one write-off of B2, both dated today.
    saveLossFine(*lib.db, kDeskOperator, {"R1", "25", "红楼梦", QDate(2026, 5, 1), ""});
    writeOffItem(*lib.db, kDeskOperator, bookKind(), {bookId(*lib.db, "B2"), QDate(2026, 5, 1), "破损", "", true});
    auto &messages = lib.messages();

    auto &fines = lib.make<Tfrmfk>();
    fines.show();
    fines.grid()->setCurrentRow(0);
    // The reader's name follows the reader number, so it cannot be edited directly.
    QVERIFY(!fines.editCell("读者姓名")); // comes with the reader
    QVERIFY(fines.editCell("罚款金额"));
    QCOMPARE(fines.cellEditor()->text(), QString("25.00"));
    fines.cellEditor()->setText("abc");
    // Return commits the edit; "abc" is refused and the editor stays open.
    QTest::keyClick(fines.cellEditor(), Qt::Key_Return);
    QCOMPARE(messages.texts().last(), QString("罚款金额输入错误！"));
    QVERIFY(fines.cellEditor()); // still being typed
    fines.cellEditor()->setText("30");
    QTest::keyClick(fines.cellEditor(), Qt::Key_Return);
    QVERIFY(!fines.cellEditor());
    // 30 is stored as 3000 fen.
    QCOMPARE(Money::fromVariant(fines.grid()->currentValue("罚款金额")).fen(), 3000);
    // Typing into the reader's cell opens it; Esc drops the typing.
    fines.grid()->view()->setCurrentIndex(fines.grid()->model()->index(0, fines.grid()->model()->columnOf("读者编号")));
    // A plain key press on the reader cell opens the editor holding the typed lower-case letter.
    QTest::keyClick(fines.grid()->view(), Qt::Key_R);
    QVERIFY(fines.cellEditor());
    QCOMPARE(fines.cellEditor()->text(), QString("r"));
    // Esc drops the typing and keeps R1 in the cell.
    QTest::keyClick(fines.cellEditor(), Qt::Key_Escape);
    QVERIFY(!fines.cellEditor());
    QVERIFY(fines.isVisible());
    QCOMPARE(fines.grid()->currentValue("读者编号").toString(), QString("R1"));
    QVERIFY(fines.editCell("读者编号"));
    fines.cellEditor()->setText("R2");
    QVERIFY(fines.commitEdit());
    // Committing a reader number refills the name from that reader.
    QCOMPARE(fines.grid()->currentValue("读者姓名").toString(), QString("李四"));

    auto &writeOffs = lib.make<TfrmBookZxMan>();
    writeOffs.show();
    writeOffs.grid()->setCurrentRow(0);
    QVERIFY(!writeOffs.editCell("书籍名称"));
    QVERIFY(writeOffs.editCell("注销日期"));
    QCOMPARE(writeOffs.cellEditor()->text(), QString("2026-05-01"));
    // Month 13 fails the date check, so the commit returns false.
    writeOffs.cellEditor()->setText("2026-13-01");
    QVERIFY(!writeOffs.commitEdit());
    QCOMPARE(messages.texts().last(), QString("注销日期输入错误！"));
    writeOffs.cellEditor()->setText("2026-04-30");
    QVERIFY(writeOffs.commitEdit());
    QCOMPARE(dateFromDb(lib.db->scalar(R"(select "注销日期" from "书籍注销")")), QDate(2026, 4, 30));
    // Query mode edits nothing.
    writeOffs.hideEditing();
    QVERIFY(!writeOffs.editCell("注销原因"));

    auto &distributions = lib.make<TfrmBookFFman>();
    // A distribution to a class name with an empty reader number.
    distribute(*lib.db, kDeskOperator, {"", "初一(2)班", "学生"}, {{*bookById(*lib.db, bookId(*lib.db, "B6")), 1}},
        false, QDate(2026, 5, 1));
    distributions.show();
    distributions.grid()->setCurrentRow(0);
    // The quantity cannot be edited in place, but the reader number can.
    QVERIFY(!distributions.editCell("发放数量"));
    QVERIFY(distributions.editCell("读者编号"));
    distributions.cellEditor()->setText("R1");
    QVERIFY(distributions.commitEdit());
    QCOMPARE(lib.db->scalar(R"(select "读者姓名" from "书籍发放")").toString(), QString("张三"));
    // Closing the list stores the cell being typed.
    QVERIFY(distributions.editCell("读者姓名"));
    distributions.cellEditor()->setText("初一(3)班");
    // Closing the list commits the open editor, so the typed name is saved.
    distributions.close();
    QCOMPARE(lib.db->scalar(R"(select "读者姓名" from "书籍发放")").toString(), QString("初一(3)班"));
}

void TestCirculationLists::oldDataCleanup()
{
    DESK_LIBRARY(lib);
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1")}, true, kLendingDay);
    // B1's loan is returned on 04-05, which creates the single return row to clean.
    returnLoans(
        *lib.db, kDeskOperator, "R1", {openLoansOfReader(*lib.db, "R1").first().serial}, true, QDate(2026, 4, 5));
    AppContext &ctx = lib.start(QDate(2026, 4, 5));
    auto &messages = lib.messages();
    {
        // Nothing ticked: done all the same.
        TfrmClear dialog(ctx);
        dialog.show();
        // The from-date starts at today, 04-05.
        QCOMPARE(dialog.fromDate()->date(), QDate(2026, 4, 5));
        // With nothing ticked, start still reports completion and closes the dialog.
        click(dialog, "start");
        QCOMPARE(messages.texts(), QStringList({"操作完成！"}));
        QVERIFY(!dialog.isVisible());
    }
    auto &dialog = lib.make<TfrmClear>();
    dialog.show();
    dialog.bookReturns()->setChecked(true);
    messages.shown.clear();
    // "no" answers both the backup question and the confirmation, so the row stays.
    messages.answer = false; // no backup, and no to the question: nothing goes
    click(dialog, "start");
    QCOMPARE(lib.db->scalar(R"(select count(*) from "书籍归还清单")").toInt(), 1);
    // Start closed the dialog, so it is shown and ticked again.
    dialog.show();
    dialog.bookReturns()->setChecked(true);
    messages.shown.clear();
    messages.answer = true;
    click(dialog, "start");
    // The confirmation names the row count before deleting.
    QCOMPARE(messages.texts(),
        QStringList({"清理之前是否先备份数据库？", "共有1条记录将被删除。\n是否确定清理书籍归还记录？", "操作完成！"}));
    QCOMPARE(lib.db->scalar(R"(select count(*) from "书籍归还清单")").toInt(), 0);
}

// Builds the test executable's main for this class.
TUSHU_SCREEN_TEST_MAIN(TestCirculationLists)
#include "tst_circulation_lists.moc"
