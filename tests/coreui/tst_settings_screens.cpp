/*
 * Drives the settings screens with real widgets: system parameters (TfrmsysSet), number widths
 * (TfrmSetNumLength), the dictionary of value lists (TfrmSetZd) and operators (TfrmSetMan), plus
 * the window fitting, the Escape guard and the read-only style used by ScreenDialog screens. Each
 * test opens a TestLibrary, which writes a configuration, starts Tdm the way the program does and
 * builds an AppContext with an operator holding every right. init installs a message handler, so
 * each message box is recorded in m_shown and answered with m_answer instead of being shown;
 * cleanup removes it again. Widgets are found by object name through child or by caption through
 * checkBox, and results are read back from the database.
 */
#include "screen_test.h"
#include "app_context.h"
#include "messages.h"
#include "pick_lists.h"
#include "schema.h"
#include "operator_list.h"
#include "number_width_dialog.h"
#include "data_dictionary_dialog.h"
#include "settings.h"
#include "screen_dialog.h"
#include "screen_style.h"
#include "system_settings_dialog.h"
#include "typing_guard.h"
#include "test_database.h"
#include "window_fit.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QScreen>
#include <QVBoxLayout>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace tushu::ui;

using namespace tushu;

namespace {

// One recorded message box, kept in the order the boxes were shown.
struct Shown {
    ui::MessageKind kind;
    QString title;
    QString text;
};

// A library folder whose configuration points at a new database of the run's engine,
// started as the program starts it, with an operator holding every right logged in.
struct TestLibrary {
    // Members are destroyed in reverse order, so the context, the Tdm and the setup connection are
    // gone before the folder is removed.
    QTemporaryDir dir;
    // A connection of its own, used to make the schema and the operator before start.
    std::unique_ptr<Database> setup;
    std::unique_ptr<Tdm> dm;
    std::unique_ptr<AppContext> ctx;

    // Returns false at the first step that fails, and OPEN_LIBRARY then fails the test.
    bool open()
    {
        tushu::Library library(dir.path());
        library.createFolders();
        QByteArray ini = "[setnet]\nnet=0\n";
        // On the server the configuration points at the test database; on SQLite the file is
        // created with its schema instead.
        if (test::onPostgres()) {
            setup = test::libraryDatabase(dir);
            const PgParams p = test::testDatabaseParams();
            ini = QString("[setnet]\nnet=1\nsn=%1:%2\nsa=%3\npw=%4\ndn=%5\n")
                      .arg(p.host)
                      .arg(p.port)
                      .arg(p.user, p.password, p.database)
                      .toUtf8();
        } else {
            QString error;
            setup = Database::openSqlite(library.databasePath(), true, &error);
            if (setup)
                createSchema(*setup);
        }
        if (!setup)
            return false;
        QDir().mkpath(library.path("set_ini"));
        QFile f(library.iniPath());
        // A write shorter than the text counts as a failure too.
        if (!f.open(QIODevice::WriteOnly) || f.write(ini) != ini.size())
            return false;
        f.close();
        // The operator is stored through the setup connection before start.
        createOperator(*setup, "admin", "secret", allRights());
        dm = std::make_unique<Tdm>(dir.path());
        dm->start();
        // start reports failure through a null database, not through a return value.
        if (!dm->db())
            return false;
        ctx = std::make_unique<AppContext>(*dm);
        // The operator is set directly, without a login, and the login settings are then loaded
        // from the started database.
        ctx->setOperator(Operator {"admin", allRights()});
        ctx->setSettings(loadLoginSettings(*dm->db()));
        return true;
    }
};

// Finds a widget by object name; when there is none it warns with the class and the name and
// returns null, so the failure that follows can be traced.
template<class T> T *child(QWidget &screen, const QString &name)
{
    T *w = screen.findChild<T *>(name);
    if (!w)
        qWarning("no %s called %s", T::staticMetaObject.className(), qPrintable(name));
    return w;
}

// Matches a check box by its caption instead of its object name; the first match is returned, and
// null when none matches.
QCheckBox *checkBox(QWidget &screen, const QString &text)
{
    for (QCheckBox *box : screen.findChildren<QCheckBox *>()) {
        if (box->text() == text)
            return box;
    }
    return nullptr;
}

} // namespace

