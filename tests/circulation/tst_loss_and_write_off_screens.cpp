// The loss fine dialog and list, and the write-off dialog and list.

#include "desk_library.h"

#include "loss_fine_dialog.h"
#include "loss_fine_list.h"
#include "write_off_dialog.h"
#include "write_off_list.h"
#include "circulation_hooks.h"
#include "loans.h"
#include "list_grid.h"
#include "paged_model.h"
#include "dates.h"
#include "money.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

using namespace tushu;
using namespace tushu::circulation;
using namespace tushu::test;
using namespace tushu::ui;

// Drives the loss-fine screens TfrmAddFk and Tfrmfk and the write-off screens TfrmbookZx and
// TfrmBookZxMan through a DESK_LIBRARY fixture, checking widgets, the recorded messages and the
// rows left in the database.
class TestLossAndWriteOffScreens : public QObject {
    Q_OBJECT

private slots:
    // Qt runs cleanup after every test function, so Clock::reset keeps one test's clock from
    // reaching the next.
    void cleanup() { Clock::reset(); }
    void lossFineDialogAndList();
    void writeOffDialogAndList();
    void lossFineWritesTheLostBookOff();
};

void TestLossAndWriteOffScreens::lossFineDialogAndList()
{
    DESK_LIBRARY(lib);
    lib.start(QDate(2026, 5, 1));
    auto &messages = lib.messages();
    struct Deduction {
        QString reader;
        Money amount;
        QString note;
    };
    QList<Deduction> deductions;
    // The current hooks are kept and put back before the list part, because the recorder below
    // captures the local deductions list by reference and must not stay installed after this
    // function returns.
    const CirculationHooks saved = circulationHooks();
    CirculationHooks hooks;
    // The recorder only appends each call, so the deduct button can be checked by reader, amount
    // and note without touching any deposit.
    hooks.deductDeposit = [&](QWidget *, const QString &reader, Money amount, const QString &note) {
        deductions.append({reader, amount, note});
    };
    setCirculationHooks(hooks);

    auto &dialog = lib.open<TfrmAddFk>();
    QCOMPARE(dialog.windowTitle(), QString("丢失罚款"));
    QCOMPARE(dialog.amountBox()->text(), QString("0"));
    QCOMPARE(dialog.dateBox()->date(), QDate(2026, 5, 1));
    // A number typed without Enter is no reader yet.
    dialog.numberBox()->setText("R1");
    // Gives the first recorded message, the request for a reader number; the saves here and at the
    // next two calls each add one refusal, in the order checked further down.
    dialog.save();
    // Unlike setText above, type makes the number count: the reader is looked up, name and type
    // are filled, and focus moves to the amount box.
    type(dialog.numberBox(), "R1");
    QCOMPARE(dialog.nameBox()->text(), QString("张三"));
    QCOMPARE(dialog.typeBox()->text(), QString("二本"));
    QCOMPARE(QApplication::focusWidget(), dialog.amountBox());
    dialog.save(); // amount 0
    dialog.amountBox()->setText("abc");
    dialog.save();
    // Editing the number lets the reader go.
    dialog.numberBox()->setFocus();
    // A single Backspace is enough to drop the looked-up reader and blank the name.
    QTest::keyClick(dialog.numberBox(), Qt::Key_Backspace);
    QCOMPARE(dialog.nameBox()->text(), QString());
    type(dialog.numberBox(), "R2");
    dialog.amountBox()->setText("12.5");
    dialog.titleBox()->setText("水浒传");
    keepScreenshot(dialog, "loss_fine_dialog");
    // Deduct hands over 12.5 as 1250 fen with a note built from the title, and writes no fine row,
    // as the zero count below shows.
    click(dialog, "deduct");
    QCOMPARE(deductions.size(), 1);
    QCOMPARE(deductions.first().reader, QString("R2"));
    QCOMPARE(deductions.first().amount.fen(), 1250);
    QCOMPARE(deductions.first().note, QString("丢失罚款,书名:水浒传"));
    QCOMPARE(lib.db->scalar(R"(select count(*) from "丢失罚款")").toInt(), 0);
    QVERIFY(dialog.save());
    QCOMPARE(
        messages.texts(), QStringList({"请先输入读者编号！", "请输入罚款金额！", "罚款金额输入错误！", "操作成功！"}));
    QCOMPARE(messages.shown.last().kind, ui::MessageKind::Warning);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(lib.db->scalar(R"(select "读者姓名" from "丢失罚款" where "读者编号"='R2')").toString(), QString("李四"));
    setCirculationHooks(saved);

    // The list starts with the one fine saved above; searching R1 by number empties it, yet a name
    // search finds R2's row while R1 is still in the number box.
    auto &list = lib.make<Tfrmfk>();
    list.show();
    QCOMPARE(list.grid()->rowCount(), 1);
    type(list.numberSearch(), "R1");
    QCOMPARE(list.grid()->rowCount(), 0);
    type(list.nameSearch(), "李");
    QCOMPARE(list.grid()->rowCount(), 1);
    // A range starting the day after the fine's date leaves its row out once searchDates applies
    // the two boxes.
    list.fromDate()->setDate(QDate(2026, 5, 2));
    list.toDate()->setDate(QDate(2026, 5, 3));
    list.searchDates();
    QCOMPARE(list.grid()->rowCount(), 0);
    list.showAll();
    list.grid()->setCurrentRow(0);
    // The message recorder answers the confirmation with yes, so the row is gone afterwards.
    list.deleteFine();
    QCOMPARE(messages.texts().last(), QString("是否确定删除？"));
    QCOMPARE(list.grid()->rowCount(), 0);
}

