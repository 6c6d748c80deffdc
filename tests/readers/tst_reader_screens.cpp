/*
 * Qt Test cases that drive the reader screens directly: the registration dialog, reader-type list
 * and entry, reader picker, deposit dialog, loss, cancel and card-return dialogs, reader list,
 * deposit journal and the main window's commands. Every test builds a fresh library with
 * APP_LIBRARY and logs in an operator through startAs. Where a test needs data, it seeds rows with
 * addReaders or raw SQL. It then calls screen methods and checks widgets found by object name,
 * grid rows read through listed, and the stored records. A MessageRecorder captures each message
 * box's title, kind and text, and its answer field supplies the reply to questions. init pins the
 * clock to kToday before each test, and cleanup resets it.
 */
#include "screen_test.h"
#include "app_library.h"

#include "reader_loss_dialog.h"
#include "reader_type_dialog.h"
#include "reader_entry_dialog.h"
#include "card_reader.h"
#include "clock.h"
#include "dates.h"
#include "deposits.h"
#include "list_grid.h"
#include "main_window.h"
#include "numbering.h"
#include "deposit_dialog.h"
#include "reader_list.h"
#include "card_return_dialog.h"
#include "reader_type_list.h"
#include "reader_cancel_dialog.h"
#include "deposit_journal.h"
#include "readers.h"
#include "reader_picker.h"
#include "states.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

using namespace tushu::ui;

using namespace tushu;
using namespace tushu::readers;
using apptest::MessageRecorder;
using tushu::query::ListGrid;
using tushu::query::PagedQueryModel;