// Opens the library of a test function; skips it when the run's engine is not available.
#define OPEN_LIBRARY(lib)                                                                                              \
    TestLibrary lib;                                                                                                   \
    if (test::onPostgres() && qEnvironmentVariableIsEmpty("TUSHU_TEST_PG")                                             \
        && qEnvironmentVariableIsEmpty("TUSHU_TEST_REQUIRE_PG"))                                                       \
        QSKIP("no PostgreSQL server configured");                                                                      \
    QVERIFY(lib.open());

class TestSettingsScreens : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void parameters_data();
    void parameters();
    void openCardIsWrittenAtOnce();
    void numberWidths_data();
    void numberWidths();
    void enterMovesToTheNextInput_data();
    void enterMovesToTheNextInput();
    void numberInputsTakeOnlyTheirCharacters_data();
    void numberInputsTakeOnlyTheirCharacters();
    void dictionary_data();
    void dictionary();
    void dictionaryEnterStoresAndAddsNext();
    void dictionaryDeleteAsksFirst_data();
    void dictionaryDeleteAsksFirst();
    void addOperator_data();
    void addOperator();
    void onlyOperatorIsNotDeleted();
    void windowFitsTheScreen_data();
    void windowFitsTheScreen();
    void screenShowsWithinTheScreen();
    void escapeAsksBeforeDiscardingTyping_data();
    void escapeAsksBeforeDiscardingTyping();
    void readOnlyInputsLookReadOnly();

private:
    // Every message box shown during the current test; init clears it.
    QList<Shown> m_shown;
    // The answer each recorded message box returns; a test sets it to false to refuse a question.
    bool m_answer = true;
};

void TestSettingsScreens::init()
{
    m_shown.clear();
    m_answer = true;
    // The handler returns m_answer, so a question gets its yes or no without any dialog appearing.
    ui::setMessageHandler([this](ui::MessageKind kind, const QString &title, const QString &text) {
        m_shown.append({kind, title, text});
        return m_answer;
    });
}

void TestSettingsScreens::cleanup()
{
    // An empty handler brings the normal message boxes back after each test.
    ui::setMessageHandler({});
}

// Each refusing row leaves one required input empty and gives the message expected and the input
// that must get the focus; the last row fills both and stores.
void TestSettingsScreens::parameters_data()
{
    QTest::addColumn<QString>("bookFine");
    QTest::addColumn<QString>("rowsPerPage");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no book fine") << ""
                                  << "20"
                                  << "请输入书籍超期罚款金额！"
                                  << "书籍罚款";
    QTest::newRow("no page size") << "0.5"
                                  << ""
                                  << "请输入每页显示记录数！"
                                  << "分页记录";
    QTest::newRow("stored") << "0.35"
                            << "25"
                            << ""
                            << "";
}

