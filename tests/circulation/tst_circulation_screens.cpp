/*
 * Drives the library's circulation screens through simulated keys and clicks: lending, returning
 * and renewing books and periodicals, reservations, pickers, overdue lists, loss fines,
 * distribution, write-offs and old-data cleanup. Each check covers both the widgets and the
 * database rows they write. Most tests follow the same order: build a fresh library with
 * APP_LIBRARY, fill it from the circulation or periodical fixture, and fix the clock with
 * setToday. They then call lib.start(), set the operator and open one screen. MessageRecorder
 * captures every message box with its kind and title, and its answer field decides Yes/No
 * questions. CirculationHooks stand in for the reader, book and holder pickers and the deposit
 * screen, set per desk with setHooks or process-wide with setCirculationHooks.
 */
#include "screen_test.h"
#include "app_library.h"
#include "circulation_fixture.h"

#include "loans_view.h"
#include "paged_model.h"
#include "book_picker.h"
#include "loans.h"
#include "lend_desk.h"
#include "return_desk.h"
#include "renew_desk.h"
#include "periodical_desks.h"
#include "overdue_list.h"
#include "loss_fine_dialog.h"
#include "loss_fine_list.h"
#include "loss_fines.h"
#include "distribution.h"
#include "write_offs.h"
#include "circulation_hooks.h"
#include "distribution_desk.h"
#include "distribution_list.h"
#include "write_off_dialog.h"
#include "write_off_list.h"
#include "cleanup_dialog.h"
#include <QCheckBox>
#include "clock.h"
#include "dates.h"
#include "desk_chooser.h"
#include "list_grid.h"
#include "book_search_picker.h"
#include "reservation_list.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QFont>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

using namespace tushu::ui;

using namespace tushu;
using namespace tushu::circulation;
using namespace tushu::test;
using apptest::MessageRecorder;

namespace {

// Fixes the static application clock at 09:00 of the given day, which is why the lending desk's
// clock label reads 09:00:00 and due dates count from that day; the cleanup slot undoes it after
// each test.
void setToday(const QDate &day)
{
    Clock::setFixed(QDateTime(day, QTime(9, 0)));
}

// Shows a desk as the operator sees it: the desk keys need the window to be active.
void showDesk(QWidget &desk)
{
    desk.show();
    QApplication::setActiveWindow(&desk);
    // Waits until the window system reports the desk active; if it never does, QVERIFY records a
    // failure and returns from this helper only, so the calling test carries on.
    QVERIFY(QTest::qWaitForWindowActive(&desk));
}

// Types into a box as the keyboard does (Chinese text too), replacing what it holds.
void typeText(QWidget *box, const QString &text)
{
    // Each character goes out as a press and a release with key code 0 and the character as event
    // text, so the box receives plain text input and no named key; characters go in at the cursor,
    // replacing only a selection the box already holds.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}

// Replaces the box's text and commits it with Return, as an operator typing a number and pressing
// Enter. selectAll lets the typed characters overwrite the old text; with empty text nothing is
// typed, so Delete removes the selection instead and Return then commits an empty box, which is
// how the empty-number refusals are reached.
void type(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    typeText(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Sends a function key to whatever child has focus, falling back to the desk itself when nothing
// has focus, so F5, F6 and F7 arrive where a real key press would.
void press(QWidget &desk, Qt::Key key)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &desk;
    QTest::keyClick(target, key);
}

// Collects one column of every top-level row, top to bottom, so a whole column can be checked
// against a QStringList in a single QCOMPARE; child rows are not read.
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

// Clicks a push button found by object name; if none exists, QVERIFY2 records a failure carrying
// the name and returns from this helper without clicking.
void click(QWidget &w, const char *name)
{
    auto *b = w.findChild<QPushButton *>(name);
    QVERIFY2(b, name);
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

// Qt Test runs each private slot as a test in declaration order and calls cleanup() after every
// one of them.
class TestCirculationScreens : public QObject {
    Q_OBJECT

private slots:
    // Clock::setFixed is static, so without this reset one test's fixed date would reach the next.
    void cleanup() { Clock::reset(); }
    void lendingTwoBooks();
    void lendingRefusals();
    void editingTheReaderLetsThePendingListGo();
    void nameListAndPickers();
    void loansView();
    void cardButtons();
    void returnListsAllLoans();
    void returnBookScanFindsTheHolder();
    void returnScanningBookByBook();
    void renewal();
    void reservationScreen();
    void deskChooser();
    void bookPicker();
    void severalBooksGoThroughTheCataloguePicker();
    void aBookNotOnTheShelfShowsWhoHasIt();
    void theScannedBookIsTheRowInView();
    void periodicalLending();
    void periodicalReturnWithAmounts();
    void periodicalRenewal();
    void overdueList();
    void lossFineDialogAndList();
    void distributionDeskAndList();
    void writeOffDialogAndList();
    void anUnknownReaderClearsTheBookLines();
    void lossFineWritesTheLostBookOff();
    void listsEditCellsInPlace();
    void oldDataCleanup();
};

// Lends two books to R1 in one pass: a reader lookup fills the panel, a number scan and a title
// search each add a row, and F5 writes both loans together.
void TestCirculationScreens::lendingTwoBooks()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    // The clock is fixed before lib.start(), so the desk's first clock label already shows the
    // lending day, 2026-03-01 09:00:00.
    setToday(kLendingDay);
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    MessageRecorder messages;
    TfrmbookLend desk(ctx);
    showDesk(desk);
    QCOMPARE(desk.windowTitle(), QString("书籍借阅"));
    QCOMPARE(desk.operatorLabel()->text(), QString("操作员：借还员"));
    QCOMPARE(desk.clockLabel()->text(), QString("2026-03-01 09:00:00"));

    // Enter in the reader box looks R1 up and fills the panel: limit 2, 30 days per loan, 0 open
    // loans; focus then moves to the book-number box so the next scan lands there.
    type(desk.readerBox(), "R1");
    QCOMPARE(desk.nameBox()->currentText(), QString("张三"));
    QCOMPARE(field(desk, "type"), QString("二本"));
    QCOMPARE(field(desk, "sex"), QString("男"));
    QCOMPARE(field(desk, "limit"), QString("2"));
    QCOMPARE(field(desk, "days"), QString("30"));
    QCOMPARE(field(desk, "open"), QString("0"));
    QCOMPARE(QApplication::focusWidget(), desk.bookBox(BookSearch::Number));

    // Lower-case b1 finds B1, and the number box empties after a successful add; the title box
    // keeps what was typed after its search.
    type(desk.bookBox(BookSearch::Number), "b1");
    QCOMPARE(desk.bookBox(BookSearch::Number)->text(), QString());
    type(desk.bookBox(BookSearch::Title), "水浒");
    QCOMPARE(desk.bookBox(BookSearch::Title)->text(), QString("水浒"));
    QTreeWidget *list = desk.pendingList();
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(column(list, TfrmbookLend::NumberColumn), QStringList({"B1", "B2"}));
    QCOMPARE(column(list, TfrmbookLend::TitleColumn), QStringList({"红楼梦 上", "水浒传"}));
    QCOMPARE(column(list, TfrmbookLend::ClassColumn), QStringList({"古典小说", "古典小说"}));
    QCOMPARE(column(list, TfrmbookLend::PriceColumn), QStringList({"25.00", "30.50"}));
    QCOMPARE(column(list, TfrmbookLend::PublisherColumn), QStringList({"人民文学出版社", "人民文学出版社"}));
    // Due date is the lending day plus the reader's 30 days: 2026-03-01 + 30 = 2026-03-31 on both
    // rows.
    QCOMPARE(column(list, TfrmbookLend::DueColumn), QStringList({"2026-03-31", "2026-03-31"}));
    QCOMPARE(column(list, TfrmbookLend::SecrecyColumn), QStringList({"公开", ""}));
    // The id column exists on each row but is hidden from the operator.
    QVERIFY(list->isColumnHidden(TfrmbookLend::IdColumn));
    // Nothing is written before F5.
    QCOMPARE(openLoanCount(*lib.db, "R1"), 0);

    // F5 writes the whole pending list at once: two loan rows dated today, due 30 days later and
    // carrying the operator's name. Both books are marked out with a lend count of 1, and R1's
    // borrowing count rises by 1 for the visit, not by 2 for the two books.
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(), QStringList {"书籍借阅成功！"});
    QCOMPARE(messages.shown.first().kind, ui::MessageKind::Information);
    QCOMPARE(lib.db
                 ->scalar(R"(select count(*) from "书籍借阅清单" where "读者索引"='R1' and "借阅日期"=? and "应还日期"=?
                               and "操作员"='借还员')",
                     {dateToDb(kLendingDay), dateToDb(kLendingDay.addDays(30))})
                 .toInt(),
        2);
    QCOMPARE(lib.db->scalar(R"(select count(*) from "书籍资料" where "在馆状态"='借出' and "借出次数"=1)").toInt(), 2);
    QCOMPARE(lib.db->scalar(R"(select "借阅次数" from "读者资料" where "读者编号"='R1')").toInt(), 1);
    // The desk is clear for the next reader.
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(desk.readerBox()->text(), QString());
    QCOMPARE(field(desk, "limit"), QString());
    // Focus returns to the reader box so the next scan starts with a new reader.
    QCOMPARE(QApplication::focusWidget(), desk.readerBox());
}

// Walks the lending desk through each refusal in turn, then checks that all eleven messages
// arrived in input order, each a warning with the same title.
void TestCirculationScreens::lendingRefusals()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    setToday(kLendingDay);
    // RF starts with two open loans, F1 and F2, which fill its limit of two; B4 gets two
    // reservations, 0007's made a day before R1's.
    lendBooks(*lib.db, kDeskOperator, "RF", {bookId(*lib.db, "F1"), bookId(*lib.db, "F2")}, true, kLendingDay);
    reserve(*lib.db, "0007", "B4", kLendingDay.addDays(-2), kLendingDay.addDays(5));
    reserve(*lib.db, "R1", "B4", kLendingDay.addDays(-1), kLendingDay.addDays(5));
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    MessageRecorder messages;
    TfrmbookLend desk(ctx);
    showDesk(desk);
    QLineEdit *number = desk.bookBox(BookSearch::Number);

