/*
 * Drives the condition-builder dialogs through their named child widgets, checking the query text
 * they build, their warnings, saved conditions and the rows their conditions select. initTestCase
 * builds one library folder and database with five books, starts the data module and an operator
 * context, and installs a message handler. The handler records every message into g_messages and
 * answers confirmations with g_answer. init clears that record and resets the answer before each
 * test. Builder overrides the dialog's name, saved-condition and value-pick questions with fields
 * the test sets, so no second window opens.
 */
#include "screen_test.h"
#include "app_context.h"
#include "clock.h"
#include "dates.h"
#include "query_dialog.h"
#include "table_query_dialog.h"
#include "messages.h"
#include "schema.h"
#include "data_module.h"
#include "test_database.h"
#include "combined_conditions_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace tushu::ui;

using namespace tushu;
using namespace tushu::query;

namespace {

// One message as passed to the installed handler; the tests compare the kind and title as well as
// the text.
struct Message {
    ui::MessageKind kind;
    QString title;
    QString text;
};

// Filled by the handler in initTestCase and cleared by init, so each test sees only its own
// messages.
QList<Message> g_messages;
// Returned by the handler for confirmation questions; savedConditions sets it to false to decline
// a delete.
bool g_answer = true;

QStringList messageTexts()
{
    QStringList out;
    for (const Message &m : g_messages)
        out << m.text;
    return out;
}

// The builder with the questions it asks through other windows answered by the test.
class Builder : public TfrmFindTy {
public:
    using TfrmFindTy::TfrmFindTy;
    // Returned as the name the dialog asks for when saving; an empty name makes save do nothing.
    QString name;
    QString saved;
    // Records the value list the dialog offered, so a test can check what pick showed.
    QStringList offered;
    QString pickAnswer;

protected:
    QString askConditionName() override { return name; }
    QString chooseSavedCondition() override { return saved; }
    QString pickValue(const QStringList &values, const QString &) override
    {
        offered = values;
        return pickAnswer;
    }
};

// Looks a widget up by object name; a missing name aborts the whole run through qFatal rather than
// failing one test, since every later step depends on it.
template<typename T> T *child(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no widget %s", name);
    return c;
}

void click(QWidget &w, const char *name)
{
    child<QPushButton>(w, name)->click();
}

// Selects the exact-matching item; selection changes drive the dialog's own reactions, such as
// preselecting an operator.
void choose(QListWidget *list, const QString &text)
{
    const auto items = list->findItems(text, Qt::MatchExactly);
    if (items.isEmpty())
        qFatal("no item %s", qPrintable(text));
    list->setCurrentItem(items.first());
}

QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// One comparison added through the builder's inputs.
void addRow(TfrmFindTy &dlg, const QString &field, const QString &op, const QString &value, const QString &relation)
{
    choose(child<QListWidget>(dlg, "fields"), field);
    choose(child<QListWidget>(dlg, "operators"), op);
    // Only the edit for the field's kind is visible, so the value goes to the number edit for
    // number fields and to the text edit otherwise.
    if (auto *number = child<QLineEdit>(dlg, "numberValue"); number->isVisible())
        number->setText(value);
    else
        child<QLineEdit>(dlg, "textValue")->setText(value);
    child<QComboBox>(dlg, "relation")->setCurrentText(relation);
    click(dlg, "add");
}

} // namespace

class TestQueryBuilder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void rowsMakeTheCondition();
    void checksInOrder();
    void savedConditions();
    void handEditedTextIsChecked_data();
    void handEditedTextIsChecked();
    void fieldsOfSeveralTables();
    void fixedListDialog();

private:
    // Runs the condition's SQL fragment with its bound parameters against the books table,
    // returning book numbers in number order.
    QStringList selectBooks(const Condition &condition);

    // Holds the library folder for the whole run; the database and its ini file live inside it.
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_setup;
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<AppContext> m_ctx;
};