void TestSettingsScreens::parameters()
{
    QFETCH(QString, bookFine);
    QFETCH(QString, rowsPerPage);
    QFETCH(QString, refusal);
    QFETCH(QString, focus);
    OPEN_LIBRARY(lib);
    // Read before the screen opens, so a refused save can be shown to have changed nothing.
    const SystemParameters before = loadSystemParameters(lib.ctx->db());
    // The login's copy of the title columns, which a refused save must leave as it is.
    const QString loginColumns = lib.ctx->settings().titleColumns;

    TfrmsysSet screen(*lib.ctx);
    screen.show();
    QCOMPARE(child<QLineEdit>(screen, "书籍罚款")->text(), before.bookFine);
    // Only the boxes of the columns in the text are ticked.
    for (const QString &caption : {QString("书籍名称"), QString("出版社名"), QString("作者信息"), QString("ISBN")})
        QCOMPARE(checkBox(screen, caption)->isChecked(), before.titleColumns.contains(caption));

    child<QLineEdit>(screen, "书籍罚款")->setText(bookFine);
    child<QLineEdit>(screen, "期刊罚款")->setText("0.2");
    child<QLineEdit>(screen, "分页记录")->setText(rowsPerPage);
    // Both buttons are clicked so that the stored row shows oneToOne and returnMode as 0.
    child<QRadioButton>(screen, "oneToMany")->click();
    child<QRadioButton>(screen, "returnScanEach")->click();
    QCOMPARE(child<QSpinBox>(screen, "网上续借次数")->value(), before.onlineRenewals);
    child<QSpinBox>(screen, "网上续借次数")->setValue(2);
    // Name and ISBN only: the text follows every click.
    checkBox(screen, "出版社名")->click();
    checkBox(screen, "作者信息")->click();
    // After the two clicks only the name and ISBN boxes are ticked; the arguments follow the box
    // order of the loop above.
    QCOMPARE(child<QLineEdit>(screen, "种类条件")->text(), titleColumnsFromChecks(true, false, false, true));
    child<QPushButton>(screen, "save")->click();

    // Exactly one message, whichever way the save goes.
    QCOMPARE(m_shown.size(), 1);
    const SystemParameters after = loadSystemParameters(lib.ctx->db());
    if (!refusal.isEmpty()) {
        QCOMPARE(m_shown[0].kind, ui::MessageKind::Warning);
        QCOMPARE(m_shown[0].title, QString("提示"));
        QCOMPARE(m_shown[0].text, refusal);
        QCOMPARE(screen.focusWidget(), child<QWidget>(screen, focus));
        QVERIFY(screen.isVisible());
        // A refusal stores nothing: oneToOne, although its button was clicked, keeps its old
        // value.
        QCOMPARE(after.oneToOne, before.oneToOne);
        QCOMPARE(lib.ctx->settings().titleColumns, loginColumns);
        return;
    }
    QCOMPARE(m_shown[0].kind, ui::MessageKind::Information);
    QCOMPARE(m_shown[0].title, QString("提示"));
    QCOMPARE(m_shown[0].text, QString("保存成功！"));
    // A successful save closes the screen as accepted.
    QCOMPARE(screen.result(), int(QDialog::Accepted));
    QVERIFY(!screen.isVisible());
    QCOMPARE(after.bookFine.toDouble(), 0.35);
    QCOMPARE(after.periodicalFine.toDouble(), 0.2);
    QCOMPARE(after.rowsPerPage, QString("25"));
    QCOMPARE(after.oneToOne, 0);
    QCOMPARE(after.returnMode, 0);
    QCOMPARE(after.onlineRenewals, 2);
    // The ISBN box stores its column under a name other than its caption.
    QCOMPARE(parseTitleColumns(after.titleColumns), QStringList({"书籍名称", "标准ISBN"}));
    // Title counts use the new columns without a new login.
    QCOMPARE(lib.ctx->settings().titleColumns, after.titleColumns);
}

void TestSettingsScreens::openCardIsWrittenAtOnce()
{
    OPEN_LIBRARY(lib);
    // The card reader option is off in a new library.
    QVERIFY(!lib.dm->config().openCardAtStart());
    TfrmsysSet screen(*lib.ctx);
    QCheckBox *box = checkBox(screen, "启动软件时打开读写卡器");
    box->click();
    // Each click writes the configuration at once, without a save, as a fresh Config read of the
    // library shows; no message comes.
    QVERIFY(Config(lib.dm->library()).openCardAtStart());
    box->click();
    QVERIFY(!Config(lib.dm->library()).openCardAtStart());
    QVERIFY(m_shown.isEmpty());
}

