// The return desks of books and periodicals: the loans listed with their rent and fines, the
// scan that finds the holder, the ticks and the totals.

#include "desk_library.h"

#include "return_desk.h"
#include "periodical_desks.h"
#include "circulation_hooks.h"
#include "loans.h"
#include "dates.h"
#include "money.h"
#include "states.h"

#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTreeWidget>

using namespace tushu;
using namespace tushu::circulation;
using namespace tushu::test;
using namespace tushu::ui;

class TestReturnDesk : public QObject {
    Q_OBJECT

private slots:
    // Resets Clock after each test function, so a day fixed by one test does not reach the next.
    void cleanup() { Clock::reset(); }
    void returnListsAllLoans();
    void returnBookScanFindsTheHolder();
    void returnScanningBookByBook();
    void theScannedBookIsTheRowInView();
    void periodicalReturnWithAmounts();
};

void TestReturnDesk::returnListsAllLoans()
{
    DESK_LIBRARY(lib);
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1")}, true, kLendingDay); // due 03-31
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B2")}, true, QDate(2026, 3, 20)); // due 04-19
    AppContext &ctx = lib.start(QDate(2026, 4, 5));
    // With returnMode 1, typing a reader lists all of that reader's loans, ticked; mode 0, tested
    // further down, lists only books scanned after the reader.
    ctx.settings().returnMode = 1;
    auto &desk = lib.open<Tfrmbookreturn>();
    auto &messages = lib.messages();
    QCOMPARE(desk.windowTitle(), QString("书籍归还"));

    type(desk.readerBox(), "R1");
    QCOMPARE(field(desk, "name"), QString("张三"));
    QCOMPARE(field(desk, "type"), QString("二本"));
    QCOMPARE(field(desk, "count"), QString("2"));
    QTreeWidget *list = desk.loanList();
    QCOMPARE(list->topLevelItemCount(), 2);
    using C = Tfrmbookreturn;
    QCOMPARE(column(list, C::NumberColumn), QStringList({"B1", "B2"}));
    QCOMPARE(column(list, C::LentColumn), QStringList({"2026-03-01", "2026-03-20"}));
    QCOMPARE(column(list, C::DueColumn), QStringList({"2026-03-31", "2026-04-19"}));
    // B1 ran 35 days, but days and rent stop at the due date: 30 days at 10 fen is 3.00. The 5
    // days past 03-31 are fined at 50 fen a day, 2.50. B2 ran 16 days, 1.60, and is not overdue.
    QCOMPARE(column(list, C::DaysColumn), QStringList({"30", "16"}));
    QCOMPARE(column(list, C::RentColumn), QStringList({"3.00", "1.60"}));
    QCOMPARE(column(list, C::OverdueColumn), QStringList({"5", "未超期"}));
    QCOMPARE(column(list, C::FineColumn), QStringList({"2.50", "0.00"}));
    QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Checked);
    QCOMPARE(list->topLevelItem(1)->checkState(0), Qt::Checked);
    // With both ticked: fines 2.50, rent 3.00 + 1.60 = 4.60, total 7.10.
    QCOMPARE(desk.fineTotal()->text(), QString("2.50"));
    QCOMPARE(desk.rentTotal()->text(), QString("4.60"));
    QCOMPARE(desk.total()->text(), QString("7.10"));

    // The totals follow the ticks.
    list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    // B2 had no fine, so unticking it drops only its 1.60 rent.
    QCOMPARE(desk.fineTotal()->text(), QString("2.50"));
    QCOMPARE(desk.rentTotal()->text(), QString("3.00"));
    QCOMPARE(desk.total()->text(), QString("5.50"));
    click(desk, "untickAll");
    QCOMPARE(desk.fineTotal()->text(), QString("0.00"));
    QCOMPARE(desk.rentTotal()->text(), QString("0.00"));
    QCOMPARE(desk.total()->text(), QString("0.00"));
    // With nothing ticked, F5 is refused and nothing is returned.
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(), QStringList {"请选中要归还的书籍！"});
    click(desk, "tickAll");
    QCOMPARE(desk.total()->text(), QString("7.10"));
    list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);

    // 从押金里扣 hands the total to the deposit screen, when there is one.
    messages.shown.clear();
    // The desk has no deductDeposit hook yet, so the button only raises one warning.
    click(desk, "deduct");
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().kind, ui::MessageKind::Warning);
    QString deductedFrom, note;
    Money deducted;
    CirculationHooks hooks;
    hooks.deductDeposit = [&](QWidget *, const QString &reader, Money amount, const QString &text) {
        deductedFrom = reader;
        deducted = amount;
        note = text;
    };
    desk.setHooks(hooks);
    click(desk, "deduct");
    QCOMPARE(deductedFrom, QString("R1"));
    // B2 is unticked again, so 5.50 is handed over, in fen: B1's 3.00 rent plus its 2.50 fine.
    QCOMPARE(deducted.fen(), 550);
    QCOMPARE(note, QString("书籍租金罚款"));

    // F5 returns the ticked loan only.
    messages.shown.clear();
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(), QStringList {"书籍归还成功！"});
    QCOMPARE(messages.shown.first().kind, ui::MessageKind::Information);
    // There is one return row only, B1's. It holds the lending date, the return day, the same
    // days, overdue text and amounts the list showed, and the desk operator's name.
    QSqlQuery r
        = lib.db->exec(R"(select "读者索引","借阅日期","归还日期","借出天数","超期天数","租金金额","罚款金额","操作员"
                                  from "书籍归还清单")");
    QVERIFY(r.next());
    QCOMPARE(r.value(0).toString(), QString("R1"));
    QCOMPARE(dateFromDb(r.value(1)), kLendingDay);
    QCOMPARE(dateFromDb(r.value(2)), QDate(2026, 4, 5));
    QCOMPARE(r.value(3).toInt(), 30);
    QCOMPARE(r.value(4).toString(), QString("5"));
    QCOMPARE(Money::fromVariant(r.value(5)).fen(), 300);
    QCOMPARE(Money::fromVariant(r.value(6)).fen(), 250);
    QCOMPARE(r.value(7).toString(), QString("借还员"));
    QVERIFY(!r.next());
    // B2 stays out, and B1 is back on the shelf.
    QCOMPARE(openLoanCount(*lib.db, "R1"), 1);
    QCOMPARE(lib.db->scalar(R"(select "在馆状态" from "书籍资料" where "书籍编号"='B1')").toString(), QString("在馆"));
    // After returning, the list and totals are emptied although B2 is still lent.
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(desk.total()->text(), QString("0.00"));

    // The refusals of the return.
    messages.shown.clear();
    // With no reader or book typed, F5 is refused; R2, who has nothing lent, is refused on typing
    // and again, with other words, on F5.
    press(desk, Qt::Key_F5);
    type(desk.readerBox(), "R2");
    QCOMPARE(messages.texts(), QStringList({"请先输入读者编号或书籍编号！", "该读者还未借阅书籍！"}));
    QCOMPARE(messages.shown.last().kind, ui::MessageKind::Information);
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts().last(), QString("该读者没有借阅图书！"));
}

