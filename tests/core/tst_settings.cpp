/*
 * Tests the settings functions: loading login settings and system parameters, checking and saving
 * them, the library name, reservation days, value lists and record-number settings. Each test
 * opens a fresh library in a temporary directory. kAdmin holds every right while kClerk lacks the
 * one the saves need, and refusalOf runs a call and returns the message and field of whatever
 * Error it throws, or an empty Refusal if none. The refusal tests then reload what was stored to
 * show that a refused save left the database as it was.
 */
#include "money.h"
#include "numbering.h"
#include "pick_lists.h"
#include "settings.h"
#include "states.h"
#include "test_database.h"

#include <QTest>

using namespace tushu;

namespace {

// allRights() lets every save past the right check, so the other tests reach the input checks.
const Operator kAdmin {"管理员", allRights()};
// The clerk holds basic operations, system administration and query, yet
// everySaveNeedsTheSettingsRight expects each save to refuse him, so the right the saves need is
// none of these three.
const Operator kClerk {"借还员", {Right::BasicOperations, Right::SystemAdministration, Right::SystemQuery}};

// What a call refused with: field is empty when the error was not a FieldError, and both are empty
// when nothing was thrown.
struct Refusal {
    QString message;
    QString field;
};

Refusal refusalOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const FieldError &e) {
        return {e.message(), e.field()};
    } catch (const Error &e) {
        return {e.message(), {}};
    }
    // Nothing was thrown; a test comparing the message with an expected refusal then fails on the
    // empty string.
    return {};
}

// Values that pass every check; the refusal rows change one field at a time. rowsPerPage 200
// differs from the shipped 100, so a refused save that stored anything would show at the reload.
SystemParameters goodParameters()
{
    SystemParameters p;
    p.cardYears = "2";
    p.bookFine = "0.20";
    // "0.5" comes back as "0.50" after saving, as parametersStoreGoodInput checks.
    p.periodicalFine = "0.5";
    p.rowsPerPage = "200";
    p.showOverdue = state::kYes;
    p.oneToOne = 0;
    p.titleColumns = "书籍名称,作者信息";
    p.returnMode = 0;
    p.onlineRenewals = 3;
    return p;
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void loginSettingsOfANewLibrary();
    void loginSettingsWithoutNewerColumns();
    void titleColumns_data();
    void titleColumns();
    void parametersRefuseBadInput_data();
    void parametersRefuseBadInput();
    void parametersStoreGoodInput();
    void nameAndReservationDays();
    void dataDictionary();
    void numberWidthsRefuseBadInput_data();
    void numberWidthsRefuseBadInput();
    void numberWidthsStoreGoodInput();
    void everySaveNeedsTheSettingsRight();
};

void TestSettings::loginSettingsOfANewLibrary()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // A new library's defaults: name 图书馆, return mode 1, three card years and the shipped title
    // columns.
    const LoginSettings s = loadLoginSettings(*db);
    QCOMPARE(s.libraryName, QString("图书馆"));
    QCOMPARE(s.showOverdue, state::kNo);
    QVERIFY(s.isOneToOne());
    QCOMPARE(s.returnMode, 1);
    QCOMPARE(s.cardYears, 3);
    QCOMPARE(s.titleColumns, QString("[书籍名称],[标准ISBN],[作者信息],[出版社名]"));
}

void TestSettings::loginSettingsWithoutNewerColumns()
{
    QTemporaryDir dir;
    // A database without the newer columns: loading falls back to return mode 1 and the shipped
    // title columns, and reads what columns there are.
    TUSHU_OPEN_DB(db, dir, emptyDatabase);
    db->exec(R"(create table "系统信息" ("图书馆名称" text))");
    db->exec(R"(insert into "系统信息" values ('老馆'))");
    db->exec(R"(create table "参数设置" ("有效期" integer, "显示超期" text, "一对一" integer))");
    db->exec(R"(insert into "参数设置" values (5, ?, 0))", {state::kYes});
    const LoginSettings s = loadLoginSettings(*db);
    QCOMPARE(s.libraryName, QString("老馆"));
    QCOMPARE(s.returnMode, 1);
    QVERIFY(!s.isOneToOne());
    QCOMPARE(s.cardYears, 5);
    QCOMPARE(s.titleColumns, QString("[书籍名称],[标准ISBN],[作者信息],[出版社名]"));
    QCOMPARE(loadSystemParameters(*db).titleColumns, QString("[书籍名称],[标准ISBN],[作者信息],[出版社名]"));
}