    // A book before any reader.
    type(number, "B1");
    // A book typed before any reader is refused, and focus is sent to the reader box.
    QCOMPARE(QApplication::focusWidget(), desk.readerBox());
    // The reader checks in their order.
    type(desk.readerBox(), "  ");
    type(desk.readerBox(), "NOPE");
    type(desk.readerBox(), "RL");
    type(desk.readerBox(), "RX");
    QVERIFY(!desk.reader());
    QCOMPARE(desk.readerBox()->selectedText(), QString("RX"));
    // A reader at the limit: the first book is refused and its box cleared.
    type(desk.readerBox(), "RF");
    QCOMPARE(field(desk, "open"), QString("2"));
    type(number, "B1");
    QCOMPARE(number->text(), QString());
    // The book checks.
    type(desk.readerBox(), "R1");
    press(desk, Qt::Key_F5);
    type(number, "B9");
    type(number, "B3");
    type(number, "B4");
    type(desk.bookBox(BookSearch::Isbn), "0000");
    QCOMPARE(desk.pendingList()->topLevelItemCount(), 0);
    QCOMPARE(messages.texts(),
        QStringList({"请先输入读者编号！", "请输入读者编号！", "没有找到该读者编号！", "该读者已经挂失！",
            "该读者已经过期！", "借阅数量已经到达可借数量！", "请输入书籍信息！", "没有找到该书籍编号！",
            "此书不在馆内！", "此书已经被0007号读者预定！", "没有找到该书籍！"}));
    // Every refusal in the sequence is a warning box with the same title.
    for (const apptest::Shown &s : messages.shown) {
        QCOMPARE(s.kind, ui::MessageKind::Warning);
        QCOMPARE(s.title, QString("提示"));
    }
    // Emptying the recorder lets the next comparison start from no messages.
    messages.shown.clear();

    // An empty book box moves the focus on; a copy on the list cannot go on it twice.
    number->clear();
    QTest::keyClick(number, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), desk.bookBox(BookSearch::Isbn));
    type(number, "B1");
    // The second B1 is refused with the already-listed message instead of being added twice.
    type(number, "B1");
    QCOMPARE(messages.texts(), QStringList {"此书已经在借阅列表中！"});
    // Two on the list fill the reader's limit of two.
    type(number, "B2");
    type(number, "B5");
    QCOMPARE(messages.texts().last(), QString("借阅数量已经到达可借数量！"));
    QCOMPARE(desk.pendingList()->topLevelItemCount(), 2);
    // F6 takes the selected row off; nothing happens without a selection.
    desk.pendingList()->clearSelection();
    press(desk, Qt::Key_F6);
    QCOMPARE(desk.pendingList()->topLevelItemCount(), 2);
    // Making the first row current is enough for F6: B1 goes and B2 stays.
    desk.pendingList()->setCurrentItem(desk.pendingList()->topLevelItem(0));
    press(desk, Qt::Key_F6);
    QCOMPARE(column(desk.pendingList(), TfrmbookLend::NumberColumn), QStringList {"B2"});
    // F7 clears the desk without writing anything.
    press(desk, Qt::Key_F7);
    QCOMPARE(desk.pendingList()->topLevelItemCount(), 0);
    QCOMPARE(desk.readerBox()->text(), QString());
    // F7 discarded the pending list without a write: R1 still has no open loan.
    QCOMPARE(openLoanCount(*lib.db, "R1"), 0);

    // The reader the copy is reserved for may borrow it; lending ends the reservations.
    messages.shown.clear();
    // 0007 holds the earlier reservation of B4, so lending it succeeds; both reservations of B4,
    // R1's included, are removed, and the copy is marked out.
    type(desk.readerBox(), "0007");
    type(number, "B4");
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(), QStringList {"书籍借阅成功！"});
    QCOMPARE(lib.db->scalar(R"(select count(*) from "读者预定")").toInt(), 0);
    QCOMPARE(lib.db->scalar(R"(select "在馆状态" from "书籍资料" where "书籍编号"='B4')").toString(), QString("借出"));
}

// Any edit to the reader box drops the looked-up reader together with the pending list built for
// that reader.
void TestCirculationScreens::editingTheReaderLetsThePendingListGo()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    setToday(kLendingDay);
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    MessageRecorder messages;
    TfrmbookLend desk(ctx);
    showDesk(desk);
    type(desk.readerBox(), "R1");
    type(desk.bookBox(BookSearch::Number), "B1");
    QCOMPARE(desk.pending().size(), 1);
    // One key in the reader box: the panel and the list belonged to R1.
    desk.readerBox()->setFocus();
    // End then Backspace turns "R1" into "R"; that single edit clears the reader, the pending
    // list, the name box and the panel.
    QTest::keyClick(desk.readerBox(), Qt::Key_End);
    QTest::keyClick(desk.readerBox(), Qt::Key_Backspace);
    QVERIFY(!desk.reader());
    QCOMPARE(desk.pending().size(), 0);
    QCOMPARE(desk.pendingList()->topLevelItemCount(), 0);
    QCOMPARE(desk.nameBox()->currentText(), QString());
    QCOMPARE(field(desk, "limit"), QString());
    // A number typed but not looked up is looked up when a book comes.
    typeText(desk.readerBox(), "2");
    type(desk.bookBox(BookSearch::Number), "B2");
    QCOMPARE(desk.reader()->number, QString("R2"));
    QCOMPARE(column(desk.pendingList(), TfrmbookLend::NumberColumn), QStringList {"B2"});
    // Looking up another reader starts a new list too.
    type(desk.readerBox(), "R1");
    QCOMPARE(desk.pending().size(), 0);
    type(desk.bookBox(BookSearch::Number), "B2");
    press(desk, Qt::Key_F5);
    QCOMPARE(openLoanCount(*lib.db, "R1"), 1);
    QCOMPARE(openLoanCount(*lib.db, "R2"), 0);
    QCOMPARE(messages.texts(), QStringList {"书籍借阅成功！"});
}

void TestCirculationScreens::nameListAndPickers()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    setToday(kLendingDay);
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    MessageRecorder messages;
    TfrmbookLend desk(ctx);
    showDesk(desk);
    QComboBox *names = desk.nameBox();
    QCOMPARE(names->currentText(), QString());
    // The names are read when the list is first used.
    names->setFocus();
    QCOMPARE(names->count(), 6);
    // A reader registered meanwhile is in the list the next time the desk is shown.
    lib.db->exec(
        R"(insert into "读者资料" ("读者编号","读者姓名","读者类型","读者状态") values ('R8','新读者','二本','正常'))");
    desk.hide();
    showDesk(desk);
    names->setFocus();
    QCOMPARE(names->count(), 7);
    QVERIFY(names->findText("新读者") >= 0);

    // Enter in the name list: the reader of that name, looked up once.
    typeText(names->lineEdit(), "挂失");
    QCOMPARE(names->currentText(), QString("挂失者")); // completed as typed
    QTest::keyClick(names->lineEdit(), Qt::Key_Return);
    QCOMPARE(messages.texts(), QStringList {"该读者已经挂失！"});
    // Setting a name and pressing Enter looks the reader up by name and fills the reader box with
    // R2.
    names->lineEdit()->setText("李四");
    QTest::keyClick(names->lineEdit(), Qt::Key_Return);
    QCOMPARE(desk.readerBox()->text(), QString("R2"));
    QCOMPARE(desk.reader()->name, QString("李四"));
    // The activated signal looks up the chosen name as well, and it adds no message: the count
    // stays at one.
    emit names->activated(names->findText("张三"));
    QCOMPARE(desk.reader()->number, QString("R1"));
    QCOMPARE(messages.texts().size(), 1);

    // Without a reader picker its button is off; with one the chosen reader is looked up.
    QVERIFY(!desk.readerPickerButton()->isEnabled());
    QStringList booksOffered;
    CirculationHooks hooks;
    hooks.pickReader = [](QWidget *) { return std::optional<QString>("0007"); };
    int choice = 1;
    // chooseBook records every book number offered and returns the index in choice, or nullopt
    // when choice is negative, which stands for an operator closing the chooser without picking.
    hooks.chooseBook = [&](QWidget *, const QList<DeskBook> &books) -> std::optional<int> {
        for (const DeskBook &b : books)
            booksOffered << b.number;
        if (choice < 0)
            return std::nullopt;
        return choice;
    };
    hooks.pickBook = [](QWidget *) { return std::optional<QString>("B5"); };
    desk.setHooks(hooks);
    QVERIFY(desk.readerPickerButton()->isEnabled());
    click(desk, "pickReader");
    QCOMPARE(desk.reader()->number, QString("0007"));
    // Several books answer the title box: the operator chooses.
    type(desk.bookBox(BookSearch::Title), "传");
    QCOMPARE(booksOffered, QStringList({"B2", "B7"}));
    QCOMPARE(desk.pending().size(), 1);
    QCOMPARE(desk.pending().first().book.number, QString("B7"));
    choice = -1;
    booksOffered.clear();
    type(desk.bookBox(BookSearch::Title), "传");
    QCOMPARE(desk.pending().size(), 1);
    // The book picker button.
    click(desk, "pickBook");
    QCOMPARE(desk.pending().last().book.number, QString("B5"));
    QCOMPARE(messages.texts().size(), 1);
}