// Only the book group is filled; the refusals come from a width of 2 with a prefix and a value, an
// empty width and an empty value.
void TestSettingsScreens::numberWidths_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("focus");
    QTest::newRow("too narrow") << "2"
                                << "AB"
                                << "1"
                                << "书籍编号宽度太小！"
                                << "book.width";
    QTest::newRow("no width") << ""
                              << "AB"
                              << "1"
                              << "输入书籍编号宽度！"
                              << "book.width";
    QTest::newRow("no value") << "8"
                              << "AB"
                              << ""
                              << "输入书籍编号数值！"
                              << "book.value";
    QTest::newRow("stored") << "8"
                            << "AB"
                            << "41"
                            << ""
                            << "";
}

void TestSettingsScreens::numberWidths()
{
    QFETCH(QString, width);
    QFETCH(QString, prefix);
    QFETCH(QString, value);
    QFETCH(QString, refusal);
    QFETCH(QString, focus);
    OPEN_LIBRARY(lib);
    // Read first, so the refused rows can be shown to leave width and prefix unchanged.
    const NumberSettings before = readNumberSettings(lib.ctx->db(), NumberKind::Book);

    TfrmSetNumLength screen(*lib.ctx);
    screen.show();
    child<QLineEdit>(screen, "book.width")->setText(width);
    child<QLineEdit>(screen, "book.prefix")->setText(prefix);
    child<QLineEdit>(screen, "book.suffix")->setText("");
    child<QLineEdit>(screen, "book.value")->setText(value);
    child<QPushButton>(screen, "save")->click();

    QCOMPARE(m_shown.size(), 1);
    // Both the refusals and the confirmation come as warnings.
    QCOMPARE(m_shown[0].kind, ui::MessageKind::Warning);
    QCOMPARE(m_shown[0].title, QString("提示"));
    const NumberSettings after = readNumberSettings(lib.ctx->db(), NumberKind::Book);
    // A refusal keeps the screen open, with the focus on the input named in the row.
    if (!refusal.isEmpty()) {
        QCOMPARE(m_shown[0].text, refusal);
        QCOMPARE(screen.focusWidget(), child<QWidget>(screen, focus));
        QVERIFY(screen.isVisible());
        QCOMPARE(after.width, before.width);
        QCOMPARE(after.prefix, before.prefix);
        return;
    }
    QCOMPARE(m_shown[0].text, QString("保存成功！"));
    QVERIFY(!screen.isVisible());
    QCOMPARE(after.width, 8);
    QCOMPARE(after.prefix, QString("AB"));
    // The value typed is stored as the counter.
    QCOMPARE(after.counter, 41);
}

// Enter moves through the inputs in order, across groups, and from the last reader input back
// round to the first book input.
void TestSettingsScreens::enterMovesToTheNextInput_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("within a group") << "book.width"
                                    << "book.prefix";
    QTest::newRow("to the next group") << "book.value"
                                       << "periodical.width";
    QTest::newRow("round to the first") << "reader.value"
                                        << "book.width";
}

void TestSettingsScreens::enterMovesToTheNextInput()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    OPEN_LIBRARY(lib);
    TfrmSetNumLength screen(*lib.ctx);
    screen.show();
    auto *input = child<QLineEdit>(screen, from);
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Return);
    QCOMPARE(screen.focusWidget(), child<QWidget>(screen, to));
    QVERIFY(screen.isVisible());
    // Enter only moves the focus: it does not save and shows no message.
    QVERIFY(m_shown.isEmpty());
}

// Width and value keep digits only, prefix and suffix letters only; every other character typed is
// dropped, such as the underscore and the digit in the prefix row.
void TestSettingsScreens::numberInputsTakeOnlyTheirCharacters_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("width") << "book.width"
                           << "1a-2"
                           << "12";
    QTest::newRow("value") << "reader.value"
                           << "x9 0"
                           << "90";
    QTest::newRow("prefix") << "periodical.prefix"
                            << "Q1z_"
                            << "Qz";
    QTest::newRow("suffix") << "reader.suffix"
                            << "5Kk"
                            << "Kk";
}