void TestSettings::titleColumns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sql");
    QTest::newRow("bracketed") << "[书籍名称],[标准ISBN]"
                               << R"("书籍名称","标准ISBN")";
    QTest::newRow("plain") << "书籍名称, 作者信息"
                           << R"("书籍名称","作者信息")";
    QTest::newRow("another column") << "书籍名称,书籍价格"
                                    << "";
    QTest::newRow("sql in it") << "书籍名称);delete from 书籍资料;--"
                               << "";
    QTest::newRow("twice") << "书籍名称,[书籍名称]"
                           << "";
    QTest::newRow("empty piece") << "书籍名称,"
                                 << "";
}

void TestSettings::titleColumns()
{
    QFETCH(QString, text);
    QFETCH(QString, sql);
    // parseTitleColumns gives an empty result for each rejected text, a column outside the allowed
    // set, SQL text, a repeated column or an empty piece, and the sql column is empty for exactly
    // those rows.
    QCOMPARE(parseTitleColumns(text).isEmpty(), sql.isEmpty());
    if (!sql.isEmpty())
        QCOMPARE(titleColumnsSql(text), sql);
    // The first, third and fourth boxes give 书籍名称, 作者信息 and 标准ISBN; checked boxes are joined by
    // commas in box order.
    QCOMPARE(titleColumnsFromChecks(false, false, false, true), QString("标准ISBN"));
    QCOMPARE(titleColumnsFromChecks(true, false, true, false), QString("书籍名称,作者信息"));
}

void TestSettings::parametersRefuseBadInput_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // A blank " " counts as no input and gets the 请输入 message, while a negative, three-decimal or
    // non-numeric value gets 输入错误.
    QTest::newRow("no book fine") << "书籍罚款"
                                  << " "
                                  << "请输入书籍超期罚款金额！";
    QTest::newRow("negative book fine") << "书籍罚款"
                                        << "-1"
                                        << "书籍超期罚款金额输入错误！";
    QTest::newRow("three places") << "书籍罚款"
                                  << "0.125"
                                  << "书籍超期罚款金额输入错误！";
    QTest::newRow("no periodical fine") << "期刊罚款"
                                        << ""
                                        << "请输入期刊超期罚款金额！";
    QTest::newRow("text periodical fine") << "期刊罚款"
                                          << "abc"
                                          << "期刊超期罚款金额输入错误！";
    QTest::newRow("no rows per page") << "分页记录"
                                      << ""
                                      << "请输入每页显示记录数！";
    QTest::newRow("zero rows per page") << "分页记录"
                                        << "0"
                                        << "每页显示记录数输入错误！";
    QTest::newRow("no overdue choice") << "显示超期"
                                       << ""
                                       << "请选择软件启动时是否显示到期超期记录！";
    QTest::newRow("no title columns") << "种类条件"
                                      << ""
                                      << "请选择书籍种类条件！";
    QTest::newRow("bad title columns") << "种类条件"
                                       << "书籍价格"
                                       << "书籍种类输入错误！";
    QTest::newRow("zero years") << "有效期"
                                << "0"
                                << "读者证有效期输入错误！";
}

void TestSettings::parametersRefuseBadInput()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    SystemParameters p = goodParameters();
    // Maps the row's field to a member of SystemParameters; anything not listed, here 有效期, falls
    // through to cardYears.
    QString *target = field == "书籍罚款" ? &p.bookFine
        : field == "期刊罚款"             ? &p.periodicalFine
        : field == "分页记录"             ? &p.rowsPerPage
        : field == "显示超期"             ? &p.showOverdue
        : field == "种类条件"             ? &p.titleColumns
                                          : &p.cardYears;
    *target = value;
    const Refusal r = refusalOf([&] { saveSystemParameters(*db, kAdmin, p); });
    QCOMPARE(r.message, message);
    // The field reported is the column whose check failed, spelled as the row's field name.
    QCOMPARE(r.field, field);
    // Nothing was stored.
    QCOMPARE(loadSystemParameters(*db).rowsPerPage, QString("100"));
}