void TestCirculationScreens::loansView()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    setToday(kLendingDay);
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1"), bookId(*lib.db, "B2")}, true, kLendingDay);
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    MessageRecorder messages;
    TfrmbookLend desk(ctx);
    showDesk(desk);
    // Without a looked-up reader, the loans button only prompts for a reader number.
    click(desk, "showLoans");
    QCOMPARE(messages.texts(), QStringList {"请先输入读者编号！"});
    type(desk.readerBox(), "R1");
    click(desk, "showLoans");
    TfrmbookLendOk *view = desk.loansView();
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QCOMPARE(view->windowTitle(), QString("已借信息"));
    query::ListGrid *grid = view->grid();
    // The view lists R1's two open loans. Its footer puts a label under the reader-number column,
    // the row count 2 under the name column, and the price sum under the price column: 25.00 +
    // 30.50 = 55.50, shown with a ￥ sign.
    QCOMPARE(grid->rowCount(), 2);
    const query::PagedQueryModel *m = grid->model();
    QCOMPARE(m->row(0).value("书籍编号").toString(), QString("B1"));
    QCOMPARE(m->row(1).value("读者姓名").toString(), QString("张三"));
    QCOMPARE(grid->footerText(m->columnOf("读者编号")), QString("合计"));
    QCOMPARE(grid->footerText(m->columnOf("读者姓名")), QString("2"));
    QCOMPARE(grid->footerText(m->columnOf("书籍价格")), QString("￥55.50"));
    view->close();
}

void TestCirculationScreens::cardButtons()
{
    // The second APP_LIBRARY argument is settings text naming a simulated card reader, so the card
    // buttons run without hardware.
    APP_LIBRARY(lib, "[SetCard]\nReader=simulated\n");
    fillCirculation(*lib.db);
    setToday(kLendingDay);
    lendBooks(*lib.db, kDeskOperator, "R2", {bookId(*lib.db, "B1")}, true, kLendingDay);
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    MessageRecorder messages;
    TfrmbookLend lend(ctx);
    Tfrmbookreturn back(ctx);
    Tfrmbookxulend renew(ctx);
    lend.show();
    back.show();
    renew.show();
    click(lend, "readCard"); // no card on the reader
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().kind, ui::MessageKind::Critical);
    QCOMPARE(messages.shown.first().text, QString("初始化失败！"));
    // Once R2 is written to the card, each desk's card button looks R2 up. The lending desk takes
    // the reader, and the return and renewal desks each list R2's one loan; no further message
    // follows the first failure.
    QCOMPARE(writeCardNumber(ctx.card(), "R2"), CardWriteResult::Ok);
    click(lend, "readCard");
    QCOMPARE(lend.reader()->number, QString("R2"));
    click(back, "readCard");
    QCOMPARE(back.reader()->number, QString("R2"));
    QCOMPARE(back.listedLoans().size(), 1);
    click(renew, "readCard");
    QCOMPARE(renew.loanList()->topLevelItemCount(), 1);
    QCOMPARE(messages.shown.size(), 1);
}

void TestCirculationScreens::returnListsAllLoans()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1")}, true, kLendingDay); // due 03-31
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B2")}, true, QDate(2026, 3, 20)); // due 04-19
    setToday(QDate(2026, 4, 5));
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    // returnMode 1 makes a reader lookup list all of that reader's open loans, each ticked; with
    // returnMode 0 only scanned books are listed.
    ctx.settings().returnMode = 1;
    MessageRecorder messages;
    Tfrmbookreturn desk(ctx);
    showDesk(desk);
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
    // Worked figures for 2026-04-05: B1, lent 03-01 and due 03-31, shows 30 days at rent 3.00 and
    // 5 overdue days fined 2.50. B2, lent 03-20, shows 16 days at rent 1.60 and is not overdue.
    // The figures fit 0.10 rent per day and 0.50 fine per overdue day.
    QCOMPARE(column(list, C::DaysColumn), QStringList({"30", "16"}));
    QCOMPARE(column(list, C::RentColumn), QStringList({"3.00", "1.60"}));
    QCOMPARE(column(list, C::OverdueColumn), QStringList({"5", "未超期"}));
    QCOMPARE(column(list, C::FineColumn), QStringList({"2.50", "0.00"}));
    QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Checked);
    QCOMPARE(list->topLevelItem(1)->checkState(0), Qt::Checked);
    // Totals over both ticked rows: fine 2.50, rent 3.00 + 1.60 = 4.60, total 7.10.
    QCOMPARE(desk.fineTotal()->text(), QString("2.50"));
    QCOMPARE(desk.rentTotal()->text(), QString("4.60"));
    QCOMPARE(desk.total()->text(), QString("7.10"));

    // The totals follow the ticks.
    list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    // Unticking B2 removes its 1.60 rent: rent 3.00, total 2.50 + 3.00 = 5.50.
    QCOMPARE(desk.fineTotal()->text(), QString("2.50"));
    QCOMPARE(desk.rentTotal()->text(), QString("3.00"));
    QCOMPARE(desk.total()->text(), QString("5.50"));
    click(desk, "untickAll");
    QCOMPARE(desk.fineTotal()->text(), QString("0.00"));
    QCOMPARE(desk.rentTotal()->text(), QString("0.00"));
    QCOMPARE(desk.total()->text(), QString("0.00"));
    // F5 with nothing ticked is refused and writes nothing.
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(), QStringList {"请选中要归还的书籍！"});
    click(desk, "tickAll");
    QCOMPARE(desk.total()->text(), QString("7.10"));
    // B2 is unticked again, so the deduction and the return below cover B1 alone.
    list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);

    // 从押金里扣 hands the total to the deposit screen, when there is one.
    messages.shown.clear();
    // Without a deductDeposit hook, the deduct button only shows a warning.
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
    // 550 fen is B1's 3.00 rent plus its 2.50 fine, the ticked total; the note is the fixed book
    // rent-and-fine text.
    QCOMPARE(deducted.fen(), 550);
    QCOMPARE(note, QString("书籍租金罚款"));

    // F5 returns the ticked loan only.
    messages.shown.clear();
    // Only B1's return row is written: lent 03-01, returned 04-05, 30 days, overdue stored as the
    // text "5", rent 300 fen, fine 250 fen, and the operator's name. B1 goes back on the shelf, R1
    // keeps B2, and the list and totals clear.
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(), QStringList {"书籍归还成功！"});
    QCOMPARE(messages.shown.first().kind, ui::MessageKind::Information);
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
    QCOMPARE(openLoanCount(*lib.db, "R1"), 1);
    QCOMPARE(lib.db->scalar(R"(select "在馆状态" from "书籍资料" where "书籍编号"='B1')").toString(), QString("在馆"));
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(desk.total()->text(), QString("0.00"));

    // The refusals of the return.
    messages.shown.clear();
    // F5 with neither reader nor book is refused. R2 has no loans, which is shown as information,
    // and F5 after that gives a separate no-loans message.
    press(desk, Qt::Key_F5);
    type(desk.readerBox(), "R2");
    QCOMPARE(messages.texts(), QStringList({"请先输入读者编号或书籍编号！", "该读者还未借阅书籍！"}));
    QCOMPARE(messages.shown.last().kind, ui::MessageKind::Information);
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts().last(), QString("该读者没有借阅图书！"));
}

void TestCirculationScreens::returnBookScanFindsTheHolder()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    // One-to-many: copies of B6 are out with two readers.
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B6"), bookId(*lib.db, "B1")}, false, kLendingDay);
    lendBooks(*lib.db, kDeskOperator, "R2", {bookId(*lib.db, "B6")}, false, kLendingDay);
    setToday(QDate(2026, 3, 31));
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    // oneToOne 0 lets one title be out with more than one reader, so scanning B6 matches two open
    // loans.
    ctx.settings().oneToOne = 0;
    ctx.settings().returnMode = 1;
    MessageRecorder messages;
    Tfrmbookreturn desk(ctx);
    showDesk(desk);

    // B9 is unknown; B5 exists but is not lent.
    type(desk.bookBox(), "B9");
    type(desk.bookBox(), "B5");
    QCOMPARE(messages.texts(), QStringList({"没有找到该书籍编号！", "此书还没有借出！"}));
    // A copy only R1 holds: R1 and all of R1's loans, ticked.
    type(desk.bookBox(), "b1");
    QCOMPARE(desk.readerBox()->text(), QString("R1"));
    QCOMPARE(desk.listedLoans().size(), 2);
    QCOMPARE(desk.tickedLoans().size(), 2);
    QCOMPARE(column(desk.loanList(), Tfrmbookreturn::OverdueColumn), QStringList({"未超期", "未超期"}));
    QCOMPARE(column(desk.loanList(), Tfrmbookreturn::RentColumn), QStringList({"3.00", "3.00"}));
    // A title two readers hold: the operator says whose copy came back.
    QStringList offered;
    CirculationHooks hooks;
    // chooseHolder records the readers offered, in order, and returns R2's index, as an operator
    // saying the returned copy is R2's.
    hooks.chooseHolder = [&](QWidget *, const QList<OpenLoan> &loans) -> std::optional<int> {
        for (const OpenLoan &l : loans)
            offered << l.reader;
        return int(offered.indexOf("R2"));
    };
    desk.setHooks(hooks);
    type(desk.bookBox(), "B6");
    QCOMPARE(offered, QStringList({"R1", "R2"}));
    QCOMPARE(desk.readerBox()->text(), QString("R2"));
    QCOMPARE(column(desk.loanList(), Tfrmbookreturn::NumberColumn), QStringList {"B6"});
    // Returning R2's copy leaves R1's two loans open, and B6's remaining count rises to 2.
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts().last(), QString("书籍归还成功！"));
    QCOMPARE(openLoanCount(*lib.db, "R1"), 2);
    QCOMPARE(openLoanCount(*lib.db, "R2"), 0);
    QCOMPARE(lib.db->scalar(R"(select "馆内剩余" from "书籍资料" where "书籍编号"='B6')").toInt(), 2);
}