void TestLossAndWriteOffScreens::writeOffDialogAndList()
{
    DESK_LIBRARY(lib);
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1")}, true, kLendingDay);
    lib.start(QDate(2026, 4, 5));
    auto &dialog = lib.open<TfrmbookZx>();
    auto &messages = lib.messages();
    QCOMPARE(dialog.windowTitle(), QString("书籍注销"));
    // Ok with no book looked up gives the first message, and the unknown number gives the second.
    click(dialog, "ok");
    type(dialog.numberBox(), "NOPE");
    // A lent book asks first; No clears the dialog.
    messages.answer = false;
    // Lower-case b1 still finds B1; the same question is asked on both tries, which is why it
    // appears twice in the expected messages.
    type(dialog.numberBox(), "b1");
    QCOMPARE(dialog.numberBox()->text(), QString());
    messages.answer = true;
    type(dialog.numberBox(), "b1");
    QCOMPARE(dialog.field("书籍名称")->text(), QString("红楼梦"));
    QCOMPARE(dialog.field("书籍价格")->text(), QString("25.00"));
    dialog.reasonBox()->setText("遗失");
    click(dialog, "ok");
    QCOMPARE(messages.texts(),
        QStringList({"请查找要注销的书籍！", "没有找到该书籍编号！", "此书已经被借出！是否继续注销？",
            "此书已经被借出！是否继续注销？", "是否确定注销当前书籍？", "书籍注销成功！"}));
    // Writing off a lent copy also ends R1's loan, and bookId gives 0 once B1 has left the
    // catalogue.
    QCOMPARE(openLoanCount(*lib.db, "R1"), 0);
    QCOMPARE(bookId(*lib.db, "B1"), 0);

    auto &list = lib.make<TfrmBookZxMan>();
    list.show();
    QCOMPARE(list.grid()->rowCount(), 1);
    QCOMPARE(list.grid()->model()->row(0).value("注销原因").toString(), QString("遗失"));
    QCOMPARE(list.grid()->model()->row(0).value("操作员").toString(), kDeskOperator.name);
    keepScreenshot(list, "write_off_list");
    list.grid()->setCurrentRow(0);
    // Reshelving removes the row from this list and puts B1 back, so its id is positive again.
    list.reshelveCurrent();
    QCOMPARE(messages.texts().last(), QString("书籍上架成功！"));
    QCOMPARE(list.grid()->rowCount(), 0);
    QVERIFY(bookId(*lib.db, "B1") > 0);
    list.hideEditing();
    QCOMPARE(list.windowTitle(), QString("书籍注销查询"));
    QVERIFY(!list.editingVisible());
}

// R1 holds B1 and B2; picking one in the lost-book box ties the fine to that loan and offers to
// write the copy off.
void TestLossAndWriteOffScreens::lossFineWritesTheLostBookOff()
{
    DESK_LIBRARY(lib);
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1"), bookId(*lib.db, "B2")}, true, kLendingDay);
    lib.start(QDate(2026, 5, 1));
    auto &dialog = lib.open<TfrmAddFk>();
    auto &messages = lib.messages();
    dialog.titleBox()->setText("某书");
    type(dialog.numberBox(), "R1");
    // The reader's open loans are offered; what was typed stays until one is picked.
    QCOMPARE(dialog.lostBookBox()->count(), 2);
    QCOMPARE(dialog.lostBookBox()->itemText(0), QString("【B1】红楼梦 上"));
    QCOMPARE(dialog.titleBox()->text(), QString("某书"));
    // Write-off stays disabled until a loan is picked, then is enabled and already ticked.
    QVERIFY(!dialog.writeOffBox()->isEnabled());
    dialog.lostBookBox()->setCurrentIndex(0);
    QVERIFY(dialog.pickedLoan() > 0);
    QVERIFY(dialog.writeOffBox()->isEnabled());
    QVERIFY(dialog.writeOffBox()->isChecked());
    QCOMPARE(dialog.bookTitle(), QString("红楼梦 上"));
    dialog.amountBox()->setText("25");
    QVERIFY(dialog.save());
    QCOMPARE(messages.texts(), QStringList {"操作成功！"});
    // The loan ended with the fine and the lost copy is written off; the other loan stays.
    QCOMPARE(openLoanCount(*lib.db, "R1"), 1);
    QCOMPARE(bookId(*lib.db, "B1"), 0);
    // The fine row stores the picked loan's title instead of the text typed first, and the
    // write-off row carries the reason 丢失.
    QCOMPARE(lib.db->scalar(R"(select "书籍名称" from "丢失罚款")").toString(), QString("红楼梦 上"));
    QCOMPARE(lib.db->scalar(R"(select "注销原因" from "书籍注销" where "书籍编号"='B1')").toString(), QString("丢失"));

    // Typed over, the name is free text again and nothing is written off.
    showDesk(dialog);
    type(dialog.numberBox(), "R1");
    dialog.lostBookBox()->setCurrentIndex(0);
    dialog.titleBox()->setText("水浒传（旧版）");
    QCOMPARE(dialog.pickedLoan(), qint64(0));
    QVERIFY(!dialog.writeOffBox()->isEnabled());
    dialog.amountBox()->setText("5");
    QVERIFY(dialog.save());
    QCOMPARE(openLoanCount(*lib.db, "R1"), 1);
    QVERIFY(bookId(*lib.db, "B2") > 0);
}

TUSHU_SCREEN_TEST_MAIN(TestLossAndWriteOffScreens)
#include "tst_loss_and_write_off_screens.moc"