void TestSettingsScreens::numberInputsTakeOnlyTheirCharacters()
{
    QFETCH(QString, input);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    OPEN_LIBRARY(lib);
    TfrmSetNumLength screen(*lib.ctx);
    auto *edit = child<QLineEdit>(screen, input);
    // Cleared first, so the stored setting shown in the input does not mix with the typed text.
    edit->clear();
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), kept);
}

// The star is replaced in the test by the list's first value, so the existing row repeats a value
// already stored.
void TestSettingsScreens::dictionary_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("new value") << "三楼书库"
                               << "";
    QTest::newRow("empty") << ""
                           << "项目名称不能为空！";
    QTest::newRow("existing") << "*"
                              << "项目名称已经存在！"; // * = the list's first value
}

void TestSettingsScreens::dictionary()
{
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    OPEN_LIBRARY(lib);
    const QString list = "存放位置";
    // Gives the list at least one value for the existing row; the table and its column share the
    // list's name.
    lib.ctx->db().exec(QString("insert into %1 (%1) values ('一楼书库')").arg(quoteIdentifier(list)));
    const QStringList before = valueList(lib.ctx->db(), list);
    if (typed == "*")
        typed = before.first();

    TfrmSetZd screen(*lib.ctx);
    screen.show();
    auto *tree = child<QTreeWidget>(screen, "lists");
    auto *grid = child<QTableWidget>(screen, "values");
    QCOMPARE(tree->topLevelItemCount(), 1);
    // One top-level item holds nine lists; no list is current yet, so the grid is empty.
    QCOMPARE(tree->topLevelItem(0)->childCount(), 9);
    QCOMPARE(grid->rowCount(), 0);
    // If the name were missing, value(0) would give null and no list would open.
    tree->setCurrentItem(tree->findItems(list, Qt::MatchExactly | Qt::MatchRecursive).value(0));
    QCOMPARE(grid->rowCount(), before.size());

    // Add appends an empty row and opens an editor on it as the current cell.
    child<QPushButton>(screen, "add")->click();
    QCOMPARE(grid->rowCount(), before.size() + 1);
    auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(grid->currentIndex()));
    QVERIFY(editor);
    editor->insert(typed); // typed text, also beyond Latin-1
    child<QPushButton>(screen, "save")->click();

    const QStringList after = valueList(lib.ctx->db(), list);
    if (refusal.isEmpty()) {
        QVERIFY(m_shown.isEmpty());
        // The new value goes to the end of the list, and the grid is reloaded to match it.
        QCOMPARE(after, before + QStringList {typed});
        QCOMPARE(grid->rowCount(), after.size());
        return;
    }
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].kind, ui::MessageKind::Warning);
    QCOMPARE(m_shown[0].text, refusal);
    QCOMPARE(after, before);
    // The refused row stays to be corrected; closing the screen drops it.
    QCOMPARE(grid->rowCount(), before.size() + 1);
    // Rejecting the screen stores nothing of the refused row.
    screen.reject();
    QCOMPARE(valueList(lib.ctx->db(), list), before);
}