void TestSettings::parametersStoreGoodInput()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // After saving, fines come back with two places and title columns with brackets.
    saveSystemParameters(*db, kAdmin, goodParameters());
    const SystemParameters p = loadSystemParameters(*db);
    QCOMPARE(p.cardYears, QString("2"));
    QCOMPARE(p.bookFine, QString("0.20"));
    QCOMPARE(p.periodicalFine, QString("0.50"));
    QCOMPARE(p.rowsPerPage, QString("200"));
    QCOMPARE(p.showOverdue, state::kYes);
    QCOMPARE(p.oneToOne, 0);
    QCOMPARE(p.titleColumns, QString("[书籍名称],[作者信息]"));
    QCOMPARE(p.returnMode, 0);
    QCOMPARE(p.onlineRenewals, 3);
    const LoginSettings s = loadLoginSettings(*db);
    QVERIFY(!s.isOneToOne());
    QCOMPARE(s.returnMode, 0);
    // The stored columns work in a group by.
    db->exec(QString(R"(select count(*) from "书籍资料" group by %1)").arg(titleColumnsSql(s.titleColumns)));
    // An empty validity box keeps what was stored.
    SystemParameters again = goodParameters();
    // An empty cardYears is not refused; the stored "2" stays.
    again.cardYears = "";
    saveSystemParameters(*db, kAdmin, again);
    QCOMPARE(loadSystemParameters(*db).cardYears, QString("2"));
}

void TestSettings::nameAndReservationDays()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // A name of spaces only is refused as no name.
    QCOMPARE(refusalOf([&] { saveLibraryName(*db, kAdmin, "  "); }).message, QString("请输入图书馆名称！"));
    saveLibraryName(*db, kAdmin, "城东图书馆");
    QCOMPARE(libraryName(*db), QString("城东图书馆"));
    QCOMPARE(loadLoginSettings(*db).libraryName, QString("城东图书馆"));
    // Empty, text, negative and fractional days all get the same message; " 14 " below is trimmed
    // and stored as 14.
    for (const char *bad : {"", "abc", "-1", "1.5"})
        QCOMPARE(refusalOf([&] { saveReservationDays(*db, kAdmin, bad); }).message, QString("请输入预约天数！"));
    saveReservationDays(*db, kAdmin, " 14 ");
    QCOMPARE(reservationDays(*db), 14);
}

void TestSettings::dataDictionary()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    const QStringList before = valueList(*db, "密级");
    // The value is trimmed before storing and comes last in valueList.
    addListValue(*db, kAdmin, "密级", " 绝密 ");
    QCOMPARE(valueList(*db, "密级"), before + QStringList {"绝密"});
    QCOMPARE(refusalOf([&] { addListValue(*db, kAdmin, "密级", ""); }).message, QString("项目名称不能为空！"));
    QCOMPARE(refusalOf([&] { addListValue(*db, kAdmin, "密级", "绝密"); }).message, QString("项目名称已经存在！"));
    renameListValue(*db, kAdmin, "密级", "绝密", "核心");
    QVERIFY(valueList(*db, "密级").contains("核心"));
    QCOMPARE(
        refusalOf([&] { renameListValue(*db, kAdmin, "密级", "核心", " "); }).message, QString("项目名称不能为空！"));
    deleteListValue(*db, kAdmin, "密级", "核心");
    QCOMPARE(valueList(*db, "密级"), before);
    // 管理员 is not a value-list table, so both adding to it and reading it are refused.
    QVERIFY(!refusalOf([&] { addListValue(*db, kAdmin, "管理员", "x"); }).message.isEmpty());
    QVERIFY(!refusalOf([&] { valueList(*db, "管理员"); }).message.isEmpty());
}