void TestCirculationScreens::returnScanningBookByBook()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1"), bookId(*lib.db, "B2")}, true, kLendingDay);
    lendBooks(*lib.db, kDeskOperator, "R2", {bookId(*lib.db, "B5")}, true, kLendingDay);
    setToday(QDate(2026, 4, 1));
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    // returnMode 0 lists only the books scanned for the looked-up reader.
    ctx.settings().returnMode = 0;
    MessageRecorder messages;
    Tfrmbookreturn desk(ctx);
    showDesk(desk);

    // In this mode a book scan needs a reader first; after R1's lookup the list starts empty, with
    // focus waiting in the book box.
    type(desk.bookBox(), "B1");
    QCOMPARE(messages.texts(), QStringList {"请先输入读者编号！"});
    type(desk.readerBox(), "R1");
    QCOMPARE(desk.loanList()->topLevelItemCount(), 0);
    QCOMPARE(QApplication::focusWidget(), desk.bookBox());
    // Today, 04-01, is one day past B1's due date: 30 days' rent of 3.00 plus one day's fine of
    // 0.50 makes 3.50.
    type(desk.bookBox(), "B1");
    QCOMPARE(column(desk.loanList(), Tfrmbookreturn::DaysColumn), QStringList {"30"});
    QCOMPARE(column(desk.loanList(), Tfrmbookreturn::OverdueColumn), QStringList {"1"});
    QCOMPARE(desk.total()->text(), QString("3.50"));
    // Scanned twice, listed once; another reader's book adds nothing, silently.
    type(desk.bookBox(), "B1");
    // B5 is R2's loan, so it is ignored without a message; the only message is the earlier reader
    // prompt.
    type(desk.bookBox(), "B5");
    QCOMPARE(desk.listedLoans().size(), 1);
    QCOMPARE(desk.total()->text(), QString("3.50"));
    QCOMPARE(messages.texts().size(), 1);
    // F5 returns only the listed B1, writing one return row; R1 keeps B2.
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts().last(), QString("书籍归还成功！"));
    QCOMPARE(lib.db->scalar(R"(select count(*) from "书籍归还清单")").toInt(), 1);
    QCOMPARE(openLoanCount(*lib.db, "R1"), 1);
}

void TestCirculationScreens::renewal()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1"), bookId(*lib.db, "B2")}, true, kLendingDay);
    setToday(QDate(2026, 4, 5));
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    MessageRecorder messages;
    Tfrmbookxulend desk(ctx);
    showDesk(desk);
    QCOMPARE(desk.windowTitle(), QString("书籍续借"));
    // F5 before any lookup prompts for a reader, RX is refused as expired, and R1 is then
    // accepted.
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
    // Renewal rows start unticked, unlike the return desk in returnMode 1.
    QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
    // F5 with nothing ticked is refused; tick-all then untick-all leaves nothing ticked, so only
    // B1, ticked by hand, goes to the second F5.
    press(desk, Qt::Key_F5);
    click(desk, "tickAll");
    click(desk, "untickAll");
    list->topLevelItem(0)->setCheckState(0, Qt::Checked);
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(),
        QStringList({"请先输入读者编号！", "该读者已经过期！", "请选中要续借的书籍！", "书籍续借成功！"}));
    // Renewing B1 on 04-05 writes a loan dated 04-05 and due 05-05, 30 days later. B1's lend count
    // stays at 1, so a renewal is not counted as another lending, and the list clears afterwards.
    QCOMPARE(lib.db
                 ->scalar(R"(select count(*) from "书籍借阅清单" where "借阅日期"=? and "应还日期"=?)",
                     {dateToDb(QDate(2026, 4, 5)), dateToDb(QDate(2026, 5, 5))})
                 .toInt(),
        1);
    QCOMPARE(lib.db->scalar(R"(select "借出次数" from "书籍资料" where "书籍编号"='B1')").toInt(), 1);
    QCOMPARE(list->topLevelItemCount(), 0);
    // A reader without loans.
    type(desk.readerBox(), "R2");
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts().last(), QString("该读者没有续借图书信息！"));
}

void TestCirculationScreens::reservationScreen()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    const QDate today(2026, 3, 10);
    setToday(today);
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    // Three copies are marked reserved. B1's reservation ended yesterday, B2's ends today, and
    // 0007's B5 runs three more days; two return requests are stored as well.
    lib.db->exec(R"(update "书籍资料" set "在馆状态"='已被预定' where "书籍编号" in ('B1','B2','B5'))");
    reserve(*lib.db, "R1", "B1", today.addDays(-9), today.addDays(-1)); // ended yesterday
    reserve(*lib.db, "R2", "B2", today.addDays(-2), today); // ends today
    reserve(*lib.db, "0007", "B5", today.addDays(-1), today.addDays(3));
    const QString request
        = R"(insert into "申请归还" ("读者编号","读者姓名","书籍编号","书籍名称","书籍索引","申请日期")
                               values (?,?,?,?,?,?))";
    lib.db->exec(request, {"R1", "张三", "B3", "西游记", bookId(*lib.db, "B3"), dateToDb(today)});
    lib.db->exec(request, {"R2", "李四", "B4", "三国演义", bookId(*lib.db, "B4"), dateToDb(today.addDays(-1))});
    MessageRecorder messages;
    TfrmShowYd screen(ctx);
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
    // On this grid the 当前本数 column carries the book-number caption.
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
    // 0007's reservation of B5 is row 0, so deleting the current row removes it and shelves B5
    // only, while B2 stays reserved.
    upper->setCurrentRow(0); // 0007's reservation of B5
    click(screen, "deleteReservation");
    QCOMPARE(messages.texts(), QStringList({"是否删除当前预定记录？", "删除成功！"}));
    QCOMPARE(messages.shown.last().kind, ui::MessageKind::Information);
    QCOMPARE(upper->rowCount(), 1);
    QCOMPARE(lib.db->scalar(R"(select "在馆状态" from "书籍资料" where "书籍编号"='B5')").toString(), QString("在馆"));
    QCOMPARE(
        lib.db->scalar(R"(select "在馆状态" from "书籍资料" where "书籍编号"='B2')").toString(), QString("已被预定"));
    // Delete-all removes B2's reservation and shelves B2; the one copy still counted as reserved
    // is B4, which had no reservation row.
    click(screen, "deleteAllReservations");
    QCOMPARE(upper->rowCount(), 0);
    QCOMPARE(lib.db->scalar(R"(select count(*) from "书籍资料" where "在馆状态"='已被预定')").toInt(), 1); // B4: no row
    // Over an empty list the current-row button asks nothing; the delete-all one still asks.
    messages.shown.clear();
    click(screen, "deleteReservation");
    click(screen, "deleteAllReservations");
    QCOMPARE(messages.texts(), QStringList {"是否确定删除全部预定？"});

    messages.shown.clear();
    // Deleting the current request removes R1's first row and leaves R2's; delete-all then empties
    // the table.
    lower->setCurrentRow(0);
    click(screen, "deleteRequest");
    QCOMPARE(messages.texts(), QStringList({"是否删除当前申请归还记录？", "删除成功！"}));
    QCOMPARE(lower->rowCount(), 1);
    QCOMPARE(lower->model()->row(0).value("读者编号").toString(), QString("R2"));
    click(screen, "deleteAllRequests");
    QCOMPARE(lower->rowCount(), 0);
    QCOMPARE(lib.db->scalar(R"(select count(*) from "申请归还")").toInt(), 0);
}

void TestCirculationScreens::deskChooser()
{
    // The chooser is built from a title, column captions and rows of strings; choose() reports the
    // current row's index.
    DeskChooser chooser("选择书籍", {"书籍编号", "书籍名称"}, {{"B2", "水浒传"}, {"F9", "儿女英雄传"}});
    QCOMPARE(chooser.list()->topLevelItemCount(), 2);
    chooser.list()->setCurrentItem(chooser.list()->topLevelItem(1));
    chooser.choose();
    QCOMPARE(chooser.chosen(), std::optional<int>(1));
    // Closed without a choice.
    QTimer::singleShot(0, [] {
        if (auto *open = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            open->reject();
    });
    QCOMPARE(chooseRow(nullptr, "选择读者", {"读者编号"}, {{"R1"}, {"R2"}}), std::optional<int>());
}

void TestCirculationScreens::bookPicker()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    TfrmSelBookLd picker(ctx);
    picker.show();
    QCOMPARE(picker.windowTitle(), QString("选择书籍"));
    // The picker opens on the book-number field with fuzzy matching and 19 searchable fields. It
    // lists all 9 fixture books, and the number column's footer shows the count 9.
    QCOMPARE(picker.fieldBox()->currentText(), QString("书籍编号"));
    QCOMPARE(picker.operatorBox()->currentText(), QString("模糊匹配"));
    QCOMPARE(picker.fieldBox()->count(), 19);
    QCOMPARE(picker.grid()->rowCount(), 9);
    const query::PagedQueryModel *m = picker.grid()->model();
    QCOMPARE(m->headerData(m->columnOf("当前本数"), Qt::Horizontal).toString(), QString("卷册号"));
    QCOMPARE(picker.grid()->footerText(m->columnOf("书籍编号")), QString("9"));
    // An empty value searches nothing.
    picker.search();
    QCOMPARE(picker.grid()->rowCount(), 9);
    picker.fieldBox()->setCurrentText("书籍名称");
    // Spaces around the value do not stop the match: " 传 " finds the two titles containing 传. "<>"
    // 水浒传 then keeps the other 8 of 9, and "=" keeps just one, B2.
    picker.valueBox()->setText(" 传 ");
    picker.search();
    QCOMPARE(picker.grid()->rowCount(), 2);
    picker.operatorBox()->setCurrentText("<>");
    picker.valueBox()->setText("水浒传");
    picker.search();
    QCOMPARE(picker.grid()->rowCount(), 8);
    picker.operatorBox()->setCurrentText("=");
    picker.search();
    QCOMPARE(picker.grid()->rowCount(), 1);
    picker.choose();
    QVERIFY(picker.chosen());
    QCOMPARE(picker.chosenNumber(), QString("B2"));
    // Each showing starts without a choice.
    picker.show();
    QVERIFY(!picker.chosen());
}