void TestSettingsScreens::dictionaryEnterStoresAndAddsNext()
{
    OPEN_LIBRARY(lib);
    const QString list = "密级";
    const QStringList before = valueList(lib.ctx->db(), list);
    TfrmSetZd screen(*lib.ctx);
    screen.show();
    auto *tree = child<QTreeWidget>(screen, "lists");
    auto *grid = child<QTableWidget>(screen, "values");
    tree->setCurrentItem(tree->findItems(list, Qt::MatchExactly | Qt::MatchRecursive).value(0));

    // Enter on the grid opens a new row for typing, as add does.
    QTest::keyClick(grid, Qt::Key_Return);
    auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(grid->currentIndex()));
    QVERIFY(editor);
    editor->insert("绝密");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor closes
    QCoreApplication::processEvents(); // the row is stored and the next one opened
    QVERIFY(m_shown.isEmpty());
    QCOMPARE(valueList(lib.ctx->db(), list), before + QStringList {"绝密"});
    // The stored row plus a new open row, whose editor is current.
    QCOMPARE(grid->rowCount(), before.size() + 2);
    QVERIFY(grid->indexWidget(grid->currentIndex()));

    // Switching lists drops the untouched new row without a word.
    tree->setCurrentItem(tree->topLevelItem(0));
    QCOMPARE(grid->rowCount(), 0);
    QVERIFY(m_shown.isEmpty());
}

void TestSettingsScreens::dictionaryDeleteAsksFirst_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestSettingsScreens::dictionaryDeleteAsksFirst()
{
    QFETCH(bool, answer);
    OPEN_LIBRARY(lib);
    const QString list = "单位部门";
    lib.ctx->db().exec(QString("insert into %1 (%1) values ('采编部')").arg(quoteIdentifier(list)));
    const QStringList before = valueList(lib.ctx->db(), list);
    TfrmSetZd screen(*lib.ctx);
    auto *tree = child<QTreeWidget>(screen, "lists");
    auto *grid = child<QTableWidget>(screen, "values");
    // Nothing to delete with no list open.
    child<QPushButton>(screen, "delete")->click();
    QVERIFY(m_shown.isEmpty());

    tree->setCurrentItem(tree->findItems(list, Qt::MatchExactly | Qt::MatchRecursive).value(0));
    // The grid lists the values in the same order as valueList, so this index is the grid row as
    // well.
    const int row = before.indexOf("采编部");
    grid->setCurrentCell(row, 0);
    // The delete confirmation returns this answer; no leaves both the list and the grid as they
    // were.
    m_answer = answer;
    child<QPushButton>(screen, "delete")->click();
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].kind, ui::MessageKind::Question);
    QCOMPARE(m_shown[0].title, QString("删除确认"));
    QCOMPARE(m_shown[0].text, QString("是否确定删除当前记录？"));
    QStringList expected = before;
    if (answer)
        expected.removeAt(row);
    QCOMPARE(valueList(lib.ctx->db(), list), expected);
    QCOMPARE(grid->rowCount(), expected.size());
}

void TestSettingsScreens::addOperator_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no name") << ""
                             << "pw"
                             << "请输入用户名！"
                             << "name";
    QTest::newRow("no password") << "lib"
                                 << ""
                                 << "请输入密码！"
                                 << "password";
    // An existing name is refused without moving the focus, so that row checks no focus.
    QTest::newRow("existing") << "admin"
                              << "pw"
                              << "用户名已经存在！"
                              << "";
    QTest::newRow("added") << "lib"
                           << "pw"
                           << ""
                           << "";
}