namespace {

// The day the clock is pinned to, at 09:00, so default dates and expiry arithmetic can be compared
// against a known value.
const QDate kToday(2026, 3, 10);

// Starts the library's context and logs in operator "管理员" with the given rights, all rights by
// default; the returned reference belongs to lib and is only usable while lib lives.
AppContext &startAs(apptest::AppLibrary &lib, const QList<Right> &rights = allRights())
{
    AppContext &ctx = lib.start();
    ctx.setOperator(Operator {QStringLiteral("管理员"), rights});
    return ctx;
}

// Each number becomes a reader named "读者" plus the number, of type 普通读者, stored by an all-rights
// operator; for example "G1" becomes 读者G1, the name the card-state confirmations later quote.
void addReaders(Database &db, const QStringList &numbers)
{
    const Operator admin {QStringLiteral("管理员"), allRights()};
    for (const QString &n : numbers) {
        Reader r = newReader();
        r.number = n;
        r.name = QStringLiteral("读者") + n;
        r.type = QStringLiteral("普通读者");
        addReader(db, admin, r, false);
    }
}

// Looks a widget up by its UTF-8 object name; a missing name calls qFatal, which stops the whole
// run instead of failing one test.
template<class W> W *child(QWidget &screen, const char *name)
{
    W *w = screen.findChild<W *>(QString::fromUtf8(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

// Collects one field from every row in grid order, 读者编号 by default, so both the contents and the
// order of a list can be compared.
QStringList listed(const tushu::query::ListGrid *grid, const QString &field = QStringLiteral("读者编号"))
{
    QStringList out;
    for (qint64 r = 0; r < grid->rowCount(); ++r)
        out << grid->model()->row(r).value(field).toString();
    return out;
}

} // namespace

// Each private slot is one test case; Qt Test runs init before and cleanup after every one of
// them.
class TestReaderScreens : public QObject {
    Q_OBJECT

private slots:
    // Fixing the clock makes dates shown by the screens, such as the issue date, equal kToday;
    // cleanup undoes it so nothing leaks into later tests.
    void init() { Clock::setFixed(QDateTime(kToday, QTime(9, 0))); }
    void cleanup() { Clock::reset(); }

    void registrationChecksInOrder();
    void registrationDefaultsNumberAndContinue();
    void validityFollowsTheChoice();
    void editingKeepsTheNumber();
    void cardWritingAndPhoto();
    void readerTypeListModes();
    void readerTypeEntry();
    void pickerSearchesAndChooses();
    void depositDialog();
    void cardStateDialogs();
    void readerList();
    void lightListModeFillsNothing();
    void journalAndCommands();
    void columnEmphasis();
    void confirmationIcons();
    void tabLeavesAnEmptyDate();
};

// Each failed save reports only its first unmet check, so filling one field per attempt yields the
// messages in order: number, name, type, then the duplicate 0009 seeded above.
void TestReaderScreens::registrationChecksInOrder()
{
    APP_LIBRARY(lib);
    AppContext &ctx = startAs(lib);
    addReaders(*lib.db, {"0009"});
    TfrmAddreader dialog(ctx);
    MessageRecorder messages;
    auto *type = child<QComboBox>(dialog, "读者类型");
    // An empty type is what lets the third attempt fail on the type check once number and name are
    // filled.
    type->setCurrentText(QString());
    QVERIFY(!dialog.save());
    child<QLineEdit>(dialog, "读者编号")->setText("0009");
    QVERIFY(!dialog.save());
    child<QLineEdit>(dialog, "读者姓名")->setText("李四");
    QVERIFY(!dialog.save());
    type->setCurrentText("普通读者");
    QVERIFY(!dialog.save());
    QCOMPARE(messages.texts(),
        QStringList({"请输入读者编号！", "请输入读者名称！", "请选择读者类型！", "读者编号已经存在！请重新输入！"}));
    // The three missing-field messages carry title 提示 with a warning icon, while the duplicate
    // number is reported as 警告 with a critical icon.
    QCOMPARE(messages.shown.at(0).title, QString("提示"));
    QCOMPARE(messages.shown.at(0).kind, ui::MessageKind::Warning);
    QCOMPARE(messages.shown.at(3).title, QString("警告"));
    QCOMPARE(messages.shown.at(3).kind, ui::MessageKind::Critical);
    // Failed saves leave the dialog in add mode.
    QVERIFY(dialog.isAddMode());
}

void TestReaderScreens::registrationDefaultsNumberAndContinue()
{
    APP_LIBRARY(lib);
    AppContext &ctx = startAs(lib);
    TfrmAddreader dialog(ctx);
    dialog.startAdd();
    // startAdd sets the add title and defaults: issue date today, normal status, a read-only
    // deposit of 0.00, unlimited validity with the expiry date disabled.
    QCOMPARE(dialog.windowTitle(), QString("添加新读者"));
    QCOMPARE(child<QDateEdit>(dialog, "办证日期")->date(), kToday);
    QCOMPARE(child<QComboBox>(dialog, "读者状态")->currentText(), state::kReaderNormal);
    QCOMPARE(child<QLineEdit>(dialog, "押金金额")->text(), QString("0.00"));
    QVERIFY(child<QLineEdit>(dialog, "押金金额")->isReadOnly());
    QCOMPARE(child<QComboBox>(dialog, "无限制")->currentText(), state::kYes);
    QVERIFY(!child<QDateEdit>(dialog, "截止日期")->isEnabled());

    // 自动编号 twice proposes the same number.
    dialog.autoNumber();
    const QString first = child<QLineEdit>(dialog, "读者编号")->text();
    dialog.autoNumber();
    QCOMPARE(child<QLineEdit>(dialog, "读者编号")->text(), first);
    // On a fresh library the counter proposes 00000001, and asking twice gives the same number, so
    // proposing does not consume it.
    QCOMPARE(first, QString("00000001"));
    child<QLineEdit>(dialog, "读者姓名")->setText("王小明");
    child<QComboBox>(dialog, "读者类型")->setCurrentText("教师读者");
    child<QLineEdit>(dialog, "联系电话")->setText("13800000000");

    // Created after the fields are filled, so its list holds only what save shows; the default
    // answer accepts the question about adding another reader.
    MessageRecorder messages; // yes: go on adding
    QVERIFY(dialog.save());
    QCOMPARE(messages.texts(), QStringList {"读者保存成功！是否继续添加新读者"});
    QCOMPARE(dialog.savedNumber(), first);
    // Saving advances the counter from 00000001 to 00000002, and the stored pinyin is the initials
    // of 王小明, WXM.
    QCOMPARE(getNum(*lib.db, NumberKind::Reader), QString("00000002"));
    const Reader stored = *findReader(*lib.db, first);
    QCOMPARE(stored.pinyin, QString("WXM"));
    QCOMPARE(stored.type, QString("教师读者"));
    // A blank reader follows, still in add mode.
    QVERIFY(dialog.isAddMode());
    // After a yes answer the form is cleared for the next reader, with unlimited validity selected
    // again.
    QVERIFY(child<QLineEdit>(dialog, "读者编号")->text().isEmpty());
    QVERIFY(child<QLineEdit>(dialog, "联系电话")->text().isEmpty());
    QCOMPARE(child<QComboBox>(dialog, "无限制")->currentText(), state::kYes);

    // A typed number advances the counter too.
    child<QLineEdit>(dialog, "读者编号")->setText("T-1");
    child<QLineEdit>(dialog, "读者姓名")->setText("赵六");
    child<QComboBox>(dialog, "读者类型")->setCurrentText("普通读者");
    // Answering no to continuing ends the session, and the dialog closes as accepted.
    messages.answer = false;
    QVERIFY(dialog.save());
    // T-1 was typed rather than proposed, yet the counter still moves from 00000002 to 00000003.
    QCOMPARE(getNum(*lib.db, NumberKind::Reader), QString("00000003"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestReaderScreens::validityFollowsTheChoice()
{
    APP_LIBRARY(lib);
    AppContext &ctx = startAs(lib);
    // Card validity is set to three years; the expiry is computed as 3 * 365 days, not calendar
    // years.
    ctx.settings().cardYears = 3;
    TfrmAddreader dialog(ctx);
    auto *unlimited = child<QComboBox>(dialog, "无限制");
    auto *expiry = child<QDateEdit>(dialog, "截止日期");
    unlimited->setCurrentText(state::kNo);
    // unlimitedChosen reads the combo's current text, so it is called after each change of the
    // choice.
    dialog.unlimitedChosen();
    QVERIFY(expiry->isEnabled());
    // From 2026-03-10, 1095 days lands on 2029-03-09, one day short of three calendar years
    // because 2028 has a leap day.
    QCOMPARE(expiry->date(), kToday.addDays(3 * 365));
    unlimited->setCurrentText(state::kYes);
    dialog.unlimitedChosen();
    QVERIFY(!expiry->isEnabled());
    QCOMPARE(expiry->date(), kToday.addDays(3 * 365)); // kept, only disabled
    // The name's pinyin is kept without the operator seeing it.
    child<QLineEdit>(dialog, "读者编号")->setText("V1");
    child<QLineEdit>(dialog, "读者姓名")->setText("图书馆");
    child<QComboBox>(dialog, "读者类型")->setCurrentText("普通读者");
    unlimited->setCurrentText(state::kNo);
    dialog.unlimitedChosen();
    MessageRecorder messages;
    messages.answer = false;
    QVERIFY(dialog.save());
    const Reader r = *findReader(*lib.db, "V1");
    // TSG is the initials of 图书馆, stored although the dialog has no pinyin field for the operator
    // to see.
    QCOMPARE(r.pinyin, QString("TSG"));
    // The expiry saved is the 1095-day date computed when the choice was made.
    QCOMPARE(r.expiryDate, kToday.addDays(1095));
    QCOMPARE(r.unlimited, state::kNo);
}

void TestReaderScreens::editingKeepsTheNumber()
{
    APP_LIBRARY(lib);
    AppContext &ctx = startAs(lib);
    addReaders(*lib.db, {"E1"});
    // The counter is read before editing so the edit can be shown to leave it unchanged.
    const QString counter = getNum(*lib.db, NumberKind::Reader);
    TfrmAddreader dialog(ctx);
    QVERIFY(dialog.startEdit("E1"));
    QCOMPARE(dialog.windowTitle(), QString("修改读者资料"));
    // In edit mode the number is read-only and autoNumber does not replace it.
    QVERIFY(child<QLineEdit>(dialog, "读者编号")->isReadOnly());
    dialog.autoNumber();
    QCOMPARE(child<QLineEdit>(dialog, "读者编号")->text(), QString("E1"));
    child<QLineEdit>(dialog, "读者姓名")->setText("李四");
    MessageRecorder messages;
    QVERIFY(dialog.save());
    QCOMPARE(messages.texts(), QStringList {"读者资料修改成功！"});
    // Saving an edit reports a different message from adding, and recomputes the pinyin from the
    // new name 李四 as LS.
    QCOMPARE(findReader(*lib.db, "E1")->pinyin, QString("LS"));
    QCOMPARE(getNum(*lib.db, NumberKind::Reader), counter);
    messages.shown.clear();
    // A number with no record makes startEdit return false after reporting that the reader no
    // longer exists.
    QVERIFY(!dialog.startEdit("nobody"));
    QCOMPARE(messages.texts(), QStringList {"读者资料已经不存在！"});
}

void TestReaderScreens::cardWritingAndPhoto()
{
    // The extra settings text selects a simulated card reader under [SetCard], so writeCard and
    // readCardNumber work without hardware.
    APP_LIBRARY(lib, "[SetCard]\nReader=simulated\n");
    AppContext &ctx = startAs(lib);
    addReaders(*lib.db, {"K1"});
    TfrmAddreader dialog(ctx);
    MessageRecorder messages;
    // Writing a card needs a number first, and then a stored reader: K2 is typed but not saved, so
    // only the edit of K1 writes the card.
    dialog.writeCard();
    child<QLineEdit>(dialog, "读者编号")->setText("K2");
    dialog.writeCard(); // not stored yet
    QVERIFY(dialog.startEdit("K1"));
    dialog.writeCard();
    QCOMPARE(messages.texts(),
        QStringList({"请先输入读者编号，在写卡！", "请先保存读者资料，再写卡！", "写卡成功！请继续输入其它信息！"}));
    QCOMPARE(readCardNumber(ctx.card()), std::optional<QString>("K1"));

    // A small picture saved as a PNG in bookpic is loaded as the reader's photo.
    QImage picture(30, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString file = lib.path("bookpic/face.png");
    QVERIFY(picture.save(file));
    QVERIFY(dialog.loadPhotoFile(file));
    messages.shown.clear();
    // A settings file is not an image, so loading it fails with 照片格式不对; the later save still
    // stores a photo, so the rejected file left the earlier picture in place.
    QVERIFY(!dialog.loadPhotoFile(lib.path("set_ini/init_ini.ini")));
    QCOMPARE(messages.texts(), QStringList {"照片格式不对！"});
    QVERIFY(dialog.save());
    QVERIFY(!readerPhoto(*lib.db, "K1").isEmpty());
    // Saving stores the photo in the database and also writes it as bookpic/reader/K1.jpg, named
    // after the reader number.
    QVERIFY(QFile::exists(lib.path("bookpic/reader/K1.jpg")));
}

void TestReaderScreens::readerTypeListModes()
{
    APP_LIBRARY(lib);
    AppContext &ctx = startAs(lib);
    Tfrmreadertype list(ctx);
    list.show();
    // A fresh library holds two reader types, listed as 教师读者 then 普通读者.
    QCOMPARE(listed(list.grid(), "类型名称"), QStringList({"教师读者", "普通读者"}));
    auto *select = child<QPushButton>(list, "select");
    QVERIFY(!select->isVisible());
    // Opened from the main menu the select button is hidden, and activating a row neither selects
    // a type nor hides the list.
    emit list.grid()->rowActivated(0); // does nothing from the main menu
    QVERIFY(list.isVisible());
    QVERIFY(!list.selected());
    list.hide();

    // In picker mode the select button shows, and activating row 1 selects 普通读者 and hides the
    // list.
    list.setPickerMode(true);
    list.show();
    QVERIFY(select->isVisible());
    list.grid()->setCurrentRow(1);
    emit list.grid()->rowActivated(1);
    QVERIFY(list.selected());
    QCOMPARE(list.selectedName(), QString("普通读者"));
    QVERIFY(!list.isVisible());
    // Showing the list again clears the previous selection, and quitting leaves nothing selected.
    list.show(); // every showing starts unselected
    QVERIFY(!list.selected());
    child<QPushButton>(list, "quit")->click();
    QVERIFY(!list.selected());

    // Maintenance needs 系统设置; picking does not.
    ctx.setOperator(Operator {QStringLiteral("前台"), {Right::BasicOperations}});
    Tfrmreadertype desk(ctx);
    QVERIFY(!child<QPushButton>(desk, "add")->isEnabled());
    QVERIFY(!child<QPushButton>(desk, "delete")->isEnabled());
}

void TestReaderScreens::readerTypeEntry()
{
    APP_LIBRARY(lib);
    AppContext &ctx = startAs(lib);
    MessageRecorder messages;
    TfrmAddRdType entry(ctx);
    entry.startAdd();
    QCOMPARE(entry.windowTitle(), QString("添加读者类型"));
    // An empty name is refused with a message before anything is stored.
    QVERIFY(!entry.save());
    QCOMPARE(messages.texts(), QStringList {"请输入读者类型名称！"});
    entry.reject(); // cancelling leaves the table as it was
    // Two rows means only the seeded types exist after the cancelled entry.
    QCOMPARE(lib.db->scalar(R"(select count(*) from "读者类型")").toInt(), 2);
    child<QLineEdit>(entry, "类型名称")->setText("学生读者");
    QVERIFY(entry.save());
    ReaderType expected;
    expected.name = QStringLiteral("学生读者");
    // Apart from its name, the new type equals a default ReaderType, so fields left untouched keep
    // ReaderType's defaults.
    QCOMPARE(*findReaderType(*lib.db, "学生读者"), expected);

    QVERIFY(entry.startEdit("学生读者"));
    QCOMPARE(entry.windowTitle(), QString("修改读者类型"));
    child<QSpinBox>(entry, "杂志借出册数")->setValue(7);
    child<QDoubleSpinBox>(entry, "期刊超期罚款")->setValue(0.25);
    QVERIFY(entry.save());
    // The periodical fine spin works in yuan while storage is in fen: 0.25 becomes
    // Money::fromFen(25).
    QCOMPARE(findReaderType(*lib.db, "学生读者")->periodicalCount, 7);
    QCOMPARE(findReaderType(*lib.db, "学生读者")->periodicalFine, Money::fromFen(25));

    // Deleting asks first, and keeps a type in use.
    addReaders(*lib.db, {"U1"});
    // U1 is of type 普通读者; refresh makes that type current before deleteType runs.
    Tfrmreadertype list(ctx);
    list.show();
    list.refresh("普通读者");
    messages.shown.clear();
    list.deleteType();
    // The default answer accepts the question, and the type is then refused because U1 still uses
    // it.
    QCOMPARE(messages.texts(), QStringList({"是否确定删除当前读者类型？", "此读者类型正在被读者使用，不能删除！"}));
}

void TestReaderScreens::pickerSearchesAndChooses()
{
    APP_LIBRARY(lib);
    AppContext &ctx = startAs(lib);
    addReaders(*lib.db, {"0012", "1200", "3000"});
    // The name 3000 gets contains a quote and a percent sign, to check that search values are
    // matched as literal text.
    lib.db->exec(R"(update "读者资料" set "读者姓名"='O''Neil %' where "读者编号"='3000')");
    TfrmSelReader picker(ctx);
    picker.show();
    QCOMPARE(listed(picker.grid()), QStringList({"0012", "1200", "3000"}));
    // The picker starts with substring matching on the reader number.
    QCOMPARE(picker.comparisonChoice()->currentText(), QString("模糊匹配"));
    QCOMPARE(picker.fieldChoice()->currentText(), QString("读者编号"));
    picker.valueInput()->setText("12");
    QVERIFY(picker.search());
    // "12" occurs in 0012 and 1200 but not in 3000.
    QCOMPARE(listed(picker.grid()), QStringList({"0012", "1200"}));
    picker.valueInput()->setText("  ");
    // A value that is blank after trimming makes search return false without changing the listed
    // rows.
    QVERIFY(!picker.search()); // keeps the list
    QCOMPARE(listed(picker.grid()).size(), 2);
    picker.fieldChoice()->setCurrentText("读者姓名");
    picker.valueInput()->setText("O'Neil %");
    QVERIFY(picker.search());
    QCOMPARE(listed(picker.grid()), QStringList {"3000"});
    picker.valueInput()->setText("%");
    QVERIFY(picker.search());
    // "%" finds only 3000, whose name contains it, so the percent sign is not treated as a
    // wildcard.
    QCOMPARE(listed(picker.grid()), QStringList {"3000"});
    picker.valueInput()->setText("没有");
    QVERIFY(picker.search());
    // An empty result gives choose nothing to return, and the picker stays open.
    QVERIFY(!picker.choose()); // an empty list chooses nothing
    QVERIFY(picker.isVisible());
    picker.valueInput()->setText("1200");
    picker.fieldChoice()->setCurrentText("读者编号");
    // With "=" the number must equal 1200 exactly; choosing then selects it and hides the picker.
    picker.comparisonChoice()->setCurrentText("=");
    QVERIFY(picker.search());
    QVERIFY(picker.choose());
    QVERIFY(picker.selected());
    QCOMPARE(picker.chosenNumber(), QString("1200"));
    // As with the type list, showing again clears the choice, and closing leaves none.
    picker.show();
    QVERIFY(!picker.selected());
    child<QPushButton>(picker, "close")->click();
    QVERIFY(!picker.selected());
    // A caller's preset search.
    picker.setSearch("001");
    // A search preset by a caller is applied when the picker is shown, so only 0012 contains
    // "001".
    picker.show();
    QCOMPARE(listed(picker.grid()), QStringList {"0012"});
}

void TestReaderScreens::depositDialog()
{
    APP_LIBRARY(lib);
    // This operator has only basic operations, which is enough for the deposit dialog.
    AppContext &ctx = startAs(lib, {Right::BasicOperations});
    addReaders(*lib.db, {"C1"});
    TfrmReaderCz dialog(ctx);
    dialog.show();
    QCOMPARE(child<QLineEdit>(dialog, "operator")->text(), QString("管理员"));
    QCOMPARE(child<QDateEdit>(dialog, "date")->date(), kToday);
    MessageRecorder messages;
    QVERIFY(!dialog.book());
    QVERIFY(!dialog.lookup("nobody"));
    // " c1 " finds C1, so the looked-up number is trimmed and its case does not matter.
    QVERIFY(dialog.lookup(" c1 "));
    QCOMPARE(child<QLineEdit>(dialog, "name")->text(), QString("读者C1"));
    QCOMPARE(child<QLineEdit>(dialog, "balance")->text(), QString("0.00"));
    QVERIFY(!dialog.book());
    // Booking needs a reader, then an amount, then an amount that parses; "12x" fails the last
    // check.
    dialog.setAmountText("12x");
    QVERIFY(!dialog.book());
    QCOMPARE(messages.texts(),
        QStringList(
            {"请先输入读者编号！", "没有找到该读者，请重新输入读者编号！", "请输入充扣金额！", "金额输入错误！"}));
    // Editing the number forgets the reader looked up.
    QTest::keyClick(child<QLineEdit>(dialog, "number"), Qt::Key_2);
    // A keystroke in the number field clears the shown reader, so booking again asks for the
    // number.
    QVERIFY(child<QLineEdit>(dialog, "name")->text().isEmpty());
    messages.shown.clear();
    dialog.setAmountText("3");
    QVERIFY(!dialog.book());
    QCOMPARE(messages.texts(), QStringList {"请先输入读者编号！"});

    // A deduction as the return screens ask for it.
    messages.shown.clear();
    dialog.presetDeduction("C1", Money::fromFen(500), kRemarkBookFines);
    QVERIFY(child<QRadioButton>(dialog, "deduct")->isChecked());
    // A preset deduction checks the deduct option and shows 500 fen as 5.00.
    QCOMPARE(child<QLineEdit>(dialog, "amount")->text(), QString("5.00"));
    messages.answer = false;
    QVERIFY(!dialog.book());
    messages.answer = true;
    QVERIFY(dialog.book());
    // Each booking attempt asks first; the refusal books nothing, and the second attempt succeeds.
    QCOMPARE(messages.texts(), QStringList({"是否确定扣押金？", "是否确定扣押金？", "操作成功！"}));
    QVERIFY(dialog.booked());
    // The reader's deposit goes from 0 to -500 fen, and the preset remark is stored with the
    // journal row.
    QCOMPARE(findReader(*lib.db, "C1")->deposit, Money::fromFen(-500));
    QCOMPARE(lib.db->scalar(R"(select "备注" from "读者充押金")").toString(), QString("书籍租金罚款"));
    QVERIFY(child<QLineEdit>(dialog, "number")->text().isEmpty());
    // After a booking the number is cleared and the balance reads "0", not the "0.00" shown on
    // lookup.
    QCOMPARE(child<QLineEdit>(dialog, "balance")->text(), QString("0"));
}

void TestReaderScreens::cardStateDialogs()
{
    APP_LIBRARY(lib);
    AppContext &ctx = startAs(lib, {Right::BasicOperations});
    addReaders(*lib.db, {"G1", "G2"});
    MessageRecorder messages;
    TfrmReaderGs loss(ctx);
    loss.show();
    // Acting before a lookup only reports that a number is needed.
    QVERIFY(!loss.act());
    QVERIFY(loss.lookup("G1"));
    QVERIFY(loss.act());
    // The confirmation quotes the reader's number and name, here G1 and 读者G1.
    QCOMPARE(messages.texts(),
        QStringList({"请先输入读者编号！", "您选择的操作为：[挂失],当前读者：卡号为G1,姓名为读者G1,是否确定操作？[Y/N]",
            "挂失操作成功！"}));
    QCOMPARE(findReader(*lib.db, "G1")->status, state::kReaderLost);
    loss.show();
    QVERIFY(loss.lookup("G2"));
    // setLift switches the dialog to lifting a loss, which G2, never reported lost, cannot have.
    loss.setLift(true);
    messages.shown.clear();
    QVERIFY(!loss.act());
    QCOMPARE(messages.texts().last(), QString("该读者没有挂失，不能解挂！"));

    TfrmReaderZx cancel(ctx);
    cancel.show();
    QVERIFY(cancel.lookup("G2"));
    messages.shown.clear();
    QVERIFY(cancel.act());
    QCOMPARE(messages.texts(), QStringList({"是否确定注销当前读者：卡号为G2,姓名为读者G2？[Y/N]", "读者注销成功！"}));
    // The cancel dialog asks once, then sets G2's status to cancelled.
    QCOMPARE(findReader(*lib.db, "G2")->status, state::kReaderCancelled);

    // A borrow row naming only the reader is enough to block G1's card return.
    lib.db->exec(R"(insert into "书籍借阅清单" ("读者索引") values ('G1'))");
    TfrmReaderTk cardReturn(ctx);
    cardReturn.show();
    QVERIFY(cardReturn.lookup("G1"));
    QCOMPARE(child<QLineEdit>(cardReturn, "refund")->text(), QString("0.00"));
    messages.shown.clear();
    QVERIFY(!cardReturn.act());
    QCOMPARE(messages.texts(), QStringList {"此读者有书籍未归还，不能删除！"});
    QVERIFY(cardReturn.lookup("G2"));
    QVERIFY(cardReturn.act());
    QCOMPARE(messages.texts().last(), QString("读者退卡成功！"));
    // G2 has no open loan, so the return succeeds and its record is removed.
    QVERIFY(!findReader(*lib.db, "G2"));
}

void TestReaderScreens::readerList()
{
    APP_LIBRARY(lib);
    AppContext &ctx = startAs(lib);
    addReaders(*lib.db, {"0012", "1200", "3000"});
    const qint64 book = lib.db->insertReturningId(
        R"(insert into "书籍资料" ("书籍编号","书籍名称","书籍价格") values ('B1','红楼梦',25) returning "ID")");
    lib.db->exec(
        R"(insert into "书籍借阅清单" ("读者索引","书籍索引","借阅日期","应还日期","操作员") values ('1200',?,?,?,'管理员'))",
        {book, dateToDb(kToday), dateToDb(kToday.addDays(30))});
    Tfrmreader screen(ctx);
    screen.show();
    // With default settings the list follows the current reader; the tree's first entry is 全部读者.
    QVERIFY(screen.followsReader());
    QCOMPARE(screen.tree()->topLevelItemCount(), 3);
    QCOMPARE(screen.tree()->topLevelItem(0)->text(0), QString("全部读者"));
    QCOMPARE(listed(screen.grid()), QStringList({"0012", "1200", "3000"}));

    MessageRecorder messages;
    // A blank query returns false with a message, while "12" filters to 0012 and 1200 with no
    // further message.
    QVERIFY(!screen.search("  "));
    QVERIFY(screen.search("12"));
    QCOMPARE(listed(screen.grid()), QStringList({"0012", "1200"}));
    QCOMPARE(messages.texts(), QStringList {"请输入查询内容！"});

    // The details follow the current reader.
    screen.grid()->setCurrentRow(1);
    // Row 1 is reader 1200, whose open loan of 红楼梦 fills the loans grid while the history grid
    // stays empty.
    screen.refreshDetails();
    QCOMPARE(listed(screen.detailGrid(LoanTab::BookLoans), "书籍名称"), QStringList {"红楼梦"});
    QCOMPARE(screen.detailGrid(LoanTab::BookHistory)->rowCount(), 0);

    // A reader with an open loan is refused before the question.
    messages.shown.clear();
    // The open-loan check comes before any question, so only the refusal appears.
    screen.deleteReader();
    QCOMPARE(messages.texts(), QStringList {"此读者有书籍未归还，不能删除！"});
    screen.grid()->setCurrentRow(0);
    messages.answer = false;
    messages.shown.clear();
    screen.deleteReader();
    // The question quotes the reader's name; answering no keeps 0012, and yes deletes it.
    QCOMPARE(messages.texts(), QStringList {"是否确定删除读者：《读者0012》？"});
    QVERIFY(findReader(*lib.db, "0012"));
    messages.answer = true;
    screen.deleteReader();
    QVERIFY(!findReader(*lib.db, "0012"));

    // Marks: all, then bulk delete skips the reader with a loan.
    screen.markAll();
    // markAll sets the 选中 column to "√" on both remaining rows.
    QCOMPARE(listed(screen.grid(), "选中"), QStringList({"√", "√"}));
    messages.shown.clear();
    screen.deleteMarked();
    QCOMPARE(messages.texts().mid(0, 2),
        QStringList({"是否确定批量删除所选中的记录？", "请再次确认是否批量删除所选中的记录？删除后将不能恢复！"}));
    // The batch delete asks twice, removes 3000, and leaves 1200 because of its loan.
    QCOMPARE(listed(screen.grid()), QStringList {"1200"});

    screen.showType("教师读者");
    // No seeded reader is a 教师读者, so that type shows none, and showAll brings 1200 back.
    QCOMPARE(screen.grid()->rowCount(), 0);
    screen.showAll();
    QCOMPARE(screen.grid()->rowCount(), 1);
}

void TestReaderScreens::lightListModeFillsNothing()
{
    // With pass=0 under [pw] the list neither follows the reader nor shows the detail panel.
    APP_LIBRARY(lib, "[pw]\npass=0\n");
    AppContext &ctx = startAs(lib);
    addReaders(*lib.db, {"L1"});
    lib.db->exec(R"(insert into "书籍借阅清单" ("读者索引","书籍索引") values ('L1',1))");
    Tfrmreader screen(ctx);
    screen.show();
    QVERIFY(!screen.followsReader());
    QVERIFY(!screen.detailPanel()->isVisible());
    screen.refreshDetails();
    // Even with L1's loan present, refreshDetails gives the loans grid no query.
    QVERIFY(!screen.detailGrid(LoanTab::BookLoans)->model()->hasQuery());
}

void TestReaderScreens::journalAndCommands()
{
    APP_LIBRARY(lib);
    AppContext &ctx = startAs(lib);
    addReaders(*lib.db, {"J1"});
    // A charge of 8 and a deduction of 2 on the next day give the journal two entries.
    bookDeposit(*lib.db, ctx.op(), {"J1", "8", DepositKind::Charge, kToday, "首次"});
    bookDeposit(*lib.db, ctx.op(), {"J1", "2", DepositKind::Deduct, kToday.addDays(1), "罚款"});
    TfrmReaderCzMan journal(ctx);
    journal.show();
    QVERIFY(journal.editingVisible());
    // The later entry is listed first, and the footer sums 充押金额 as 8 - 2 = ￥6.00.
    QCOMPARE(listed(journal.grid(), "备注"), QStringList({"罚款", "首次"}));
    QCOMPARE(journal.grid()->footerText(journal.grid()->model()->columnOf("充押金额")), QString("￥6.00"));
    MessageRecorder messages;
    // The default answer accepts, and the current first row, the 罚款 deduction, is removed.
    journal.deleteEntry();
    QCOMPARE(messages.texts(), QStringList {"是否确定删除当前记录？"});
    QCOMPARE(listed(journal.grid(), "备注"), QStringList {"首次"});
    // After the deduction's entry is removed, the reader's deposit reads 6.00.
    QCOMPARE(findReader(*lib.db, "J1")->deposit, Money::fromFen(600));

    // The main window's entries.
    Tfrmmain main(ctx);
    main.applyOperator();
    struct Entry {
        const char *id;
        tushu::app::MenuGroup menu;
        Right guard;
        const char *caption;
    };
    using G = tushu::app::MenuGroup;
    // Each entry gives a command id with its expected menu group, required right and caption; the
    // query entry sits in the query menu but is guarded by system administration.
    const Entry entries[] = {
        {"readerTypes", G::SystemSettings, Right::SystemSettings, "读者类型设置"},
        {"readerManage", G::SystemAdministration, Right::SystemAdministration, "读者资料管理"},
        {"depositManage", G::SystemAdministration, Right::SystemAdministration, "读者充扣押金管理"},
        {"depositQuery", G::SystemQuery, Right::SystemAdministration, "读者充押扣金查询"},
        {"readerNew", G::BasicOperations, Right::BasicOperations, "新增读者"},
        {"deposit", G::BasicOperations, Right::BasicOperations, "充扣押金"},
        {"readerLoss", G::BasicOperations, Right::BasicOperations, "读者挂失"},
        {"readerCancel", G::BasicOperations, Right::BasicOperations, "读者注销"},
        {"readerCardReturn", G::BasicOperations, Right::BasicOperations, "读者退卡"},
    };
    for (const Entry &e : entries) {
        const tushu::app::Command *c = tushu::app::findCommand(e.id);
        // A command must exist and have a handler before its other fields are compared.
        QVERIFY2(c && c->handler, e.id);
        QCOMPARE(c->menu, e.menu);
        QCOMPARE(c->guard, std::optional<Right>(e.guard));
        QCOMPARE(c->caption, QString::fromUtf8(e.caption));
    }
    QVERIFY(main.runCommand("readerNew"));
    // Running a command opens its screen as a session window, the newest one last in the list.
    QCOMPARE(main.sessionWindows().last()->windowTitle(), QString("添加新读者"));
    QVERIFY(main.runCommand("depositQuery"));
    auto *query = qobject_cast<TfrmReaderCzMan *>(main.sessionWindows().last());
    QVERIFY(query);
    // Opened as a query, the journal hides its editing controls.
    QVERIFY(!query->editingVisible());
    main.closeSessionWindows();
    // The query entry of the journal still asks for 系统管理.
    ctx.setOperator(Operator {"查询员", {Right::SystemQuery}});
    main.applyOperator();
    QVERIFY(!main.runCommand("depositQuery"));
}

// The grids show the figures that matter in red and bold, the states in blue.
void TestReaderScreens::columnEmphasis()
{
    APP_LIBRARY(lib);
    AppContext &ctx = startAs(lib);
    addReaders(*lib.db, {"E1"});
    bookDeposit(*lib.db, ctx.op(), {"E1", "8", DepositKind::Charge, kToday, "首次"});
    struct Look {
        QColor colour;
        bool bold;
    };
    // Reads the first row's foreground colour and bold flag for a field; a missing colour becomes
    // an invalid QColor, which matches none.
    auto lookOf = [](ListGrid *grid, const char *field) {
        const PagedQueryModel *m = grid->model();
        const QModelIndex cell = m->index(0, m->columnOf(QString::fromUtf8(field)));
        const QVariant colour = m->data(cell, Qt::ForegroundRole);
        return Look {
            colour.isValid() ? colour.value<QColor>() : QColor(), m->data(cell, Qt::FontRole).value<QFont>().bold()};
    };
    const QColor red(Qt::red), blue(Qt::blue), none;

    Tfrmreader list(ctx);
    list.show();
    TfrmSelReader picker(ctx);
    picker.show();
    // showAll makes the picker list the seeded reader E1 so its first row can be inspected.
    picker.showAll();
    TfrmReaderCzMan journal(ctx);
    journal.show();
    // The same fields differ by screen: 读者状态 is blue on both lists, but bold only in the picker.
    const struct {
        const char *screen;
        ListGrid *grid;
        const char *field;
        QColor colour;
        bool bold;
    } cases[] = {
        {"读者资料管理", list.grid(), "押金金额", red, true},
        {"读者资料管理", list.grid(), "读者状态", blue, false},
        {"读者资料管理", list.grid(), "读者姓名", none, false},
        {"选择读者", picker.grid(), "押金金额", red, true},
        {"选择读者", picker.grid(), "读者状态", blue, true},
        {"选择读者", picker.grid(), "读者编号", none, false},
        {"充押金管理", journal.grid(), "充押金额", red, true},
        {"充押金管理", journal.grid(), "读者姓名", none, false},
    };
    for (const auto &c : cases) {
        // A grid without rows would leave no first-row cell to read, so emptiness fails with the
        // screen's name.
        QVERIFY2(c.grid->rowCount() > 0, c.screen);
        const Look look = lookOf(c.grid, c.field);
        QVERIFY2(
            look.colour == c.colour && look.bold == c.bold, qPrintable(QString::fromUtf8(c.screen) + " " + c.field));
    }
}

// Destructive confirmations carry the warning icon; the reader list's second question
// before a batch delete the information icon, as its Part gives it.
void TestReaderScreens::confirmationIcons()
{
    using K = ui::MessageKind;
    APP_LIBRARY(lib);
    AppContext &ctx = startAs(lib);
    addReaders(*lib.db, {"K1", "K2"});
    bookDeposit(*lib.db, ctx.op(), {"K1", "8", DepositKind::Charge, kToday, "首次"});
    MessageRecorder messages;
    messages.answer = false;
    // Returns the icon kinds of the messages shown since the last call and clears them, so each
    // check sees only its own step.
    auto kinds = [&] {
        QList<K> out;
        for (const apptest::Shown &m : messages.shown)
            out << m.kind;
        messages.shown.clear();
        return out;
    };

    Tfrmreader list(ctx);
    list.show();
    list.markAll();
    messages.answer = true;
    list.grid()->setCurrentRow(0);
    messages.shown.clear();
    messages.answer = false;
    list.deleteReader();
    // The single-reader delete question carries the plain question icon; the answer no keeps the
    // reader.
    QCOMPARE(kinds(), QList<K> {K::Question});
    messages.answer = true;
    list.deleteMarked();
    // The batch delete's first question shows the warning icon and its second the information
    // icon.
    QCOMPARE(kinds().mid(0, 2), (QList<K> {K::WarningQuestion, K::InformationQuestion}));

    // The batch delete took K1 and K2 away.
    addReaders(*lib.db, {"K3"});
    TfrmReaderCz deposit(ctx);
    deposit.show();
    messages.answer = false;
    // An empty remark is accepted for a preset deduction; the refused booking still showed its
    // warning question.
    deposit.presetDeduction("K3", Money::fromFen(100), QString());
    messages.shown.clear();
    QVERIFY(!deposit.book());
    QCOMPARE(kinds(), QList<K> {K::WarningQuestion});

    TfrmReaderCzMan journal(ctx);
    journal.show();
    // The journal's delete question uses the warning icon as well.
    journal.deleteEntry();
    QCOMPARE(kinds(), QList<K> {K::WarningQuestion});
}

void TestReaderScreens::tabLeavesAnEmptyDate()
{
    APP_LIBRARY(lib);
    AppContext &ctx = startAs(lib);
    TfrmAddreader dialog(ctx);
    dialog.startAdd();
    dialog.show();
    // The dialog is shown and activated so key events reach the focused widget.
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *birth = child<QDateEdit>(dialog, "出生日期");
    auto *issue = child<QDateEdit>(dialog, "办证日期");
    // In add mode the birth date starts blank.
    QVERIFY(birth->text().trimmed().isEmpty());
    birth->setFocus(Qt::TabFocusReason);
    QVERIFY(birth->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // A date edit may hand its focus to a proxy widget, so focus is compared with the proxy when
    // one exists.
    QCOMPARE(QApplication::focusWidget(), issue->focusProxy() ? issue->focusProxy() : issue);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(birth->hasFocus());
    // Still empty: leaving it typed nothing.
    QVERIFY(birth->text().trimmed().isEmpty());
}

// TestReaderScreens is declared with Q_OBJECT in this .cpp file, so its moc output is included at
// the end.
TUSHU_SCREEN_TEST_MAIN(TestReaderScreens)
#include "tst_reader_screens.moc"