void TestReturnDesk::returnBookScanFindsTheHolder()
{
    DESK_LIBRARY(lib);
    // One-to-many: copies of B6 are out with two readers.
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B6"), bookId(*lib.db, "B1")}, false, kLendingDay);
    lendBooks(*lib.db, kDeskOperator, "R2", {bookId(*lib.db, "B6")}, false, kLendingDay);
    AppContext &ctx = lib.start(QDate(2026, 3, 31));
    // oneToOne 0 makes B6 a title whose copies can be out with several readers at once.
    ctx.settings().oneToOne = 0;
    ctx.settings().returnMode = 1;
    auto &desk = lib.open<Tfrmbookreturn>();
    auto &messages = lib.messages();

    // An unknown number and a number that is not lent get different refusals.
    type(desk.bookBox(), "B9");
    type(desk.bookBox(), "B5");
    QCOMPARE(messages.texts(), QStringList({"没有找到该书籍编号！", "此书还没有借出！"}));
    // A copy only R1 holds: R1 and all of R1's loans, ticked.
    type(desk.bookBox(), "b1");
    // Lowercase b1 still finds B1, and the holder's number is filled into the reader box.
    QCOMPARE(desk.readerBox()->text(), QString("R1"));
    QCOMPARE(desk.listedLoans().size(), 2);
    QCOMPARE(desk.tickedLoans().size(), 2);
    // Returned on the due day 03-31, 30 days after 03-01: 3.00 rent each and nothing overdue.
    QCOMPARE(column(desk.loanList(), Tfrmbookreturn::OverdueColumn), QStringList({"未超期", "未超期"}));
    QCOMPARE(column(desk.loanList(), Tfrmbookreturn::RentColumn), QStringList({"3.00", "3.00"}));
    // A title two readers hold: the operator says whose copy came back.
    QStringList offered;
    CirculationHooks hooks;
    // The hook is shown every open loan of B6, here R1's then R2's, and answers with the index of
    // the loan to return, 1 for R2.
    hooks.chooseHolder = [&](QWidget *, const QList<OpenLoan> &loans) -> std::optional<int> {
        for (const OpenLoan &l : loans)
            offered << l.reader;
        return int(offered.indexOf("R2"));
    };
    desk.setHooks(hooks);
    type(desk.bookBox(), "B6");
    QCOMPARE(offered, QStringList({"R1", "R2"}));
    QCOMPARE(desk.readerBox()->text(), QString("R2"));
    // The desk switches to R2 and lists the B6 loan.
    QCOMPARE(column(desk.loanList(), Tfrmbookreturn::NumberColumn), QStringList {"B6"});
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts().last(), QString("书籍归还成功！"));
    // R1 keeps both loans: only R2's copy of B6 came back.
    QCOMPARE(openLoanCount(*lib.db, "R1"), 2);
    QCOMPARE(openLoanCount(*lib.db, "R2"), 0);
    QCOMPARE(lib.db->scalar(R"(select "馆内剩余" from "书籍资料" where "书籍编号"='B6')").toInt(), 2);
}