void TestSettingsScreens::addOperator()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, refusal);
    QFETCH(QString, focus);
    OPEN_LIBRARY(lib);
    TfrmSetMan screen(*lib.ctx);
    screen.show();
    auto *nameEdit = child<QLineEdit>(screen, "name");
    auto *passwordEdit = child<QLineEdit>(screen, "password");
    auto *save = child<QPushButton>(screen, "save");
    auto *add = child<QPushButton>(screen, "add");
    // The box of the basic operations right, found by caption.
    auto *basic = checkBox(screen, "基本操作");
    // Browsing the one operator there is.
    QCOMPARE(nameEdit->text(), QString("admin"));
    QVERIFY(nameEdit->isReadOnly());
    // While browsing, the right boxes are shown but locked, and save stays off until add is
    // pressed.
    QVERIFY(basic->isChecked() && !basic->isEnabled());
    QVERIFY(!save->isEnabled());

    // Add clears the form for a new operator, unlocks the inputs and the right boxes, and swaps
    // which of add and save can be used.
    add->click();
    QVERIFY(!nameEdit->isReadOnly() && nameEdit->text().isEmpty());
    QVERIFY(!basic->isChecked() && basic->isEnabled());
    QVERIFY(save->isEnabled() && !add->isEnabled());
    QCOMPARE(screen.focusWidget(), nameEdit);
    nameEdit->setText(name);
    passwordEdit->setText(password);
    // Ticks basic operations as the new operator's only right.
    basic->click();
    save->click();

    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].text, refusal.isEmpty() ? QString("保存成功！") : refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(m_shown[0].kind, ui::MessageKind::Warning);
        if (!focus.isEmpty())
            QCOMPARE(screen.focusWidget(), child<QWidget>(screen, focus));
        QVERIFY(save->isEnabled());
        // A refusal adds no operator, so only admin remains.
        QCOMPARE(operatorCount(lib.ctx->db()), 1);
        return;
    }
    QCOMPARE(m_shown[0].kind, ui::MessageKind::Information);
    QVERIFY(!save->isEnabled() && add->isEnabled() && nameEdit->isReadOnly());
    QCOMPARE(nameEdit->text(), name);
    // After the save the password input is emptied.
    QVERIFY(passwordEdit->text().isEmpty());
    const QList<Operator> ops = listOperators(lib.ctx->db());
    QCOMPARE(ops.size(), 2);
    // The order of listOperators is not relied on.
    const Operator added = ops[0].name == name ? ops[0] : ops[1];
    QCOMPARE(added.name, name);
    QCOMPARE(added.rights, QList<Right> {Right::BasicOperations});
    // The new operator can log in with the password typed.
    QCOMPARE(login(lib.ctx->db(), name, password).name, name);
}

void TestSettingsScreens::onlyOperatorIsNotDeleted()
{
    OPEN_LIBRARY(lib);
    TfrmSetMan screen(*lib.ctx);
    // Delete with only one operator does nothing and asks nothing.
    child<QPushButton>(screen, "delete")->click();
    QVERIFY(m_shown.isEmpty());
    QCOMPARE(operatorNames(lib.ctx->db()), QStringList {"admin"});
}

void TestSettingsScreens::windowFitsTheScreen_data()
{
    // A screen of 1366×768 with a panel of 40 pixels at the bottom; frames of 8×34.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<bool>("isPlaced");
    QTest::addColumn<QPoint>("placed");
    QTest::addColumn<QRect>("expected");
    const QSize none(0, 0);
    // The frame comes off the room: height 728-34=694, and x (1366-1280-8)/2=39 centres the framed
    // width.
    QTest::newRow("list of 1280×800 centred")
        << QSize(1280, 800) << none << false << QPoint() << QRect(39, 0, 1280, 694);
    // Centred the same way: x (1366-1200-8)/2=79, height cut to 694.
    QTest::newRow("list of 1200×760") << QSize(1200, 760) << none << false << QPoint() << QRect(79, 0, 1200, 694);
    // A window that fits keeps its size and is centred: x (1366-428)/2=469, y (728-334)/2=197.
    QTest::newRow("small dialog stays") << QSize(420, 300) << none << false << QPoint() << QRect(469, 197, 420, 300);
    // The placed point is kept and the size shrinks to the room beside it: 1366-168-8=1190 wide
    // and 728-90-34=604 high.
    QTest::newRow("placed beside the keys")
        << QSize(1280, 800) << none << true << QPoint(168, 90) << QRect(168, 90, 1190, 604);
    // The room at the placed point, 1366-600-8=758, is less than the minimum of 900, so the point
    // moves back: x 1366-8-900=458, y 728-34-650=44.
    QTest::newRow("placed, too little room")
        << QSize(1280, 800) << QSize(900, 650) << true << QPoint(600, 300) << QRect(458, 44, 900, 650);
}