void TestCirculationScreens::severalBooksGoThroughTheCataloguePicker()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    setToday(kLendingDay);
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    MessageRecorder messages;
    TfrmbookLend desk(ctx);
    showDesk(desk);
    type(desk.readerBox(), "R1");

    // The picker of the catalogue over the books found, below the box typed in; the
    // second row is chosen.
    QStringList titles, numbers;
    QString priceFooter, boldRedPrice;
    QPoint pickerAt;
    QRect pickerFrame;
    bool sawPicker = false;
    // choose queues a zero-delay timer that runs once the catalogue picker is open modally. It
    // records the picker's position and frame, visible column captions, listed numbers, price
    // footer, and whether the first price cell is bold red. It then picks the given row, or for a
    // negative row closes the picker without a choice.
    auto choose = [&](int row) {
        QTimer::singleShot(0, [&, row] {
            // If the active modal widget is not a TfrmSelBook, the timer does nothing and
            // sawPicker stays false, so the QVERIFY after typing fails.
            auto *picker = qobject_cast<TfrmSelBook *>(QApplication::activeModalWidget());
            if (!picker)
                return;
            sawPicker = true;
            pickerAt = picker->pos();
            pickerFrame = picker->frameGeometry();
            const query::PagedQueryModel *m = picker->grid()->model();
            titles.clear();
            for (int c = 0; c < m->columnCount(); ++c) {
                if (m->columns().at(c).visible)
                    titles << m->headerData(c, Qt::Horizontal).toString();
            }
            numbers.clear();
            for (qint64 r = 0; r < m->totalRows(); ++r)
                numbers << m->row(r).value("书籍编号").toString();
            priceFooter = picker->grid()->footerText(m->columnOf("书籍价格"));
            const QModelIndex price = m->index(0, m->columnOf("书籍价格"));
            if (m->data(price, Qt::ForegroundRole).value<QColor>() == QColor(Qt::red)
                && m->data(price, Qt::FontRole).value<QFont>().bold())
                boldRedPrice = "bold red";
            if (row < 0) {
                picker->closePicker();
                return;
            }
            // Making the wanted row current before choose() is the same as an operator selecting
            // it.
            picker->grid()->view()->setCurrentIndex(m->index(row, m->columnOf("书籍编号")));
            picker->choose();
        });
    };
    // The timer is queued before typing because the picker's modal loop holds type() until the
    // picker closes.
    choose(1);
    type(desk.bookBox(BookSearch::Title), "传");
    QVERIFY(sawPicker);
    QCOMPARE(numbers, QStringList({"B2", "B7"}));
    QCOMPARE(titles.mid(0, 4), QStringList({"书籍编号", "书籍名称", "卷册号", "标准ISBN"}));
    QVERIFY(titles.contains("藏书总量") && titles.contains("馆内剩余") && titles.contains("入库时间"));
    QVERIFY(!priceFooter.isEmpty());
    QCOMPARE(boldRedPrice, QString("bold red"));
    const QLineEdit *box = desk.bookBox(BookSearch::Title);
    // Under the box, moved left only as far as the screen needs.
    const QPoint underBox = box->mapToGlobal(QPoint(0, box->height()));
    const QRect screen = box->screen()->availableGeometry();
    QCOMPARE(pickerAt.y(), underBox.y());
    if (underBox.x() + pickerFrame.width() <= screen.right() + 1) {
        QCOMPARE(pickerAt.x(), underBox.x());
    } else {
        // A frame the window system has not drawn yet is reckoned a few pixels wide.
        QVERIFY(pickerAt.x() + pickerFrame.width() <= screen.right() + 1);
        QVERIFY(pickerAt.x() >= screen.right() + 1 - pickerFrame.width() - 16);
    }
    QCOMPARE(desk.pending().size(), 1);
    QCOMPARE(desk.pending().first().book.number, QString("B7"));

    // Closed without a choice: nothing is added, nothing said.
    sawPicker = false;
    choose(-1);
    type(desk.bookBox(BookSearch::Title), "传");
    QVERIFY(sawPicker);
    QCOMPARE(desk.pending().size(), 1);
    QCOMPARE(messages.texts(), QStringList());
}

void TestCirculationScreens::aBookNotOnTheShelfShowsWhoHasIt()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1")}, true, kLendingDay);
    // Today is three days after B1 was lent to R1, whose loan is due 03-31.
    setToday(kLendingDay.addDays(3));
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    MessageRecorder messages;
    TfrmbookLend desk(ctx);
    showDesk(desk);
    type(desk.readerBox(), "R2");
    QCOMPARE(desk.holderLabel()->text(), QString());
    type(desk.bookBox(BookSearch::Number), "B1");
    QCOMPARE(messages.texts(), QStringList {"此书不在馆内！"});
    // The holder label names who has the copy and when it is due: reader number, name and due
    // date; QVERIFY2 prints the label if any part is missing.
    const QString holder = desk.holderLabel()->text();
    QVERIFY2(holder.contains("R1") && holder.contains("张三") && holder.contains("2026-03-31"), qPrintable(holder));
    QVERIFY(desk.holderLabel()->isVisible());
    // The next book, or a clear, lets it go.
    type(desk.bookBox(BookSearch::Number), "B2");
    QCOMPARE(desk.holderLabel()->text(), QString());
    type(desk.bookBox(BookSearch::Number), "B1");
    QVERIFY(!desk.holderLabel()->text().isEmpty());
    press(desk, Qt::Key_F7);
    QCOMPARE(desk.holderLabel()->text(), QString());
}

void TestCirculationScreens::theScannedBookIsTheRowInView()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1")}, true, kLendingDay);
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B2")}, true, kLendingDay.addDays(1));
    setToday(kLendingDay.addDays(5));
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    ctx.settings().returnMode = 1;
    MessageRecorder messages;
    Tfrmbookreturn desk(ctx);
    showDesk(desk);
    // B2, b1 and B2 again: each scan finds R1 and relists the same two ticked loans, with the
    // scanned copy current and selected. The comparison upper-cases the scanned text, and repeat
    // scans show no message.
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
    QCOMPARE(messages.texts(), QStringList());
}

void TestCirculationScreens::periodicalLending()
{
    APP_LIBRARY(lib);
    fillPeriodicals(*lib.db);
    setToday(kLendingDay);
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    MessageRecorder messages;
    Tfrmqikanlend desk(ctx);
    showDesk(desk);
    QCOMPARE(desk.windowTitle(), QString("期刊借阅"));
    QTreeWidget *list = desk.pendingList();
    // The periodical desk shows its own number caption and hides the secrecy column.
    QCOMPARE(list->headerItem()->text(Tfrmqikanlend::NumberColumn), QString("期刊编号"));
    QVERIFY(list->isColumnHidden(Tfrmqikanlend::SecrecyColumn));

    // A scan before a look-up is refused.
    type(desk.bookBox(BookSearch::Number), "Q1");
    type(desk.readerBox(), "P1");
    QCOMPARE(desk.nameBox()->currentText(), QString("钱七"));
    QCOMPARE(field(desk, "limit"), QString("2"));
    QCOMPARE(field(desk, "days"), QString("15"));
    QCOMPARE(field(desk, "open"), QString("0"));
    type(desk.bookBox(BookSearch::Number), "");
    type(desk.bookBox(BookSearch::Number), "Q4"); // lent out
    type(desk.bookBox(BookSearch::Number), "q1");
    // The number box keeps its text, selected.
    QCOMPARE(desk.bookBox(BookSearch::Number)->text(), QString("q1"));
    // A partial title finds nothing, the full title adds the first of two matches, Q2, and the
    // ISBN is refused because two items already fill P1's limit.
    type(desk.bookBox(BookSearch::Title), "故事"); // a part of the title finds nothing
    type(desk.bookBox(BookSearch::Title), "故事会"); // the first of two
    type(desk.bookBox(BookSearch::Isbn), "1005-1806"); // the limit comes first
    // After the refusal the number box is emptied and has the focus, whichever input was used.
    QCOMPARE(QApplication::focusWidget(), desk.bookBox(BookSearch::Number));
    QCOMPARE(desk.bookBox(BookSearch::Number)->text(), QString());
    QCOMPARE(column(list, Tfrmqikanlend::NumberColumn), QStringList({"Q1", "Q2"}));
    QCOMPARE(column(list, Tfrmqikanlend::TitleColumn), QStringList({"读者", "故事会"}));
    QCOMPARE(column(list, Tfrmqikanlend::PriceColumn), QStringList({"8.00", "8.00"}));
    // Due date is 03-01 + 15 days = 03-16.
    QCOMPARE(column(list, Tfrmqikanlend::DueColumn), QStringList({"2026-03-16", "2026-03-16"}));
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(),
        QStringList({"请先输入读者编号！", "请输入期刊编号！", "此期刊不在馆内！", "没有找到该期刊！",
            "借阅数量已经到达可借数量！", "期刊借阅成功！"}));
    QCOMPARE(lib.db
                 ->scalar(R"(select count(*) from "期刊借阅清单" where "读者索引"='P1' and "应还日期"=?)",
                     {dateToDb(kLendingDay.addDays(15))})
                 .toInt(),
        2);
    QCOMPARE(openLoanCount(*lib.db, "P1"), 0);
    // Three periodicals are now out: Q4, already lent in the fixture, plus Q1 and Q2.
    QCOMPARE(lib.db->scalar(R"(select count(*) from "期刊资料" where "在馆状态"='借出')").toInt(), 3);
    // The loans button lists the reader's periodicals.
    type(desk.readerBox(), "P1");
    click(desk, "showLoans");
    QVERIFY(desk.loansView());
    QCOMPARE(desk.loansView()->grid()->rowCount(), 2);
    QCOMPARE(desk.loansView()->grid()->model()->row(0).value("期刊名称").toString(), QString("读者"));
    desk.loansView()->close();
}

