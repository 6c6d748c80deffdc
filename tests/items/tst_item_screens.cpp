#include "screen_test.h"
#include "app_library.h"
#include "item_fixture.h"

#include "clock.h"
#include "dates.h"
#include "item_lend_desk.h"
#include "item_loans.h"
#include "item_return_desk.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace tushu;
using namespace tushu::items;
using namespace tushu::test;
using apptest::MessageRecorder;

namespace {

void showDesk(QWidget &desk)
{
    desk.show();
    QApplication::setActiveWindow(&desk);
    QVERIFY(QTest::qWaitForWindowActive(&desk));
}

void type(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
}

void press(QWidget &desk, Qt::Key key)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &desk;
    QTest::keyClick(target, key);
}

QStringList column(QTreeWidget *list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

QString field(QWidget &desk, const char *name)
{
    auto *box = desk.findChild<QLineEdit *>(name);
    return box ? box->text() : QStringLiteral("<none>");
}

int loans(Database &db, const QString &reader)
{
    return db.scalar(R"(select count(*) from "音像借阅清单" where "读者索引"=?)", {reader}).toInt();
}

} // namespace

class TestItemScreens : public QObject {
    Q_OBJECT

private slots:
    void init() { Clock::setFixed(QDateTime(kLendingDay, QTime(9, 0))); }
    void cleanup() { Clock::reset(); }
    void lendingDesk();
    void lendingDeskRefusals();
    void returnDeskListsAllLoans();
    void returnDeskItemByItem();
};

void TestItemScreens::lendingDesk()
{
    APP_LIBRARY(lib);
    fillItems(*lib.db);
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    MessageRecorder messages;
    TfrmYinXiangLend desk(ctx);
    showDesk(desk);
    QCOMPARE(desk.windowTitle(), QString("音像、资料、物品借阅"));
    type(desk.readerBox(), " R1 ");
    QCOMPARE(desk.nameBox()->currentText(), QString("张三"));
    QCOMPARE(field(desk, "limit"), QString("1000"));
    QCOMPARE(field(desk, "days"), QString("1000"));
    QCOMPARE(field(desk, "open"), QString("0"));
    QCOMPARE(QApplication::focusWidget(), desk.itemBox());
    for (const char *n : {"Y1", "y1", "Y2", "Y6"})
        type(desk.itemBox(), n);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(column(desk.pendingList(), TfrmYinXiangLend::NumberColumn), QStringList({"Y1", "Y2", "Y6"}));
    QCOMPARE(column(desk.pendingList(), TfrmYinXiangLend::ClassColumn), QStringList({"电视剧", "动画", "其他"}));
    QCOMPARE(column(desk.pendingList(), TfrmYinXiangLend::PriceColumn), QStringList({"120.00", "45.50", "15.00"}));
    QCOMPARE(column(desk.pendingList(), TfrmYinXiangLend::DueColumn).first(), formatDate(kLendingDay.addDays(1000)));
    desk.pendingList()->setCurrentItem(desk.pendingList()->topLevelItem(1));
    press(desk, Qt::Key_F6);
    QCOMPARE(desk.pending().size(), 2);
    QCOMPARE(loans(*lib.db, "R1"), 0);
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(), QStringList {"借阅成功！"});
    QCOMPARE(messages.shown.first().kind, ui::MessageKind::Information);
    QCOMPARE(loans(*lib.db, "R1"), 2);
    QCOMPARE(desk.pendingList()->topLevelItemCount(), 0);
    QCOMPARE(desk.readerBox()->text(), QString());
}

void TestItemScreens::lendingDeskRefusals()
{
    APP_LIBRARY(lib);
    fillItems(*lib.db);
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    MessageRecorder messages;
    TfrmYinXiangLend desk(ctx);
    showDesk(desk);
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
    QCOMPARE(loans(*lib.db, "R2"), 0);
}

void TestItemScreens::returnDeskListsAllLoans()
{
    APP_LIBRARY(lib);
    fillItems(*lib.db);
    lendItems(
        *lib.db, kDeskOperator, "R1", {itemId(*lib.db, "Y1"), itemId(*lib.db, "Y2")}, true, kLendingDay.addDays(-10));
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    ctx.settings().returnMode = 1;
    MessageRecorder messages;
    TfrmYinXiangReturn desk(ctx);
    showDesk(desk);
    QCOMPARE(desk.windowTitle(), QString("音像、资料、物品归还"));
    type(desk.readerBox(), "R2");
    QCOMPARE(messages.texts(), QStringList {"该读者还未借阅音像资料物品！"});
    // Scanning an item finds its holder and lists his loans.
    type(desk.itemBox(), "y2");
    QCOMPARE(desk.readerBox()->text(), QString("R1"));
    QCOMPARE(field(desk, "count"), QString("2"));
    QCOMPARE(column(desk.loanList(), TfrmYinXiangReturn::NumberColumn), QStringList({"Y1", "Y2"}));
    QCOMPARE(column(desk.loanList(), TfrmYinXiangReturn::DaysColumn), QStringList({"10", "10"}));
    QCOMPARE(column(desk.loanList(), TfrmYinXiangReturn::OverdueColumn), QStringList({"未超期", "未超期"}));
    desk.loanList()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts().last(), QString("归还成功！"));
    QCOMPARE(loans(*lib.db, "R1"), 1);
    QCOMPARE(lib.db->scalar(R"(select "借出天数" from "音像归还清单")").toInt(), 10);
    type(desk.itemBox(), "Y2");
    QCOMPARE(messages.texts().last(), QString("还没有借出！"));
}

void TestItemScreens::returnDeskItemByItem()
{
    APP_LIBRARY(lib);
    fillItems(*lib.db);
    lendItems(*lib.db, kDeskOperator, "R1", {itemId(*lib.db, "Y1"), itemId(*lib.db, "Y2")}, true, kLendingDay);
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    ctx.settings().returnMode = 0;
    MessageRecorder messages;
    TfrmYinXiangReturn desk(ctx);
    showDesk(desk);
    press(desk, Qt::Key_F5);
    type(desk.readerBox(), "R1");
    QCOMPARE(desk.loanList()->topLevelItemCount(), 0);
    type(desk.itemBox(), "Y2");
    type(desk.itemBox(), "Y2");
    QCOMPARE(column(desk.loanList(), TfrmYinXiangReturn::NumberColumn), QStringList({"Y2"}));
    QCOMPARE(column(desk.loanList(), TfrmYinXiangReturn::DaysColumn), QStringList({"1"}));
    desk.tickAll(false);
    press(desk, Qt::Key_F5);
    desk.tickAll(true);
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(), QStringList({"请先输入读者编号或资料编号！", "请选中要归还的！", "归还成功！"}));
    QCOMPARE(loans(*lib.db, "R1"), 1);
}

TUSHU_SCREEN_TEST_MAIN(TestItemScreens)
#include "tst_item_screens.moc"
