// The lending desks of books and periodicals: the reader and book checks, the list of books
// to lend, the pickers and the card reader at the desks.

#include "desk_library.h"

#include "lend_desk.h"
#include "return_desk.h"
#include "renew_desk.h"
#include "periodical_desks.h"
#include "loans_view.h"
#include "book_picker.h"
#include "book_search_picker.h"
#include "desk_chooser.h"
#include "circulation_hooks.h"
#include "loans.h"
#include "list_grid.h"
#include "paged_model.h"
#include "dates.h"

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

using namespace tushu;
using namespace tushu::circulation;
using namespace tushu::test;
using namespace tushu::ui;

// Each slot opens a fresh library with DESK_LIBRARY and works a desk through its widgets.
// messages() collects every message shown, so a test compares the exact sequence of refusals.
class TestLendDesk : public QObject {
    Q_OBJECT

private slots:
    // Runs after every slot and resets the clock, so a date set during one slot does not reach the
    // next.
    void cleanup() { Clock::reset(); }
    void lendingTwoBooks();
    void lendingRefusals();
    void editingTheReaderLetsThePendingListGo();
    void nameListAndPickers();
    void loansView();
    void cardButtons();
    void deskChooser();
    void bookPicker();
    void severalBooksGoThroughTheCataloguePicker();
    void aBookNotOnTheShelfShowsWhoHasIt();
    void periodicalLending();
    void anUnknownReaderClearsTheBookLines();
};

// The desk clock reads 2026-03-01 09:00, and R1's type allows 2 books for 30 days. So both due
// dates are 2026-03-31, the first plus 30 days.
void TestLendDesk::lendingTwoBooks()
{
    DESK_LIBRARY(lib);
    auto &desk = lib.open<TfrmbookLend>();
    auto &messages = lib.messages();
    QCOMPARE(desk.windowTitle(), QString("书籍借阅"));
    QCOMPARE(desk.operatorLabel()->text(), QString("操作员：借还员"));
    QCOMPARE(desk.clockLabel()->text(), QString("2026-03-01 09:00:00"));

    type(desk.readerBox(), "R1");
    QCOMPARE(desk.nameBox()->currentText(), QString("张三"));
    QCOMPARE(field(desk, "type"), QString("二本"));
    QCOMPARE(field(desk, "sex"), QString("男"));
    QCOMPARE(field(desk, "limit"), QString("2"));
    QCOMPARE(field(desk, "days"), QString("30"));
    QCOMPARE(field(desk, "open"), QString("0"));
    QCOMPARE(QApplication::focusWidget(), desk.bookBox(BookSearch::Number));

    // A number that is found clears its box for the next scan, while the title box keeps its text;
    // each adds one row, in the order added.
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
    QCOMPARE(column(list, TfrmbookLend::DueColumn), QStringList({"2026-03-31", "2026-03-31"}));
    QCOMPARE(column(list, TfrmbookLend::SecrecyColumn), QStringList({"公开", ""}));
    QVERIFY(list->isColumnHidden(TfrmbookLend::IdColumn));
    // Nothing is written before F5.
    QCOMPARE(openLoanCount(*lib.db, "R1"), 0);

    // F5 writes both loans with the lending day and the due day and marks both copies lent with a
    // lend count of 1. It raises the reader's borrowing count by one for the whole lending, not by
    // two.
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
    QCOMPARE(QApplication::focusWidget(), desk.readerBox());
}