void TestCirculationScreens::periodicalReturnWithAmounts()
{
    APP_LIBRARY(lib);
    fillPeriodicals(*lib.db);
    lendBooks(*lib.db, kDeskOperator, "P1", {periodicalId(*lib.db, "Q1")}, true, kLendingDay, periodicalKind());
    // Moving every periodical due date to 03-31 makes Q1 five days overdue on 04-05: 30 days' rent
    // of 3.00 plus a fine of 5 × 0.50 = 2.50, total 5.50.
    lib.db->exec(R"(update "期刊借阅清单" set "应还日期"=?)", {dateToDb(QDate(2026, 3, 31))});
    setToday(QDate(2026, 4, 5));
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    ctx.settings().returnMode = 1;
    MessageRecorder messages;
    struct Deduction {
        QString reader;
        Money amount;
        QString note;
    };
    QList<Deduction> deductions;
    Tfrmqikanreturn desk(ctx);
    CirculationHooks hooks;
    hooks.deductDeposit = [&](QWidget *, const QString &reader, Money amount, const QString &note) {
        deductions.append({reader, amount, note});
    };
    desk.setHooks(hooks);
    showDesk(desk);
    QCOMPARE(desk.windowTitle(), QString("期刊归还"));

    // Q2 is not lent and NOSUCH is unknown, yet both give the same not-lent message; q1 finds P1
    // as the holder.
    type(desk.bookBox(), "Q2"); // not lent
    type(desk.bookBox(), "NOSUCH"); // no such periodical: not lent either
    type(desk.bookBox(), "q1"); // finds the holder
    QCOMPARE(desk.readerBox()->text(), QString("P1"));
    QCOMPARE(field(desk, "name"), QString("钱七"));
    QTreeWidget *list = desk.loanList();
    using C = Tfrmqikanreturn;
    QCOMPARE(column(list, C::NumberColumn), QStringList({"Q1"}));
    QCOMPARE(column(list, C::DaysColumn), QStringList({"30"}));
    QCOMPARE(column(list, C::RentColumn), QStringList({"3.00"}));
    QCOMPARE(column(list, C::OverdueColumn), QStringList({"5"}));
    QCOMPARE(column(list, C::FineColumn), QStringList({"2.50"}));
    QCOMPARE(desk.fineTotal()->text(), QString("2.50"));
    QCOMPARE(desk.rentTotal()->text(), QString("3.00"));
    QCOMPARE(desk.total()->text(), QString("5.50"));
    // When TUSHU_SCREENSHOTS names a directory, the desk is saved there as an image; otherwise
    // nothing is written.
    if (qEnvironmentVariableIsSet("TUSHU_SCREENSHOTS"))
        desk.grab().save(qEnvironmentVariable("TUSHU_SCREENSHOTS") + "/periodical_return.png");
    // Deduct sends the 550 fen total with the periodical rent-and-fine note.
    click(desk, "deduct");
    QCOMPARE(deductions.size(), 1);
    QCOMPARE(deductions.first().reader, QString("P1"));
    QCOMPARE(deductions.first().amount.fen(), 550);
    QCOMPARE(deductions.first().note, QString("期刊租金罚款"));

    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(), QStringList({"此期刊还没有借出！", "此期刊还没有借出！", "期刊归还成功！"}));
    // The stored fine is read as text and converted to a double to compare with 2.5.
    QCOMPARE(
        lib.db->scalar(R"(select "罚款金额" from "期刊归还清单" where "读者索引"='P1')").toString().toDouble(), 2.5);
    QCOMPARE(lib.db->scalar(R"(select "在馆状态" from "期刊资料" where "期刊编号"='Q1')").toString(), state::kOnShelf);
    // A reader without periodical loans.
    type(desk.readerBox(), "P1");
    QCOMPARE(messages.texts().last(), QString("该读者还未借阅期刊！"));
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts().last(), QString("该读者没有借阅期刊！"));
}

void TestCirculationScreens::periodicalRenewal()
{
    APP_LIBRARY(lib);
    fillPeriodicals(*lib.db);
    lendBooks(*lib.db, kDeskOperator, "P1", {periodicalId(*lib.db, "Q1")}, true, kLendingDay, periodicalKind());
    setToday(QDate(2026, 4, 5));
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    MessageRecorder messages;
    Tfrmqikanxulend desk(ctx);
    showDesk(desk);
    QCOMPARE(desk.windowTitle(), QString("期刊续借"));
    type(desk.readerBox(), "P1");
    // Periodical loans run 15 days for P1.
    QCOMPARE(field(desk, "days"), QString("15"));
    QTreeWidget *list = desk.loanList();
    QCOMPARE(column(list, Tfrmqikanxulend::NumberColumn), QStringList({"Q1"}));
    // F5 with nothing ticked is refused; after tick-all, F5 renews Q1.
    press(desk, Qt::Key_F5);
    click(desk, "tickAll");
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(), QStringList({"请选中要续借的期刊！", "期刊续借成功！"}));
    // Renewed on 04-05 and due 04-20, which is 04-05 + 15 days.
    QCOMPARE(lib.db
                 ->scalar(R"(select count(*) from "期刊借阅清单" where "借阅日期"=? and "应还日期"=?)",
                     {dateToDb(QDate(2026, 4, 5)), dateToDb(QDate(2026, 4, 20))})
                 .toInt(),
        1);
    // R1 has no periodical loan to renew.
    type(desk.readerBox(), "R1");
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts().last(), QString("该读者没有续借期刊信息！"));
}

void TestCirculationScreens::overdueList()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1")}, true, kLendingDay); // due 03-31
    lendBooks(*lib.db, kDeskOperator, "R2", {bookId(*lib.db, "B2")}, true, QDate(2026, 3, 2)); // due 04-01
    setToday(QDate(2026, 4, 1));
    AppContext &ctx = lib.start();
    // This operator holds only the system-query right.
    ctx.setOperator(Operator {"查询员", {Right::SystemQuery}});
    TfrmShowCq list(ctx);
    list.show();
    QCOMPARE(list.windowTitle(), QString("书籍未还超期查询"));
    query::ListGrid *grid = list.grid();
    // On 04-01 only B1, due 03-31, is overdue; B2 is due that very day, so it is not yet listed.
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->model()->row(0).value("书籍编号").toString(), QString("B1"));
    QCOMPARE(grid->reportTitle(), QString(" 书籍借阅超期报表"));
    if (qEnvironmentVariableIsSet("TUSHU_SCREENSHOTS"))
        list.grab().save(qEnvironmentVariable("TUSHU_SCREENSHOTS") + "/overdue_list.png");
    list.close();
    // Shown again the next day, it reads the list again.
    setToday(QDate(2026, 4, 2));
    list.show();
    QCOMPARE(grid->rowCount(), 2);
    list.close();
    TfrmshowqkCq periodicals(ctx);
    periodicals.show();
    QCOMPARE(periodicals.windowTitle(), QString("期刊未还超期查询"));
    // The periodical list is empty, since the circulation fixture lends no periodicals here.
    QCOMPARE(periodicals.grid()->rowCount(), 0);
}