void TestQueryBuilder::initTestCase()
{
    // Installed before anything that can show a message, so no dialog blocks the run.
    ui::setMessageHandler([](ui::MessageKind kind, const QString &title, const QString &text) {
        g_messages.append({kind, title, text});
        return g_answer;
    });

    // A library folder whose configuration points at a new database of the run's engine.
    Library library(m_dir.path());
    library.createFolders();
    // Configuration for a local database; the Postgres branch replaces it with the connection
    // settings.
    QByteArray ini = "[setnet]\nnet=0\n";
    if (test::onPostgres()) {
        m_setup = test::libraryDatabase(m_dir);
        // With no test database on Postgres the method returns with m_ctx still null, and init
        // then skips every test.
        if (!m_setup)
            return;
        const PgParams p = test::testDatabaseParams();
        ini = QString("[setnet]\nnet=1\nsn=%1:%2\nsa=%3\npw=%4\ndn=%5\n")
                  .arg(p.host)
                  .arg(p.port)
                  .arg(p.user, p.password, p.database)
                  .toUtf8();
    } else {
        QString error;
        // The second argument is passed as true on a new file, and createSchema then adds the
        // tables.
        m_setup = Database::openSqlite(library.databasePath(), true, &error);
        QVERIFY2(m_setup, qPrintable(error));
        createSchema(*m_setup);
    }
    QFile f(library.iniPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(ini);
    f.close();

    // Five books, all entered 2024-03-01 except B5, priced 35, 18, 20, 50 and 40; the expected
    // book lists below are worked from these.
    const QString add = R"(insert into "书籍资料" ("书籍编号","书籍名称","书籍价格","入库时间") values (?,?,?,?))";
    m_setup->exec(add, {"B1", "数据结构", 35, dateToDb(QDate(2024, 3, 1))});
    m_setup->exec(add, {"B2", "数据库原理", 18, dateToDb(QDate(2024, 3, 1))});
    m_setup->exec(add, {"B3", "大数据", 20, dateToDb(QDate(2024, 3, 1))});
    m_setup->exec(add, {"B4", "操作系统", 50, dateToDb(QDate(2024, 3, 1))});
    m_setup->exec(add, {"B5", "数据挖掘", 40, dateToDb(QDate(2023, 5, 1))});

    // The data module opens the library through the ini written above, so the file must be in
    // place before start().
    m_dm = std::make_unique<Tdm>(m_dir.path());
    m_dm->start();
    QVERIFY(m_dm->db());
    m_ctx = std::make_unique<AppContext>(*m_dm);
    m_ctx->setOperator(Operator {"管理员", allRights()});
}

void TestQueryBuilder::init()
{
    // Skips every test when initTestCase returned early without a context.
    if (!m_ctx)
        QSKIP("no database");
    g_messages.clear();
    g_answer = true;
}

void TestQueryBuilder::cleanupTestCase()
{
    // Also resets the clock, in case a failing checksInOrder left its fixed time in place.
    ui::setMessageHandler({});
    Clock::reset();
}

QStringList TestQueryBuilder::selectBooks(const Condition &condition)
{
    const SqlFragment where = condition.sql();
    QSqlQuery q = m_ctx->db().exec(
        R"(select "书籍编号" from "书籍资料" where )" + where.sql + R"( order by "书籍编号")", where.params);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Rows turn into editor text and a condition; the relation of the last row joins nothing and does
// not appear in the text.
void TestQueryBuilder::rowsMakeTheCondition()
{
    Builder dlg(*m_ctx);
    dlg.setTableText("书籍资料");
    dlg.show();
    addRow(dlg, "书籍名称", "模糊匹配", "数据", "并且");
    addRow(dlg, "书籍价格", ">", "20", "或者");
    auto *editor = child<QPlainTextEdit>(dlg, "editor");
    // The second row's relation is dropped because no row follows it.
    QCOMPARE(editor->toPlainText(), QString("书籍名称 like '%数据%' and 书籍价格>20"));
    // The value edit is emptied after each added row.
    QVERIFY(child<QLineEdit>(dlg, "numberValue")->text().isEmpty());

    auto *rows = child<QTreeWidget>(dlg, "conditions");
    QCOMPARE(rows->topLevelItemCount(), 2);
    const QStringList second {rows->topLevelItem(1)->text(0), rows->topLevelItem(1)->text(1),
        rows->topLevelItem(1)->text(2), rows->topLevelItem(1)->text(3)};
    QCOMPARE(second, (QStringList {"书籍价格", ">", "20", "或者"}));

    click(dlg, "confirm");
    QCOMPARE(messageTexts(), QStringList());
    QVERIFY(dlg.confirmed());
    QVERIFY(!dlg.isVisible());
    // Name containing the fuzzy term and price above 20: B1 at 35 and B5 at 40 match; B3 at
    // exactly 20 fails the strict test.
    QCOMPARE(selectBooks(dlg.condition()), (QStringList {"B1", "B5"}));

    // Showing the dialog again starts afresh; a double-clicked row goes and the text follows.
    dlg.show();
    QVERIFY(!dlg.confirmed());
    QCOMPARE(rows->topLevelItemCount(), 0);
    QVERIFY(editor->toPlainText().isEmpty());
    addRow(dlg, "书籍名称", "模糊匹配", "数据", "或者");
    addRow(dlg, "书籍价格", ">", "45", "并且");
    // Removing the first row leaves price>45 as the whole condition; its relation was the one that
    // joined the two rows.
    emit rows->itemDoubleClicked(rows->topLevelItem(0), 0);
    QCOMPARE(rows->topLevelItemCount(), 1);
    QCOMPARE(editor->toPlainText(), QString("书籍价格>45"));
    click(dlg, "confirm");
    // Only B4 at 50 is above 45.
    QCOMPARE(selectBooks(dlg.condition()), QStringList {"B4"});

    // The values of a text field can be picked instead of typed.
    dlg.show();
    choose(child<QListWidget>(dlg, "fields"), "书籍名称");
    // The override returns this answer, which lands in the text value edit.
    dlg.pickAnswer = "大数据";
    click(dlg, "pick");
    QVERIFY(dlg.offered.contains("数据结构"));
    QCOMPARE(child<QLineEdit>(dlg, "textValue")->text(), QString("大数据"));

    click(dlg, "cancel");
    QVERIFY(!dlg.confirmed());
}

// Each button checks its inputs in a set order and warns before doing anything; the dialog stays
// open.
void TestQueryBuilder::checksInOrder()
{
    // A fixed clock makes the date edit start on a known day.
    Clock::setFixed(QDateTime(QDate(2026, 6, 15), QTime(8, 0)));
    Builder dlg(*m_ctx);
    dlg.setTableText("书籍资料");
    dlg.show();
    QCOMPARE(child<QDateEdit>(dlg, "dateValue")->date(), QDate(2026, 6, 15));
    QCOMPARE(child<QComboBox>(dlg, "relation")->currentText(), QString("并且"));

    // The seven clicks give the seven warnings in order: add and pick with no field, add with a
    // number field but no operator, add with no value, then confirm and save with an empty
    // condition, then addSort with no sort field.
    click(dlg, "add");
    click(dlg, "pick");
    choose(child<QListWidget>(dlg, "fields"), "书籍价格");
    click(dlg, "add");
    choose(child<QListWidget>(dlg, "operators"), ">=");
    click(dlg, "add");
    click(dlg, "confirm");
    click(dlg, "save");
    click(dlg, "addSort");
    QCOMPARE(messageTexts(),
        (QStringList {"请选择查询字段！", "请选择查询字段！", "请选择比较符！", "请输入查询值！", "查询条件不能为空！",
            "查询条件不能为空！", "请选择要排序的字段！"}));
    for (const Message &m : g_messages)
        QVERIFY(m.kind == ui::MessageKind::Warning && m.title == "提示");
    QVERIFY(dlg.isVisible());
    QVERIFY(!dlg.confirmed());

    // A text field preselects the fuzzy match; a date field offers the date picker.
    auto *operators = child<QListWidget>(dlg, "operators");
    choose(child<QListWidget>(dlg, "fields"), "书籍名称");
    QCOMPARE(operators->currentItem()->text(), QString("模糊匹配"));
    choose(child<QListWidget>(dlg, "fields"), "入库时间");
    // A date field gets no operator preselected, unlike a text field.
    QVERIFY(!operators->currentItem());
    QVERIFY(child<QDateEdit>(dlg, "dateValue")->isVisible());

    // The sort entries, a field once, with its last direction.
    choose(child<QListWidget>(dlg, "sortFields"), "书籍价格");
    child<QComboBox>(dlg, "sortDirection")->setCurrentText("降序");
    click(dlg, "addSort");
    choose(child<QListWidget>(dlg, "sortFields"), "书籍名称");
    child<QComboBox>(dlg, "sortDirection")->setCurrentText("升序");
    click(dlg, "addSort");
    choose(child<QListWidget>(dlg, "sortFields"), "书籍价格");
    // Adding a field already listed replaces its entry in place with the current direction, here
    // the ascending choice left from the previous add.
    click(dlg, "addSort");
    QCOMPARE(texts(child<QListWidget>(dlg, "sortList")), (QStringList {"书籍价格 升序", "书籍名称 升序"}));
    child<QListWidget>(dlg, "sortList")->setCurrentRow(0);
    click(dlg, "removeSort");
    const auto order = dlg.sortOrder();
    QCOMPARE(order.size(), 1);
    QCOMPARE(order.first().first.name, QString("书籍名称"));
    // The remaining entry is the name field, and true is asserted for its ascending direction.
    QVERIFY(order.first().second);
    Clock::reset();
}

// Saves are keyed by name and table text: the same name under a different table list is accepted.
void TestQueryBuilder::savedConditions()
{
    const QString several = "书籍资料,读者资料,书籍借阅清单";
    Builder dlg(*m_ctx);
    dlg.setTableText("书籍资料");
    dlg.show();
    addRow(dlg, "书籍价格", ">", "20", "并且");
    dlg.name = "贵书";
    click(dlg, "save");
    // The second save under the same name for the same table gives the duplicate warning.
    click(dlg, "save");
    dlg.hide();
    dlg.setTableText(several);
    dlg.show();
    child<QPlainTextEdit>(dlg, "editor")->setPlainText("书籍价格>20");
    // Succeeds because this table list has no condition of that name yet.
    click(dlg, "save");
    dlg.name.clear();
    // With an empty name no message appears, which the three-entry list below confirms.
    click(dlg, "save"); // no name given: nothing happens
    QCOMPARE(messageTexts(),
        (QStringList {"查询条件保存成功！", "此名称已经存在！请保存为其他名称！", "查询条件保存成功！"}));
    QVERIFY(g_messages[0].kind == ui::MessageKind::Information && g_messages[1].kind == ui::MessageKind::Warning);

    // Loading replaces the text; the rows stay until the next row rebuilds the text.
    dlg.hide();
    dlg.setTableText("书籍资料");
    dlg.show();
    addRow(dlg, "书籍名称", "=", "大数据", "并且");
    dlg.saved = "贵书";
    // Loading replaces the editor text but keeps the row added before, as the count below shows.
    click(dlg, "load");
    QCOMPARE(child<QPlainTextEdit>(dlg, "editor")->toPlainText(), QString("书籍价格>20"));
    QCOMPARE(child<QTreeWidget>(dlg, "conditions")->topLevelItemCount(), 1);
    click(dlg, "confirm");
    // Confirm uses the loaded text price>20: B1, B4 and B5 match; B3 at 20 does not.
    QCOMPARE(selectBooks(dlg.condition()), (QStringList {"B1", "B4", "B5"}));

    // The list of saved conditions: deleting asks first.
    TfrmZhtj list(*m_ctx);
    // Setting the table text lists the saved names for that table list only.
    list.setTableText("书籍资料");
    auto *names = child<QListWidget>(list, "names");
    QCOMPARE(texts(names), QStringList {"贵书"});
    g_messages.clear();
    // A declined confirmation keeps the entry; both delete clicks ask the same question.
    g_answer = false;
    click(list, "delete");
    QCOMPARE(texts(names), QStringList {"贵书"});
    g_answer = true;
    click(list, "delete");
    QCOMPARE(messageTexts(), (QStringList {"是否确定删除当前查询条件？", "是否确定删除当前查询条件？"}));
    // A destructive confirmation: the warning icon.
    QVERIFY(g_messages[0].kind == ui::MessageKind::WarningQuestion && g_messages[0].title == "提示");
    QCOMPARE(texts(names), QStringList());
    // Deleting under the books table leaves the same name saved for the three-table list.
    QCOMPARE(savedConditionNames(m_ctx->db(), several), QStringList {"贵书"});
    // With no entry left, open does not confirm.
    click(list, "open");
    QVERIFY(!list.confirmed());

    list.setTableText(several);
    click(list, "open");
    QVERIFY(list.confirmed());
    QCOMPARE(list.chosenName(), QString("贵书"));
}

void TestQueryBuilder::handEditedTextIsChecked_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("column not offered") << "密码='1'";
    QTest::newRow("made-up column") << "没有的字段='1'";
    QTest::newRow("second statement") << "书籍名称='a'; delete from 书籍资料";
    QTest::newRow("unbalanced") << "(书籍价格>20";
}

// A rejected hand-edited text warns once on confirm and once on save, and is never stored.
void TestQueryBuilder::handEditedTextIsChecked()
{
    QFETCH(QString, text);
    Builder dlg(*m_ctx);
    dlg.setTableText("书籍资料");
    dlg.show();
    child<QPlainTextEdit>(dlg, "editor")->setPlainText(text);
    click(dlg, "confirm");
    QCOMPARE(g_messages.size(), 1);
    QVERIFY(g_messages[0].kind == ui::MessageKind::Warning);
    QVERIFY(!g_messages[0].text.isEmpty());
    QVERIFY(dlg.isVisible());
    QVERIFY(!dlg.confirmed());
    dlg.name = "坏条件";
    click(dlg, "save");
    QCOMPARE(g_messages.size(), 2);
    QVERIFY(!savedConditionNames(m_ctx->db(), "书籍资料").contains("坏条件"));
}

// The field list spans all three tables and is also used for sorting.
void TestQueryBuilder::fieldsOfSeveralTables()
{
    Builder dlg(*m_ctx);
    dlg.setTableText("书籍资料,读者资料,书籍借阅清单");
    dlg.show();
    const QStringList fields = texts(child<QListWidget>(dlg, "fields"));
    QCOMPARE(texts(child<QListWidget>(dlg, "sortFields")), fields);
    QVERIFY(!fields.isEmpty());
    // Fields start with those of the loan table, the last one named in the table text.
    QCOMPARE(fields.first(), fieldsForTables("书籍借阅清单").first().label());
    QVERIFY(fields.indexOf("借阅日期") < fields.indexOf("读者姓名"));
    QVERIFY(fields.indexOf("读者姓名") < fields.indexOf("书籍名称"));
    // Names shared by two tables appear qualified with their table.
    QVERIFY(fields.contains("读者资料.备注信息"));
    QVERIFY(fields.contains("书籍资料.备注信息"));
    // Id columns are left out, plain or qualified.
    for (const QString &f : fields)
        QVERIFY2(f != "ID" && !f.endsWith(".ID"), qPrintable(f));
}

// The simple dialog takes fixed text, number and date field lists; setup throws for a field it
// must refuse or one placed in the wrong kind's list.
void TestQueryBuilder::fixedListDialog()
{
    TfrmFind dlg;
    QVERIFY_THROWS_EXCEPTION(Error, dlg.setup("书籍资料", {"密码"}, {}, {}));
    QVERIFY_THROWS_EXCEPTION(Error, dlg.setup("书籍资料", {"书籍价格"}, {}, {}));
    // The last argument becomes the window title.
    dlg.setup("书籍资料", {"书籍名称", "作者信息"}, {"书籍价格"}, {"入库时间"}, "书籍查询");
    QCOMPARE(dlg.windowTitle(), QString("书籍查询"));
    dlg.show();
    // "=" stands chosen in the three operator lists.
    for (const char *op : {"textOp", "numberOp", "dateOp"})
        QCOMPARE(child<QComboBox>(dlg, op)->currentText(), QString("="));

    auto *textField = child<QComboBox>(dlg, "textField");
    auto *textValue = child<QLineEdit>(dlg, "textValue");
    // Gives the first of the five warnings; each add button checks field, then value.
    click(dlg, "confirm");
    click(dlg, "addText");
    textField->setCurrentText("书籍名称");
    child<QComboBox>(dlg, "textOp")->setCurrentText("模糊匹配");
    click(dlg, "addText");
    textValue->setText("数据");
    click(dlg, "addText");
    // A successful add clears both the field choice and the value.
    QCOMPARE(textField->currentIndex(), -1);
    QVERIFY(textValue->text().isEmpty());

    child<QComboBox>(dlg, "numberField")->setCurrentText("书籍价格");
    // The operator is already "=", so only the missing value is reported.
    click(dlg, "addNumber");
    child<QComboBox>(dlg, "numberOp")->setCurrentText(">");
    child<QLineEdit>(dlg, "numberValue")->setText("20");
    click(dlg, "addNumber");

    // No date field chosen yet, which gives the last warning.
    click(dlg, "addDate");
    child<QComboBox>(dlg, "dateField")->setCurrentText("入库时间");
    child<QComboBox>(dlg, "dateOp")->setCurrentText(">=");
    child<QDateEdit>(dlg, "dateValue")->setDate(QDate(2024, 1, 1));
    click(dlg, "addDate");

    // The number row has its "=" from the start: what it lacks is the value.
    QCOMPARE(messageTexts(),
        (QStringList {"查询条件不能为空！", "查询字段不能为空！", "查询内容不能为空！", "查询内容不能为空！",
            "查询字段不能为空！"}));
    auto *rows = child<QTreeWidget>(dlg, "conditions");
    QCOMPARE(rows->topLevelItemCount(), 3);
    // The date value is shown in year-month-day form.
    QCOMPARE(rows->topLevelItem(2)->text(2), QString("2024-01-01"));
    click(dlg, "confirm");
    QVERIFY(dlg.confirmed());
    // Name like the term, price above 20 and entered on or after 2024-01-01: B5 is too old and B3
    // is not above 20, leaving B1.
    QCOMPARE(selectBooks(dlg.condition()), QStringList {"B1"});

    // Removing rows: the selected one, then all.
    dlg.show();
    // Removing the name row leaves price and date: B1 and B4 match.
    rows->setCurrentItem(rows->topLevelItem(0));
    click(dlg, "removeRow");
    QCOMPARE(rows->topLevelItemCount(), 2);
    click(dlg, "confirm");
    QCOMPARE(selectBooks(dlg.condition()), (QStringList {"B1", "B4"}));
    dlg.show();
    click(dlg, "removeAll");
    QCOMPARE(rows->topLevelItemCount(), 0);
}

TUSHU_SCREEN_TEST_MAIN(TestQueryBuilder)
#include "tst_query_builder.moc"