// RF is brought to its limit by lending it F1 and F2 first. B4 is reserved by 0007 two days back
// and by R1 one day back, so 0007's reservation is the earlier.
void TestLendDesk::lendingRefusals()
{
    DESK_LIBRARY(lib);
    lendBooks(*lib.db, kDeskOperator, "RF", {bookId(*lib.db, "F1"), bookId(*lib.db, "F2")}, true, kLendingDay);
    reserve(*lib.db, "0007", "B4", kLendingDay.addDays(-2), kLendingDay.addDays(5));
    reserve(*lib.db, "R1", "B4", kLendingDay.addDays(-1), kLendingDay.addDays(5));
    auto &desk = lib.open<TfrmbookLend>();
    auto &messages = lib.messages();
    QLineEdit *number = desk.bookBox(BookSearch::Number);

    // A book before any reader.
    type(number, "B1");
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
    // RF already holds two, so the first book is refused with the limit message.
    type(number, "B1");
    QCOMPARE(number->text(), QString());
    // The book checks.
    type(desk.readerBox(), "R1");
    // F5 with an empty list gives the seventh refusal. The next four come from an unknown number,
    // a copy not on the shelf, B4 reserved by 0007 (the earliest reservation is the one named),
    // and an unknown ISBN.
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
    // Every refusal is a warning with the same title.
    for (const apptest::Shown &s : messages.shown) {
        QCOMPARE(s.kind, ui::MessageKind::Warning);
        QCOMPARE(s.title, QString("提示"));
    }
    messages.shown.clear();

    // An empty book box moves the focus on; a copy on the list cannot go on it twice.
    number->clear();
    QTest::keyClick(number, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), desk.bookBox(BookSearch::Isbn));
    type(number, "B1");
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
    desk.pendingList()->setCurrentItem(desk.pendingList()->topLevelItem(0));
    press(desk, Qt::Key_F6);
    QCOMPARE(column(desk.pendingList(), TfrmbookLend::NumberColumn), QStringList {"B2"});
    // F7 clears the desk without writing anything.
    press(desk, Qt::Key_F7);
    QCOMPARE(desk.pendingList()->topLevelItemCount(), 0);
    QCOMPARE(desk.readerBox()->text(), QString());
    QCOMPARE(openLoanCount(*lib.db, "R1"), 0);

    // The reader the copy is reserved for may borrow it; lending ends the reservations.
    messages.shown.clear();
    // 0007 holds the earlier reservation, so B4 is lent to it, and afterwards both reservations
    // for B4 are gone, R1's included.
    type(desk.readerBox(), "0007");
    type(number, "B4");
    press(desk, Qt::Key_F5);
    QCOMPARE(messages.texts(), QStringList {"书籍借阅成功！"});
    QCOMPARE(lib.db->scalar(R"(select count(*) from "读者预定")").toInt(), 0);
    QCOMPARE(lib.db->scalar(R"(select "在馆状态" from "书籍资料" where "书籍编号"='B4')").toString(), QString("借出"));
}

void TestLendDesk::editingTheReaderLetsThePendingListGo()
{
    DESK_LIBRARY(lib);
    auto &desk = lib.open<TfrmbookLend>();
    auto &messages = lib.messages();
    type(desk.readerBox(), "R1");
    type(desk.bookBox(BookSearch::Number), "B1");
    QCOMPARE(desk.pending().size(), 1);
    // One key in the reader box: the panel and the list belonged to R1.
    desk.readerBox()->setFocus();
    // End then Backspace turns R1 into R, an edit rather than a look-up, and that edit alone drops
    // the reader.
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
    // Only R1's list reaches F5: R2's earlier B2 row was dropped when R1 was looked up, so B2 is
    // free and R2 has no loans.
    press(desk, Qt::Key_F5);
    QCOMPARE(openLoanCount(*lib.db, "R1"), 1);
    QCOMPARE(openLoanCount(*lib.db, "R2"), 0);
    QCOMPARE(messages.texts(), QStringList {"书籍借阅成功！"});
}