void TestCirculationScreens::lossFineDialogAndList()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    setToday(QDate(2026, 5, 1));
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    MessageRecorder messages;
    struct Deduction {
        QString reader;
        Money amount;
        QString note;
    };
    QList<Deduction> deductions;
    // The process-wide hooks are saved and restored afterwards, because setCirculationHooks
    // changes them for every screen.
    const CirculationHooks saved = circulationHooks();
    CirculationHooks hooks;
    hooks.deductDeposit = [&](QWidget *, const QString &reader, Money amount, const QString &note) {
        deductions.append({reader, amount, note});
    };
    setCirculationHooks(hooks);

    TfrmAddFk dialog(ctx);
    showDesk(dialog);
    QCOMPARE(dialog.windowTitle(), QString("丢失罚款"));
    // The amount starts at "0" and the date at today, 2026-05-01.
    QCOMPARE(dialog.amountBox()->text(), QString("0"));
    QCOMPARE(dialog.dateBox()->date(), QDate(2026, 5, 1));
    // A number typed without Enter is no reader yet.
    dialog.numberBox()->setText("R1");
    // A number set without Enter has not been looked up, so save prompts for a reader first.
    dialog.save();
    type(dialog.numberBox(), "R1");
    QCOMPARE(dialog.nameBox()->text(), QString("张三"));
    QCOMPARE(dialog.typeBox()->text(), QString("二本"));
    QCOMPARE(QApplication::focusWidget(), dialog.amountBox());
    // An amount of 0 asks for an amount, and "abc" is rejected as a wrongly entered amount.
    dialog.save(); // amount 0
    dialog.amountBox()->setText("abc");
    dialog.save();
    // Editing the number lets the reader go.
    dialog.numberBox()->setFocus();
    // Any edit to the number drops the looked-up reader and clears its name.
    QTest::keyClick(dialog.numberBox(), Qt::Key_Backspace);
    QCOMPARE(dialog.nameBox()->text(), QString());
    type(dialog.numberBox(), "R2");
    // 12.5 becomes 1250 fen, and the deposit note combines the fixed loss-fine text with the typed
    // title.
    dialog.amountBox()->setText("12.5");
    dialog.titleBox()->setText("水浒传");
    if (qEnvironmentVariableIsSet("TUSHU_SCREENSHOTS"))
        dialog.grab().save(qEnvironmentVariable("TUSHU_SCREENSHOTS") + "/loss_fine_dialog.png");
    click(dialog, "deduct");
    QCOMPARE(deductions.size(), 1);
    QCOMPARE(deductions.first().reader, QString("R2"));
    QCOMPARE(deductions.first().amount.fen(), 1250);
    QCOMPARE(deductions.first().note, QString("丢失罚款,书名:水浒传"));
    // Deducting does not save: the fine table stays empty until save().
    QCOMPARE(lib.db->scalar(R"(select count(*) from "丢失罚款")").toInt(), 0);
    QVERIFY(dialog.save());
    QCOMPARE(
        messages.texts(), QStringList({"请先输入读者编号！", "请输入罚款金额！", "罚款金额输入错误！", "操作成功！"}));
    QCOMPARE(messages.shown.last().kind, ui::MessageKind::Warning);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(lib.db->scalar(R"(select "读者姓名" from "丢失罚款" where "读者编号"='R2')").toString(), QString("李四"));
    setCirculationHooks(saved);

    Tfrmfk list(ctx);
    list.show();
    QCOMPARE(list.grid()->rowCount(), 1);
    // The list filters the stored fine: number R1 matches nothing, since the fine is R2's; the
    // name fragment finds R2's row, and a 05-02 to 05-03 range excludes the 05-01 fine.
    type(list.numberSearch(), "R1");
    QCOMPARE(list.grid()->rowCount(), 0);
    type(list.nameSearch(), "李");
    QCOMPARE(list.grid()->rowCount(), 1);
    list.fromDate()->setDate(QDate(2026, 5, 2));
    list.toDate()->setDate(QDate(2026, 5, 3));
    list.searchDates();
    QCOMPARE(list.grid()->rowCount(), 0);
    list.showAll();
    list.grid()->setCurrentRow(0);
    // deleteFine asks first; the recorder's answer, left at its default here, lets it delete.
    list.deleteFine();
    QCOMPARE(messages.texts().last(), QString("是否确定删除？"));
    QCOMPARE(list.grid()->rowCount(), 0);
}

void TestCirculationScreens::distributionDeskAndList()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    setToday(kLendingDay);
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    ctx.settings().oneToOne = 0;
    MessageRecorder messages;
    TfrmBookFF desk(ctx);
    showDesk(desk);
    QCOMPARE(desk.windowTitle(), QString("书籍发放"));
    type(desk.readerBox(), "RL"); // a lost card is refused
    // An unknown reader is not refused; focus moves to the name box so a name can be typed by
    // hand.
    type(desk.readerBox(), "NOBODY"); // no such reader: the name is typed by hand
    QCOMPARE(QApplication::focusWidget(), desk.nameBox());
    type(desk.readerBox(), "R1");
    QCOMPARE(desk.nameBox()->text(), QString("张三"));
    QCOMPARE(desk.typeBox()->text(), QString("二本"));
    QCOMPARE(QApplication::focusWidget(), desk.quantityBox());
    // A quantity of 0 is refused; with 2, b6 is added, the book box empties, and focus returns to
    // the quantity box.
    type(desk.quantityBox(), "0");
    type(desk.bookBox(), "B6");
    type(desk.quantityBox(), "2");
    type(desk.bookBox(), "b6");
    QCOMPARE(desk.bookBox()->text(), QString());
    QCOMPARE(QApplication::focusWidget(), desk.quantityBox());
    // Scanning B6 again with quantity 2 is refused: 2 already listed plus 2 more exceeds the 3 on
    // the shelf. Quantity 1 then fits.
    type(desk.bookBox(), "B6"); // 2 listed + 2 more than the 3 on the shelf
    type(desk.quantityBox(), "1");
    type(desk.bookBox(), "B6");
    QCOMPARE(column(desk.lineList(), TfrmBookFF::QuantityColumn), QStringList({"2", "1"}));
    // F5 asks to confirm and then distributes: 3 − (2 + 1) leaves 0 of B6, and R1's rows sum to 3.
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(),
        QStringList({"该读者已经挂失！", "发放数量输入错误！", "此书馆内剩余数量小于发放数量！", "是否确定书籍发放？",
            "书籍发放成功！"}));
    QCOMPARE(lib.db->scalar(R"(select "馆内剩余" from "书籍资料" where "书籍编号"='B6')").toInt(), 0);
    QCOMPARE(
        lib.db->scalar(R"(select sum("发放数量") from "书籍发放" where "读者编号"='R1' and "读者姓名"='张三')").toInt(),
        3);
    QCOMPARE(desk.lineList()->topLevelItemCount(), 0);
    // With the list emptied, F5 asks for book information.
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts().last(), QString("请输入书籍信息！"));

    TfrmBookFFman list(ctx);
    list.show();
    QCOMPARE(list.grid()->rowCount(), 2);
    type(list.readerSearch(), "张");
    QCOMPARE(list.grid()->rowCount(), 2);
    type(list.bookSearch(), "B1");
    QCOMPARE(list.grid()->rowCount(), 0);
    // hideEditing turns the list into a query screen with its own title and no editing controls.
    list.hideEditing();
    QCOMPARE(list.windowTitle(), QString("书籍发放查询"));
    QVERIFY(!list.editingVisible());
}

void TestCirculationScreens::writeOffDialogAndList()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1")}, true, kLendingDay);
    setToday(QDate(2026, 4, 5));
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    MessageRecorder messages;
    TfrmbookZx dialog(ctx);
    showDesk(dialog);
    QCOMPARE(dialog.windowTitle(), QString("书籍注销"));
    // OK before any book is found prompts for a search, and NOPE is unknown.
    click(dialog, "ok");
    type(dialog.numberBox(), "NOPE");
    // A lent book asks first; No clears the dialog.
    messages.answer = false;
    // b1 is lent out, so a question comes first; No clears the number box, while Yes fills the
    // book's fields.
    type(dialog.numberBox(), "b1");
    QCOMPARE(dialog.numberBox()->text(), QString());
    messages.answer = true;
    type(dialog.numberBox(), "b1");
    QCOMPARE(dialog.field("书籍名称")->text(), QString("红楼梦"));
    QCOMPARE(dialog.field("书籍价格")->text(), QString("25.00"));
    dialog.reasonBox()->setText("遗失");
    // OK asks for confirmation before writing the book off.
    click(dialog, "ok");
    QCOMPARE(messages.texts(),
        QStringList({"请查找要注销的书籍！", "没有找到该书籍编号！", "此书已经被借出！是否继续注销？",
            "此书已经被借出！是否继续注销？", "是否确定注销当前书籍？", "书籍注销成功！"}));
    QCOMPARE(openLoanCount(*lib.db, "R1"), 0);
    // The write-off ended R1's open loan, and bookId now finds no B1, returning 0.
    QCOMPARE(bookId(*lib.db, "B1"), 0);

    TfrmBookZxMan list(ctx);
    list.show();
    QCOMPARE(list.grid()->rowCount(), 1);
    QCOMPARE(list.grid()->model()->row(0).value("注销原因").toString(), QString("遗失"));
    QCOMPARE(list.grid()->model()->row(0).value("操作员").toString(), kDeskOperator.name);
    if (qEnvironmentVariableIsSet("TUSHU_SCREENSHOTS"))
        list.grab().save(qEnvironmentVariable("TUSHU_SCREENSHOTS") + "/write_off_list.png");
    list.grid()->setCurrentRow(0);
    // Reshelving the current row removes it from the list, and B1 gets an id again.
    list.reshelveCurrent();
    QCOMPARE(messages.texts().last(), QString("书籍上架成功！"));
    QCOMPARE(list.grid()->rowCount(), 0);
    QVERIFY(bookId(*lib.db, "B1") > 0);
    list.hideEditing();
    QCOMPARE(list.windowTitle(), QString("书籍注销查询"));
    QVERIFY(!list.editingVisible());
}

void TestCirculationScreens::anUnknownReaderClearsTheBookLines()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    lendBooks(*lib.db, kDeskOperator, "R2", {bookId(*lib.db, "B2")}, true, kLendingDay);
    setToday(kLendingDay);
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    MessageRecorder messages;
    TfrmbookLend desk(ctx);
    showDesk(desk);
    type(desk.readerBox(), "R1");
    type(desk.bookBox(BookSearch::Number), "B1");
    type(desk.bookBox(BookSearch::Number), "B2"); // lent to R2: who has it shows
    QCOMPARE(desk.pendingList()->topLevelItemCount(), 1);
    QVERIFY(!desk.holderLabel()->text().isEmpty());
    // An unknown reader empties the pending list and clears the holder label shown for B2.
    type(desk.readerBox(), "NOBODY");
    QCOMPARE(messages.texts().last(), QString("没有找到该读者编号！"));
    QCOMPARE(desk.pendingList()->topLevelItemCount(), 0);
    QCOMPARE(desk.holderLabel()->text(), QString());
}