void TestReturnDesk::returnScanningBookByBook()
{
    DESK_LIBRARY(lib);
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1"), bookId(*lib.db, "B2")}, true, kLendingDay);
    lendBooks(*lib.db, kDeskOperator, "R2", {bookId(*lib.db, "B5")}, true, kLendingDay);
    AppContext &ctx = lib.start(QDate(2026, 4, 1));
    // In mode 0 the reader must come first, and then each returned book is scanned into the list.
    ctx.settings().returnMode = 0;
    auto &desk = lib.open<Tfrmbookreturn>();
    auto &messages = lib.messages();

    type(desk.bookBox(), "B1");
    QCOMPARE(messages.texts(), QStringList {"请先输入读者编号！"});
    type(desk.readerBox(), "R1");
    QCOMPARE(desk.loanList()->topLevelItemCount(), 0);
    // Typing the reader lists nothing yet and moves focus to the book box, ready for scanning.
    QCOMPARE(QApplication::focusWidget(), desk.bookBox());
    type(desk.bookBox(), "B1");
    QCOMPARE(column(desk.loanList(), Tfrmbookreturn::DaysColumn), QStringList {"30"});
    // Due 03-31 and returned 04-01: 30 rent days, 3.00, and one overdue day, 0.50, for a total of
    // 3.50.
    QCOMPARE(column(desk.loanList(), Tfrmbookreturn::OverdueColumn), QStringList {"1"});
    QCOMPARE(desk.total()->text(), QString("3.50"));
    // Scanned twice, listed once; another reader's book adds nothing, silently.
    type(desk.bookBox(), "B1");
    type(desk.bookBox(), "B5");
    QCOMPARE(desk.listedLoans().size(), 1);
    QCOMPARE(desk.total()->text(), QString("3.50"));
    // The messages still hold only the first refusal.
    QCOMPARE(messages.texts().size(), 1);
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts().last(), QString("书籍归还成功！"));
    QCOMPARE(lib.db->scalar(R"(select count(*) from "书籍归还清单")").toInt(), 1);
    // Only B1 was returned; R1's B2 stays out.
    QCOMPARE(openLoanCount(*lib.db, "R1"), 1);
}

void TestReturnDesk::theScannedBookIsTheRowInView()
{
    DESK_LIBRARY(lib);
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1")}, true, kLendingDay);
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B2")}, true, kLendingDay.addDays(1));
    AppContext &ctx = lib.start(kLendingDay.addDays(5));
    ctx.settings().returnMode = 1;
    auto &desk = lib.open<Tfrmbookreturn>();
    auto &messages = lib.messages();
    // Whatever the previous scan selected, each scan relists both loans and makes the scanned one
    // current; b1 is matched as B1.
    for (const char *scanned : {"B2", "b1", "B2"}) {
        type(desk.bookBox(), scanned);
        // All of the reader's loans, ticked, as before; the scanned one is selected.
        QCOMPARE(column(desk.loanList(), Tfrmbookreturn::NumberColumn), QStringList({"B1", "B2"}));
        QCOMPARE(desk.tickedLoans().size(), 2);
        QTreeWidgetItem *current = desk.loanList()->currentItem();
        QVERIFY(current);
        QCOMPARE(current->text(Tfrmbookreturn::NumberColumn), QString(scanned).toUpper());
        QVERIFY(current->isSelected());
    }
    // None of the scans gives a message.
    QCOMPARE(messages.texts(), QStringList());
}