void TestLendDesk::nameListAndPickers()
{
    DESK_LIBRARY(lib);
    auto &desk = lib.open<TfrmbookLend>();
    auto &messages = lib.messages();
    QComboBox *names = desk.nameBox();
    QCOMPARE(names->currentText(), QString());
    // The names are read when the list is first used.
    names->setFocus();
    // Six readers come from the fixture; the list is filled only when the box first takes focus.
    QCOMPARE(names->count(), 6);
    // A reader registered meanwhile is in the list the next time the desk is shown.
    lib.db->exec(
        R"(insert into "读者资料" ("读者编号","读者姓名","读者类型","读者状态") values ('R8','新读者','二本','正常'))");
    // Hiding and showing the desk again reloads the names, so the new reader makes seven.
    desk.hide();
    showDesk(desk);
    names->setFocus();
    QCOMPARE(names->count(), 7);
    QVERIFY(names->findText("新读者") >= 0);

    // Enter in the name list: the reader of that name, looked up once.
    typeText(names->lineEdit(), "挂失");
    QCOMPARE(names->currentText(), QString("挂失者")); // completed as typed
    QTest::keyClick(names->lineEdit(), Qt::Key_Return);
    // Enter on a lost reader's name gives the same refusal as typing the number, and a valid name
    // fills the number box with R2.
    QCOMPARE(messages.texts(), QStringList {"该读者已经挂失！"});
    names->lineEdit()->setText("李四");
    QTest::keyClick(names->lineEdit(), Qt::Key_Return);
    QCOMPARE(desk.readerBox()->text(), QString("R2"));
    QCOMPARE(desk.reader()->name, QString("李四"));
    // Choosing from the list emits activated, which looks up R1 without adding a message; the
    // count stays at the one refusal.
    emit names->activated(names->findText("张三"));
    QCOMPARE(desk.reader()->number, QString("R1"));
    QCOMPARE(messages.texts().size(), 1);

    // Without a reader picker its button is off; with one the chosen reader is looked up.
    QVERIFY(!desk.readerPickerButton()->isEnabled());
    QStringList booksOffered;
    // The hooks take the place of the reader picker, the chooser among several books and the book
    // picker. pickReader answers 0007, chooseBook records what it was offered and answers the
    // index in choice, and pickBook answers B5.
    CirculationHooks hooks;
    hooks.pickReader = [](QWidget *) { return std::optional<QString>("0007"); };
    int choice = 1;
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
    // Two titles contain the typed text, so chooseBook is offered B2 and B7 and index 1 adds B7.
    // With choice -1 it answers nullopt and nothing is added.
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
    // No picker path showed a message; the count is still the single refusal from the name list.
    QCOMPARE(messages.texts().size(), 1);
}

void TestLendDesk::loansView()
{
    DESK_LIBRARY(lib);
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1"), bookId(*lib.db, "B2")}, true, kLendingDay);
    auto &desk = lib.open<TfrmbookLend>();
    auto &messages = lib.messages();
    // Without a reader the loans button refuses; with R1 it opens the view of R1's two loans.
    click(desk, "showLoans");
    QCOMPARE(messages.texts(), QStringList {"请先输入读者编号！"});
    type(desk.readerBox(), "R1");
    click(desk, "showLoans");
    TfrmbookLendOk *view = desk.loansView();
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QCOMPARE(view->windowTitle(), QString("已借信息"));
    query::ListGrid *grid = view->grid();
    QCOMPARE(grid->rowCount(), 2);
    const query::PagedQueryModel *m = grid->model();
    QCOMPARE(m->row(0).value("书籍编号").toString(), QString("B1"));
    QCOMPARE(m->row(1).value("读者姓名").toString(), QString("张三"));
    // The footer labels the number column, counts rows under the name column and sums the prices:
    // 25.00 plus 30.50 gives ￥55.50.
    QCOMPARE(grid->footerText(m->columnOf("读者编号")), QString("合计"));
    QCOMPARE(grid->footerText(m->columnOf("读者姓名")), QString("2"));
    QCOMPARE(grid->footerText(m->columnOf("书籍价格")), QString("￥55.50"));
    view->close();
}

void TestLendDesk::cardButtons()
{
    // The settings select a simulated card reader, and R2 holds B1 so the return and renew desks
    // have a loan to list.
    DESK_LIBRARY(lib, fillCirculation, "[SetCard]\nReader=simulated\n");
    lendBooks(*lib.db, kDeskOperator, "R2", {bookId(*lib.db, "B1")}, true, kLendingDay);
    AppContext &ctx = lib.start();
    auto &messages = lib.messages();
    auto &lend = lib.make<TfrmbookLend>();
    auto &back = lib.make<Tfrmbookreturn>();
    auto &renew = lib.make<Tfrmbookxulend>();
    lend.show();
    back.show();
    renew.show();
    click(lend, "readCard"); // no card on the reader
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().kind, ui::MessageKind::Critical);
    // With no card the read fails with one critical message, and no later read adds another.
    QCOMPARE(messages.shown.first().text, QString("初始化失败！"));
    // Once R2 is written to the card, each desk reads it: the lending desk looks up R2, the return
    // desk lists its one loan and the renew desk shows one row.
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