void TestCirculationScreens::lossFineWritesTheLostBookOff()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1"), bookId(*lib.db, "B2")}, true, kLendingDay);
    setToday(QDate(2026, 5, 1));
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    MessageRecorder messages;
    TfrmAddFk dialog(ctx);
    showDesk(dialog);
    dialog.titleBox()->setText("某书");
    // R1's two open loans are offered in the lost-book box, formatted as the number in brackets
    // followed by the title. The typed title stays, and write-off stays disabled until a loan is
    // picked.
    type(dialog.numberBox(), "R1");
    // The reader's open loans are offered; what was typed stays until one is picked.
    QCOMPARE(dialog.lostBookBox()->count(), 2);
    QCOMPARE(dialog.lostBookBox()->itemText(0), QString("【B1】红楼梦 上"));
    QCOMPARE(dialog.titleBox()->text(), QString("某书"));
    QVERIFY(!dialog.writeOffBox()->isEnabled());
    // Picking a loan enables write-off, ticked by default, and takes its title from that loan.
    dialog.lostBookBox()->setCurrentIndex(0);
    QVERIFY(dialog.pickedLoan() > 0);
    QVERIFY(dialog.writeOffBox()->isEnabled());
    QVERIFY(dialog.writeOffBox()->isChecked());
    QCOMPARE(dialog.bookTitle(), QString("红楼梦 上"));
    dialog.amountBox()->setText("25");
    // Saving a fine of 25 ends B1's loan and writes B1 off with the loss reason. R1 keeps B2, and
    // the fine row records B1's title.
    QVERIFY(dialog.save());
    QCOMPARE(messages.texts(), QStringList {"操作成功！"});
    // The loan ended with the fine and the lost copy is written off; the other loan stays.
    QCOMPARE(openLoanCount(*lib.db, "R1"), 1);
    QCOMPARE(bookId(*lib.db, "B1"), 0);
    QCOMPARE(lib.db->scalar(R"(select "书籍名称" from "丢失罚款")").toString(), QString("红楼梦 上"));
    QCOMPARE(lib.db->scalar(R"(select "注销原因" from "书籍注销" where "书籍编号"='B1')").toString(), QString("丢失"));

    // Typed over, the name is free text again and nothing is written off.
    showDesk(dialog);
    type(dialog.numberBox(), "R1");
    dialog.lostBookBox()->setCurrentIndex(0);
    // Typing over the title drops the picked loan, so pickedLoan reads 0 and write-off is disabled
    // again; the save then leaves R1's loan and B2 alone.
    dialog.titleBox()->setText("水浒传（旧版）");
    QCOMPARE(dialog.pickedLoan(), qint64(0));
    QVERIFY(!dialog.writeOffBox()->isEnabled());
    dialog.amountBox()->setText("5");
    QVERIFY(dialog.save());
    QCOMPARE(openLoanCount(*lib.db, "R1"), 1);
    QVERIFY(bookId(*lib.db, "B2") > 0);
}

void TestCirculationScreens::listsEditCellsInPlace()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    setToday(QDate(2026, 5, 1));
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    // One loss fine for R1 and one write-off of B2 are seeded on 05-01.
    saveLossFine(*lib.db, kDeskOperator, {"R1", "25", "红楼梦", QDate(2026, 5, 1), ""});
    writeOffItem(*lib.db, kDeskOperator, bookKind(), {bookId(*lib.db, "B2"), QDate(2026, 5, 1), "破损", "", true});
    MessageRecorder messages;

    Tfrmfk fines(ctx);
    fines.show();
    fines.grid()->setCurrentRow(0);
    // The name cell comes with the reader number and cannot be edited; the amount can, and opens
    // showing two decimals.
    QVERIFY(!fines.editCell("读者姓名")); // comes with the reader
    QVERIFY(fines.editCell("罚款金额"));
    QCOMPARE(fines.cellEditor()->text(), QString("25.00"));
    fines.cellEditor()->setText("abc");
    // A bad amount shows the amount error and keeps the editor open; 30 then commits, closes it,
    // and is stored as 3000 fen.
    QTest::keyClick(fines.cellEditor(), Qt::Key_Return);
    QCOMPARE(messages.texts().last(), QString("罚款金额输入错误！"));
    QVERIFY(fines.cellEditor()); // still being typed
    fines.cellEditor()->setText("30");
    QTest::keyClick(fines.cellEditor(), Qt::Key_Return);
    QVERIFY(!fines.cellEditor());
    QCOMPARE(Money::fromVariant(fines.grid()->currentValue("罚款金额")).fen(), 3000);
    // Typing into the reader's cell opens it; Esc drops the typing.
    fines.grid()->view()->setCurrentIndex(fines.grid()->model()->index(0, fines.grid()->model()->columnOf("读者编号")));
    QTest::keyClick(fines.grid()->view(), Qt::Key_R);
    QVERIFY(fines.cellEditor());
    QCOMPARE(fines.cellEditor()->text(), QString("r"));
    QTest::keyClick(fines.cellEditor(), Qt::Key_Escape);
    QVERIFY(!fines.cellEditor());
    QVERIFY(fines.isVisible());
    QCOMPARE(fines.grid()->currentValue("读者编号").toString(), QString("R1"));
    QVERIFY(fines.editCell("读者编号"));
    fines.cellEditor()->setText("R2");
    // Committing R2 as the reader number refills the name cell from that reader.
    QVERIFY(fines.commitEdit());
    QCOMPARE(fines.grid()->currentValue("读者姓名").toString(), QString("李四"));

    TfrmBookZxMan writeOffs(ctx);
    writeOffs.show();
    writeOffs.grid()->setCurrentRow(0);
    // The write-off's title is not editable but its date is: month 13 is rejected with a date
    // error, and 2026-04-30 is stored.
    QVERIFY(!writeOffs.editCell("书籍名称"));
    QVERIFY(writeOffs.editCell("注销日期"));
    QCOMPARE(writeOffs.cellEditor()->text(), QString("2026-05-01"));
    writeOffs.cellEditor()->setText("2026-13-01");
    QVERIFY(!writeOffs.commitEdit());
    QCOMPARE(messages.texts().last(), QString("注销日期输入错误！"));
    writeOffs.cellEditor()->setText("2026-04-30");
    QVERIFY(writeOffs.commitEdit());
    QCOMPARE(dateFromDb(lib.db->scalar(R"(select "注销日期" from "书籍注销")")), QDate(2026, 4, 30));
    // Query mode edits nothing.
    writeOffs.hideEditing();
    QVERIFY(!writeOffs.editCell("注销原因"));

    TfrmBookFFman distributions(ctx);
    // A distribution row with no reader number and a typed group name is seeded; its quantity is
    // not editable, and setting reader number R1 fills R1's name.
    distribute(*lib.db, kDeskOperator, {"", "初一(2)班", "学生"}, {{*bookById(*lib.db, bookId(*lib.db, "B6")), 1}},
        false, QDate(2026, 5, 1));
    distributions.show();
    distributions.grid()->setCurrentRow(0);
    QVERIFY(!distributions.editCell("发放数量"));
    QVERIFY(distributions.editCell("读者编号"));
    distributions.cellEditor()->setText("R1");
    QVERIFY(distributions.commitEdit());
    QCOMPARE(lib.db->scalar(R"(select "读者姓名" from "书籍发放")").toString(), QString("张三"));
    // Closing the list stores the cell being typed.
    QVERIFY(distributions.editCell("读者姓名"));
    distributions.cellEditor()->setText("初一(3)班");
    distributions.close();
    QCOMPARE(lib.db->scalar(R"(select "读者姓名" from "书籍发放")").toString(), QString("初一(3)班"));
}

void TestCirculationScreens::oldDataCleanup()
{
    APP_LIBRARY(lib);
    fillCirculation(*lib.db);
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1")}, true, kLendingDay);
    // One return row for B1, dated 04-05, gives the cleanup something to delete.
    returnLoans(
        *lib.db, kDeskOperator, "R1", {openLoansOfReader(*lib.db, "R1").first().serial}, true, QDate(2026, 4, 5));
    setToday(QDate(2026, 4, 5));
    AppContext &ctx = lib.start();
    ctx.setOperator(kDeskOperator);
    MessageRecorder messages;
    {
        // Nothing ticked: done all the same.
        TfrmClear dialog(ctx);
        dialog.show();
        // The from-date starts at today.
        QCOMPARE(dialog.fromDate()->date(), QDate(2026, 4, 5));
        // With nothing ticked, start still reports completion and closes the dialog.
        click(dialog, "start");
        QCOMPARE(messages.texts(), QStringList({"操作完成！"}));
        QVERIFY(!dialog.isVisible());
    }
    TfrmClear dialog(ctx);
    dialog.show();
    dialog.bookReturns()->setChecked(true);
    messages.shown.clear();
    // No to both the backup question and the confirmation leaves the one return row in place.
    messages.answer = false; // no backup, and no to the question: nothing goes
    click(dialog, "start");
    QCOMPARE(lib.db->scalar(R"(select count(*) from "书籍归还清单")").toInt(), 1);
    dialog.show();
    dialog.bookReturns()->setChecked(true);
    messages.shown.clear();
    messages.answer = true;
    click(dialog, "start");
    // With Yes, the backup question comes first, then a confirmation that states the number of
    // rows to go (1), then completion, and the row is gone.
    QCOMPARE(messages.texts(),
        QStringList({"清理之前是否先备份数据库？", "共有1条记录将被删除。\n是否确定清理书籍归还记录？", "操作完成！"}));
    QCOMPARE(lib.db->scalar(R"(select count(*) from "书籍归还清单")").toInt(), 0);
}

// Expands to the test executable's main for this class; the .moc include supplies the generated
// Q_OBJECT code for a class declared in a .cpp file.
TUSHU_SCREEN_TEST_MAIN(TestCirculationScreens)
#include "tst_circulation_screens.moc"