void TestReturnDesk::periodicalReturnWithAmounts()
{
    DESK_LIBRARY(lib, fillPeriodicals);
    lendBooks(*lib.db, kDeskOperator, "P1", {periodicalId(*lib.db, "Q1")}, true, kLendingDay, periodicalKind());
    // The due date is set to 03-31 so that, returned on 04-05, the loan is 5 days overdue.
    lib.db->exec(R"(update "期刊借阅清单" set "应还日期"=?)", {dateToDb(QDate(2026, 3, 31))});
    AppContext &ctx = lib.start(QDate(2026, 4, 5));
    ctx.settings().returnMode = 1;
    auto &messages = lib.messages();
    struct Deduction {
        QString reader;
        Money amount;
        QString note;
    };
    QList<Deduction> deductions;
    // The desk is made, given its hooks and only then shown.
    auto &desk = lib.make<Tfrmqikanreturn>();
    CirculationHooks hooks;
    hooks.deductDeposit = [&](QWidget *, const QString &reader, Money amount, const QString &note) {
        deductions.append({reader, amount, note});
    };
    desk.setHooks(hooks);
    showDesk(desk);
    QCOMPARE(desk.windowTitle(), QString("期刊归还"));

    type(desk.bookBox(), "Q2"); // not lent
    type(desk.bookBox(), "NOSUCH"); // no such periodical: not lent either
    type(desk.bookBox(), "q1"); // finds the holder
    // The periodical desk answers an unknown number with the same not-lent refusal as Q2, whereas
    // the book desk has a not-found text of its own.
    QCOMPARE(desk.readerBox()->text(), QString("P1"));
    QCOMPARE(field(desk, "name"), QString("钱七"));
    QTreeWidget *list = desk.loanList();
    using C = Tfrmqikanreturn;
    QCOMPARE(column(list, C::NumberColumn), QStringList({"Q1"}));
    // The book desk's rates apply: 30 days at 10 fen is 3.00, and 5 overdue days at 50 fen is
    // 2.50.
    QCOMPARE(column(list, C::DaysColumn), QStringList({"30"}));
    QCOMPARE(column(list, C::RentColumn), QStringList({"3.00"}));
    QCOMPARE(column(list, C::OverdueColumn), QStringList({"5"}));
    QCOMPARE(column(list, C::FineColumn), QStringList({"2.50"}));
    QCOMPARE(desk.fineTotal()->text(), QString("2.50"));
    QCOMPARE(desk.rentTotal()->text(), QString("3.00"));
    QCOMPARE(desk.total()->text(), QString("5.50"));
    keepScreenshot(desk, "periodical_return");
    click(desk, "deduct");
    // The single deduction carries P1, the whole 5.50 and the periodical note.
    QCOMPARE(deductions.size(), 1);
    QCOMPARE(deductions.first().reader, QString("P1"));
    QCOMPARE(deductions.first().amount.fen(), 550);
    QCOMPARE(deductions.first().note, QString("期刊租金罚款"));

    press(desk, Qt::Key_F5);
    // The two scan refusals come first, then the success.
    QCOMPARE(messages.texts(), QStringList({"此期刊还没有借出！", "此期刊还没有借出！", "期刊归还成功！"}));
    QCOMPARE(
        lib.db->scalar(R"(select "罚款金额" from "期刊归还清单" where "读者索引"='P1')").toString().toDouble(), 2.5);
    QCOMPARE(lib.db->scalar(R"(select "在馆状态" from "期刊资料" where "期刊编号"='Q1')").toString(), state::kOnShelf);
    // A reader without periodical loans.
    type(desk.readerBox(), "P1");
    // With Q1 returned, P1 is refused on typing and again on F5.
    QCOMPARE(messages.texts().last(), QString("该读者还未借阅期刊！"));
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts().last(), QString("该读者没有借阅期刊！"));
}

TUSHU_SCREEN_TEST_MAIN(TestReturnDesk)
#include "tst_return_desk.moc"