void TestLendDesk::deskChooser()
{
    DeskChooser chooser("选择书籍", {"书籍编号", "书籍名称"}, {{"B2", "水浒传"}, {"F9", "儿女英雄传"}});
    QCOMPARE(chooser.list()->topLevelItemCount(), 2);
    chooser.list()->setCurrentItem(chooser.list()->topLevelItem(1));
    chooser.choose();
    // choose takes the current row, here the second, so chosen is 1.
    QCOMPARE(chooser.chosen(), std::optional<int>(1));
    // Closed without a choice.
    QTimer::singleShot(0, [] {
        if (auto *open = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            open->reject();
    });
    QCOMPARE(chooseRow(nullptr, "选择读者", {"读者编号"}, {{"R1"}, {"R2"}}), std::optional<int>());
}

void TestLendDesk::bookPicker()
{
    DESK_LIBRARY(lib);
    auto &picker = lib.make<TfrmSelBookLd>();
    picker.show();
    QCOMPARE(picker.windowTitle(), QString("选择书籍"));
    QCOMPARE(picker.fieldBox()->currentText(), QString("书籍编号"));
    QCOMPARE(picker.operatorBox()->currentText(), QString("模糊匹配"));
    // There are nineteen searchable fields. With no search all nine books are listed, and the
    // footer under the number column shows that count.
    QCOMPARE(picker.fieldBox()->count(), 19);
    QCOMPARE(picker.grid()->rowCount(), 9);
    const query::PagedQueryModel *m = picker.grid()->model();
    // The column named 当前本数 is headed 卷册号 in the grid.
    QCOMPARE(m->headerData(m->columnOf("当前本数"), Qt::Horizontal).toString(), QString("卷册号"));
    QCOMPARE(picker.grid()->footerText(m->columnOf("书籍编号")), QString("9"));
    // An empty value searches nothing.
    picker.search();
    QCOMPARE(picker.grid()->rowCount(), 9);
    picker.fieldBox()->setCurrentText("书籍名称");
    // Spaces around the value are dropped, and fuzzy matching finds the two titles containing it.
    // Then <> 水浒传 leaves 8 of the 9, and = finds B2 alone.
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

void TestLendDesk::severalBooksGoThroughTheCataloguePicker()
{
    DESK_LIBRARY(lib);
    auto &desk = lib.open<TfrmbookLend>();
    auto &messages = lib.messages();
    type(desk.readerBox(), "R1");

    // The picker of the catalogue over the books found, below the box typed in; the
    // second row is chosen.
    QStringList titles, numbers;
    QString priceFooter, boldRedPrice;
    QPoint pickerAt;
    QRect pickerFrame;
    bool sawPicker = false;
    // Queues a check that runs once the picker is the active modal window. It records the picker's
    // position, visible headers, listed numbers, price footer and styling. Then it chooses the
    // given row, or for a negative row closes the picker without a choice.
    auto choose = [&](int row) {
        QTimer::singleShot(0, [&, row] {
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
            // The first row's price is expected to be drawn in bold red.
            const QModelIndex price = m->index(0, m->columnOf("书籍价格"));
            if (m->data(price, Qt::ForegroundRole).value<QColor>() == QColor(Qt::red)
                && m->data(price, Qt::FontRole).value<QFont>().bold())
                boldRedPrice = "bold red";
            if (row < 0) {
                picker->closePicker();
                return;
            }
            picker->grid()->view()->setCurrentIndex(m->index(row, m->columnOf("书籍编号")));
            picker->choose();
        });
    };
    choose(1);
    type(desk.bookBox(BookSearch::Title), "传");
    QVERIFY(sawPicker);
    // B2 and B7 answer the title box, and choosing row 1 adds B7.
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
    // Row -1 closes the picker without a choice.
    choose(-1);
    type(desk.bookBox(BookSearch::Title), "传");
    QVERIFY(sawPicker);
    QCOMPARE(desk.pending().size(), 1);
    QCOMPARE(messages.texts(), QStringList());
}

void TestLendDesk::aBookNotOnTheShelfShowsWhoHasIt()
{
    DESK_LIBRARY(lib);
    // B1 is lent to R1 on the lending day, due 30 days later on 2026-03-31, and the library then
    // starts three days later.
    lendBooks(*lib.db, kDeskOperator, "R1", {bookId(*lib.db, "B1")}, true, kLendingDay);
    lib.start(kLendingDay.addDays(3));
    auto &desk = lib.open<TfrmbookLend>();
    auto &messages = lib.messages();
    type(desk.readerBox(), "R2");
    QCOMPARE(desk.holderLabel()->text(), QString());
    type(desk.bookBox(BookSearch::Number), "B1");
    QCOMPARE(messages.texts(), QStringList {"此书不在馆内！"});
    const QString holder = desk.holderLabel()->text();
    // The refusal fills the holder label with the number, name and due date of whoever has the
    // copy.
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

void TestLendDesk::periodicalLending()
{
    DESK_LIBRARY(lib, fillPeriodicals);
    // Periodicals here lend for 15 days, so 2026-03-01 gives a due date of 2026-03-16; this desk
    // hides the secrecy column.
    auto &desk = lib.open<Tfrmqikanlend>();
    auto &messages = lib.messages();
    QCOMPARE(desk.windowTitle(), QString("期刊借阅"));
    QTreeWidget *list = desk.pendingList();
    QCOMPARE(list->headerItem()->text(Tfrmqikanlend::NumberColumn), QString("期刊编号"));
    QVERIFY(list->isColumnHidden(Tfrmqikanlend::SecrecyColumn));

    // A scan before a look-up is refused.
    type(desk.bookBox(BookSearch::Number), "Q1");
    type(desk.readerBox(), "P1");
    QCOMPARE(desk.nameBox()->currentText(), QString("钱七"));
    QCOMPARE(field(desk, "limit"), QString("2"));
    QCOMPARE(field(desk, "days"), QString("15"));
    QCOMPARE(field(desk, "open"), QString("0"));
    // Counting the earlier scan of Q1, the refusals are: no reader, empty number, Q4 already out,
    // 故事 matching no whole title, and the ISBN hitting P1's limit of 2. Meanwhile q1 is accepted
    // in lower case and 故事会 adds Q2.
    type(desk.bookBox(BookSearch::Number), "");
    type(desk.bookBox(BookSearch::Number), "Q4"); // lent out
    type(desk.bookBox(BookSearch::Number), "q1");
    // The number box keeps its text, selected.
    QCOMPARE(desk.bookBox(BookSearch::Number)->text(), QString("q1"));
    type(desk.bookBox(BookSearch::Title), "故事"); // a part of the title finds nothing
    type(desk.bookBox(BookSearch::Title), "故事会"); // the first of two
    type(desk.bookBox(BookSearch::Isbn), "1005-1806"); // the limit comes first
    // After the refusal the number box is emptied and has the focus, whichever input was used.
    QCOMPARE(QApplication::focusWidget(), desk.bookBox(BookSearch::Number));
    QCOMPARE(desk.bookBox(BookSearch::Number)->text(), QString());
    QCOMPARE(column(list, Tfrmqikanlend::NumberColumn), QStringList({"Q1", "Q2"}));
    QCOMPARE(column(list, Tfrmqikanlend::TitleColumn), QStringList({"读者", "故事会"}));
    QCOMPARE(column(list, Tfrmqikanlend::PriceColumn), QStringList({"8.00", "8.00"}));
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
    // Q4 was out before, and with the two lent now three periodicals are out.
    QCOMPARE(lib.db->scalar(R"(select count(*) from "期刊资料" where "在馆状态"='借出')").toInt(), 3);
    // The loans button lists the reader's periodicals.
    type(desk.readerBox(), "P1");
    click(desk, "showLoans");
    QVERIFY(desk.loansView());
    QCOMPARE(desk.loansView()->grid()->rowCount(), 2);
    QCOMPARE(desk.loansView()->grid()->model()->row(0).value("期刊名称").toString(), QString("读者"));
    desk.loansView()->close();
}

// A failed reader look-up clears the pending row and the holder label left from R1's scan of B2.
void TestLendDesk::anUnknownReaderClearsTheBookLines()
{
    DESK_LIBRARY(lib);
    lendBooks(*lib.db, kDeskOperator, "R2", {bookId(*lib.db, "B2")}, true, kLendingDay);
    auto &desk = lib.open<TfrmbookLend>();
    auto &messages = lib.messages();
    type(desk.readerBox(), "R1");
    type(desk.bookBox(BookSearch::Number), "B1");
    type(desk.bookBox(BookSearch::Number), "B2"); // lent to R2: who has it shows
    QCOMPARE(desk.pendingList()->topLevelItemCount(), 1);
    QVERIFY(!desk.holderLabel()->text().isEmpty());
    type(desk.readerBox(), "NOBODY");
    QCOMPARE(messages.texts().last(), QString("没有找到该读者编号！"));
    QCOMPARE(desk.pendingList()->topLevelItemCount(), 0);
    QCOMPARE(desk.holderLabel()->text(), QString());
}

TUSHU_SCREEN_TEST_MAIN(TestLendDesk)
#include "tst_lend_desk.moc"