void TestSettings::numberWidthsRefuseBadInput_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");
    // kind indexes the settings array: 0 book, 1 periodical, 2 reader; the four texts are width,
    // prefix, trailing text and value.
    QTest::newRow("book width empty") << 0 << ""
                                      << ""
                                      << "1"
                                      << "输入书籍编号宽度！"
                                      << "book.width";
    QTest::newRow("book value empty") << 0 << "6"
                                      << ""
                                      << " "
                                      << "输入书籍编号数值！"
                                      << "book.value";
    // Width 2 with prefix AB leaves no room for digits; the periodical row below does the same
    // with width 1 and Q.
    QTest::newRow("book width too small") << 0 << "2"
                                          << "AB"
                                          << "1"
                                          << "书籍编号宽度太小！"
                                          << "book.width";
    QTest::newRow("periodical width empty") << 1 << ""
                                            << ""
                                            << "1"
                                            << "输入期刊编号宽度！"
                                            << "periodical.width";
    QTest::newRow("periodical too small") << 1 << "1"
                                          << "Q"
                                          << "1"
                                          << "期刊编号宽度太小！"
                                          << "periodical.width";
    QTest::newRow("reader value empty") << 2 << "6"
                                        << ""
                                        << ""
                                        << "输入读者编号数值！"
                                        << "reader.value";
    // A digit in the prefix is refused; the prefix may hold only letters.
    QTest::newRow("reader prefix digits") << 2 << "6"
                                          << "R1"
                                          << "1"
                                          << "前置字符只能是英文字母！"
                                          << "reader.prefix";
}

void TestSettings::numberWidthsRefuseBadInput()
{
    QFETCH(int, kind);
    QFETCH(QString, width);
    QFETCH(QString, prefix);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(QString, field);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    auto settings = loadNumberSettingsText(*db);
    // Only the one kind is changed, its trailing text left empty.
    settings[kind] = {width, prefix, "", value};
    const Refusal r = refusalOf([&] { saveNumberSettings(*db, kAdmin, settings); });
    QCOMPARE(r.message, message);
    QCOMPARE(r.field, field);
    // After the refusal the next book number is still a new library's 00000001.
    QCOMPARE(getNum(*db, NumberKind::Book), QString("00000001"));
}

void TestSettings::numberWidthsStoreGoodInput()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // Width counts prefix and trailing text: 6 minus A and Z leaves 4 digits, so 1 becomes A0001Z;
    // " 5 " is trimmed, QK leaves 3 digits for QK012; width 3 with no prefix gives 007.
    saveNumberSettings(
        *db, kAdmin, {NumberSettingsText {"6", "A", "Z", "1"}, {" 5 ", "QK", "", "12"}, {"3", "", "", "7"}});
    QCOMPARE(getNum(*db, NumberKind::Book), QString("A0001Z"));
    QCOMPARE(getNum(*db, NumberKind::Periodical), QString("QK012"));
    QCOMPARE(getNum(*db, NumberKind::Reader), QString("007"));
    const auto text = loadNumberSettingsText(*db);
    QCOMPARE(text[1].width, QString("5"));
    QCOMPARE(text[1].prefix, QString("QK"));
    // numberExampleText is expected to show the book number just set, in 【】.
    QVERIFY(numberExampleText().contains("【A0001Z】"));
}

void TestSettings::everySaveNeedsTheSettingsRight()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // Each save runs as the clerk and must be refused with noRightMessage before any input check.
    const QList<std::function<void()>> saves = {
        [&] { saveSystemParameters(*db, kClerk, goodParameters()); },
        [&] { saveLibraryName(*db, kClerk, "x"); },
        [&] { saveReservationDays(*db, kClerk, "3"); },
        [&] { addListValue(*db, kClerk, "密级", "x"); },
        [&] { deleteListValue(*db, kClerk, "密级", "公开"); },
        [&] { saveNumberSettings(*db, kClerk, loadNumberSettingsText(*db)); },
    };
    for (const auto &save : saves)
        QCOMPARE(refusalOf(save).message, noRightMessage());
    // The refused delete left 公开 in the list.
    QVERIFY(valueList(*db, "密级").contains("公开"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
