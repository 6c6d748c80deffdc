// The renewal desks of books and periodicals.

#include "desk_library.h"

#include "renew_desk.h"
#include "periodical_desks.h"
#include "loans.h"
#include "dates.h"

#include <QLineEdit>
#include <QTreeWidget>

using namespace tushu;
using namespace tushu::circulation;
using namespace tushu::test;
using namespace tushu::ui;

class TestRenewDesk : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls cleanup after each test function; resetting Clock keeps a day fixed in one test
    // from reaching the next.
    void cleanup() { Clock::reset(); }
    void renewal();
    void periodicalRenewal();
};

void TestRenewDesk::renewal()
{
    DESK_LIBRARY(lib);
    // R1's two books are lent on kLendingDay, 03-01, and due 03-31, so on 04-05 both are overdue
    // yet still offered for renewal.
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1"), bookId(*lib.db, "B2")}, true, kLendingDay);
    lib.start(QDate(2026, 4, 5));
    auto &desk = lib.open<Tfrmbookxulend>();
    auto &messages = lib.messages();
    QCOMPARE(desk.windowTitle(), QString("书籍续借"));
    // F5 before a reader is typed and the expired card RX are the first two refusals checked
    // below.
    press(desk, Qt::Key_F5);
    type(desk.readerBox(), "RX");
    type(desk.readerBox(), "R1");
    QCOMPARE(field(desk, "name"), QString("张三"));
    QCOMPARE(field(desk, "limit"), QString("2"));
    QCOMPARE(field(desk, "days"), QString("30"));
    QCOMPARE(field(desk, "open"), QString("2"));
    QTreeWidget *list = desk.loanList();
    QCOMPARE(column(list, Tfrmbookxulend::NumberColumn), QStringList({"B1", "B2"}));
    QCOMPARE(column(list, Tfrmbookxulend::DueColumn), QStringList({"2026-03-31", "2026-03-31"}));
    QCOMPARE(column(list, Tfrmbookxulend::LentColumn), QStringList({"2026-03-01", "2026-03-01"}));
    QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
    // Rows start unticked, so this F5 is refused; ticking all and then none leaves only the row
    // ticked next, B1.
    press(desk, Qt::Key_F5);
    click(desk, "tickAll");
    click(desk, "untickAll");
    list->topLevelItem(0)->setCheckState(0, Qt::Checked);
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(),
        QStringList({"请先输入读者编号！", "该读者已经过期！", "请选中要续借的书籍！", "书籍续借成功！"}));
    // A renewal restarts the loan today with the reader's 30 days: 04-05 plus 30 is 05-05, and
    // only B1's row matches.
    QCOMPARE(lib.db
                 ->scalar(R"(select count(*) from "书籍借阅清单" where "借阅日期"=? and "应还日期"=?)",
                     {dateToDb(QDate(2026, 4, 5)), dateToDb(QDate(2026, 5, 5))})
                 .toInt(),
        1);
    // The lending count stays at the one lendBooks gave: renewing is not a new lending.
    QCOMPARE(lib.db->scalar(R"(select "借出次数" from "书籍资料" where "书籍编号"='B1')").toInt(), 1);
    // A successful renewal empties the list, B2's loan included.
    QCOMPARE(list->topLevelItemCount(), 0);
    // A reader without loans.
    type(desk.readerBox(), "R2");
    // R2 has no open loans, so F5 gives the no-loans refusal.
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts().last(), QString("该读者没有续借图书信息！"));
}

void TestRenewDesk::periodicalRenewal()
{
    DESK_LIBRARY(lib, fillPeriodicals);
    lendBooks(*lib.db, kDeskOperator, "P1", {periodicalId(*lib.db, "Q1")}, true, kLendingDay, periodicalKind());
    lib.start(QDate(2026, 4, 5));
    auto &desk = lib.open<Tfrmqikanxulend>();
    auto &messages = lib.messages();
    QCOMPARE(desk.windowTitle(), QString("期刊续借"));
    type(desk.readerBox(), "P1");
    // Periodicals are renewed for 15 days, so the due date checked below is 04-05 plus 15, which
    // is 04-20.
    QCOMPARE(field(desk, "days"), QString("15"));
    QTreeWidget *list = desk.loanList();
    QCOMPARE(column(list, Tfrmqikanxulend::NumberColumn), QStringList({"Q1"}));
    press(desk, Qt::Key_F5);
    click(desk, "tickAll");
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(), QStringList({"请选中要续借的期刊！", "期刊续借成功！"}));
    QCOMPARE(lib.db
                 ->scalar(R"(select count(*) from "期刊借阅清单" where "借阅日期"=? and "应还日期"=?)",
                     {dateToDb(QDate(2026, 4, 5)), dateToDb(QDate(2026, 4, 20))})
                 .toInt(),
        1);
    // R1 has book loans only, so the periodical desk finds nothing to renew.
    type(desk.readerBox(), "R1");
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts().last(), QString("该读者没有续借期刊信息！"));
}

TUSHU_SCREEN_TEST_MAIN(TestRenewDesk)
#include "tst_renew_desk.moc"