void TestSettingsScreens::windowFitsTheScreen()
{
    QFETCH(QSize, size);
    QFETCH(QSize, minimum);
    QFETCH(bool, isPlaced);
    QFETCH(QPoint, placed);
    // The screen height of 768 less the 40-pixel panel gives 728.
    const QRect available(0, 0, 1366, 728);
    const QSize frame(8, 34);
    // Rows without a placed point pass null and get a centred window.
    const QRect r = ui::fittedGeometry(size, minimum, available, frame, isPlaced ? &placed : nullptr);
    QTEST(r, "expected");
    // The whole window, frame included, lies on the screen.
    QVERIFY(available.contains(QRect(r.topLeft(), r.size() + frame)));
}

void TestSettingsScreens::screenShowsWithinTheScreen()
{
    OPEN_LIBRARY(lib);
    ui::ScreenDialog screen(*lib.ctx, {});
    auto *layout = new QVBoxLayout(&screen);
    layout->addWidget(new QLineEdit(&screen));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Asked for 300 pixels more than the screen in each direction, the dialog must still show
    // inside the available area and smaller than it.
    screen.resize(available.size() + QSize(300, 300));
    screen.show();
    QVERIFY(available.contains(screen.geometry()));
    QVERIFY(screen.width() < available.width() && screen.height() < available.height());
}

void TestSettingsScreens::escapeAsksBeforeDiscardingTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    // Each row gives the text typed, the answer to the question, whether a question must come and
    // whether the screen must close.
    QTest::newRow("nothing typed") << "" << false << false << true;
    QTest::newRow("typed, keep it") << "Wang" << false << true << false;
    QTest::newRow("typed, discard") << "Wang" << true << true << true;
}

void TestSettingsScreens::escapeAsksBeforeDiscardingTyping()
{
    QFETCH(QString, typed);
    QFETCH(bool, answer);
    OPEN_LIBRARY(lib);
    ui::ScreenDialog screen(*lib.ctx, {});
    auto *layout = new QVBoxLayout(&screen);
    auto *name = new QLineEdit(&screen);
    layout->addWidget(name);
    // Installs the guard that asks on Escape once input has been typed.
    ui::guardTypedInput(&screen);
    screen.show();
    // Text set by code does not count as typing: the row with nothing typed closes without asking.
    name->setText("filled by the screen");
    name->setFocus();
    if (!typed.isEmpty())
        QTest::keyClicks(name, typed);
    // Yes discards the typing and closes the screen; no keeps it open.
    m_answer = answer;
    QTest::keyClick(name, Qt::Key_Escape);
    QTEST(!m_shown.isEmpty(), "asked");
    if (!m_shown.isEmpty()) {
        QCOMPARE(m_shown.first().kind, ui::MessageKind::Question);
        QCOMPARE(m_shown.first().text, QString("已输入的资料还没有保存，是否放弃？"));
    }
    QTEST(!screen.isVisible(), "closed");
}

void TestSettingsScreens::readOnlyInputsLookReadOnly()
{
    QWidget screen;
    auto *layout = new QVBoxLayout(&screen);
    auto *open = new QLineEdit(&screen);
    auto *fixed = new QLineEdit(&screen);
    fixed->setReadOnly(true);
    layout->addWidget(open);
    layout->addWidget(fixed);
    ui::applyInputStyle(&screen);
    screen.show();
    QApplication::processEvents();
    // Takes the pixel six pixels from the right edge at half height, inside the box and clear of
    // the text, which starts at the left.
    auto inside = [](QLineEdit *e) { return e->grab().toImage().pixelColor(e->width() - 6, e->height() / 2); };
    // A read-only input is painted light grey, and an editable one in another colour.
    QCOMPARE(inside(fixed), QColor(0xF0, 0xF0, 0xF0));
    QVERIFY(inside(open) != inside(fixed));
}

TUSHU_SCREEN_TEST_MAIN(TestSettingsScreens)
#include "tst_settings_screens.moc"
