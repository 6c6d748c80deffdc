/*
 * Exercises the reader administration logic against one temporary database: reader types,
 * registration checks, numbering, editing, lookup, deletion, marks and pinyin, deposits, card
 * states, card return, list filters, photos and rights. initTestCase opens the database once, and
 * init empties the reader, deposit, loan and book tables, reseeds two reader types, resets the
 * reader number settings and pins the clock, so each test starts from the same state. Three
 * operators with different rights drive the calls. Refusals are read back with errorOf, which is
 * compared with an empty string where a call must succeed, or caught as FieldError when the field
 * name matters. numbers() turns a RecordQuery into the list of reader numbers it returns.
 */
#include "card_status.h"
#include "clock.h"
#include "dates.h"
#include "deposits.h"
#include "numbering.h"
#include "reader_photos.h"
#include "reader_queries.h"
#include "readers.h"
#include "reader_types.h"
#include "states.h"
#include "test_database.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

using namespace tushu;
using namespace tushu::readers;
using tushu::test::errorOf;

namespace {

// The clock is pinned to this day, so issue dates, deposit dates and expiry checks in the tests
// are offsets from it.
const QDate kToday(2026, 3, 10);

Operator op(const QString &name, const QList<Right> &rights)
{
    return Operator {name, rights};
}

// kAdmin holds every right from allRights(), kDesk only BasicOperations, and kNobody none.
// rights() checks which calls the latter two are refused.
const Operator kAdmin = op(QStringLiteral("管理员"), allRights());
const Operator kDesk = op(QStringLiteral("前台"), {Right::BasicOperations});
const Operator kNobody = op(QStringLiteral("访客"), {});

// Starts from newReader()'s defaults and sets the 普通读者 type that init seeds, so addReader gets
// past the type check unless a test changes it.
Reader sample(const QString &number, const QString &name = QStringLiteral("张三"))
{
    Reader r = newReader();
    r.number = number;
    r.name = name;
    r.type = QStringLiteral("普通读者");
    return r;
}

} // namespace

class TestReaderLogic : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup() { Clock::reset(); }

    void readerTypes();
    void renamingATypeCarriesItsReaders();
    void typesInUseStay();
    void registrationChecks_data();
    void registrationChecks();
    void numbering();
    void automaticNumberSkipsTakenNumbers();
    void editing();
    void lookupIgnoresCaseOnlyWhenUnambiguous();
    void cardExpiry();
    void deletingRefusesOpenLoans_data();
    void deletingRefusesOpenLoans();
    void bulkDeleteSkipsReadersWithLoans();
    void marksAndPinyin();
    void depositAmounts_data();
    void depositAmounts();
    void depositsMoveTheBalance();
    void cardStates();
    void returningTheCard();
    void pickerMatchesLiterally_data();
    void pickerMatchesLiterally();
    void quickSearch();
    void photos();
    void rights();

private:
    // m_dir holds the database files for the whole run. m_db stays null when no database could be
    // made, and then every test skips.
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
    Database &db() { return *m_db; }
    QStringList numbers(const query::RecordQuery &q);
};

void TestReaderLogic::initTestCase()
{
    m_db = test::libraryDatabase(m_dir);
    if (!m_db)
        QSKIP("no database");
}

void TestReaderLogic::init()
{
    if (!m_db)
        QSKIP("no database");
    Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
    // Loans and deposits are cleared along with readers so that no open loan or old journal row
    // from an earlier test blocks deletes or changes counts.
    for (const char *t : {"读者资料", "读者充押金", "书籍借阅清单", "期刊借阅清单", "音像借阅清单", "书籍资料"})
        db().exec(QStringLiteral("delete from %1").arg(quoteIdentifier(t)));
    db().exec(R"(delete from "读者类型")");
    // 普通读者 is seeded as limited (kNo) and 教师读者 as unlimited (kYes). They are the only types
    // present at the start of each test.
    db().exec(
        R"(insert into "读者类型" ("类型名称","书籍借出册数","书籍借出天数","杂志借出册数","杂志借出天数","无限制")
                 values ('普通读者',5,30,3,15,?), ('教师读者',10,60,5,30,?))",
        {state::kNo, state::kYes});
    // Resets reader numbering so that proposeReaderNumber yields "0001", a four-digit number with
    // the counter at 1.
    writeNumberSettings(db(), NumberKind::Reader, {4, "", "", 1});
}

QStringList TestReaderLogic::numbers(const query::RecordQuery &q)
{
    // Runs the first page of up to 1000 rows, which is more than any test here stores, and
    // collects 读者编号 in the query's own order.
    const query::SqlFragment page = q.pageSql(0, 1000);
    QSqlQuery r = db().exec(page.sql, page.params);
    QStringList out;
    while (r.next())
        out << r.value(QStringLiteral("读者编号")).toString();
    return out;
}

void TestReaderLogic::readerTypes()
{
    ReaderType t;
    // The padded name is stored trimmed. A default-constructed ReaderType with the same name
    // compares equal, which shows that untouched inputs keep their defaults.
    t.name = QStringLiteral("  学生读者 ");
    addReaderType(db(), kAdmin, t);
    const std::optional<ReaderType> stored = findReaderType(db(), QStringLiteral("学生读者"));
    QVERIFY(stored);
    // Untouched inputs store zeros and 否.
    ReaderType expected;
    expected.name = QStringLiteral("学生读者");
    QCOMPARE(*stored, expected);
    QCOMPARE(readerTypeNames(db()), QStringList({"学生读者", "教师读者", "普通读者"}));

    t.name = QStringLiteral("学生读者");
    // A second add under the same name is refused, the name being compared after trimming.
    QCOMPARE(errorOf([&] { addReaderType(db(), kAdmin, t); }), QString("读者类型名称已经存在！"));
    t.name = QStringLiteral("  ");
    // A blank name throws FieldError naming 类型名称 as the field, so the caller can point at the
    // offending input.
    try {
        addReaderType(db(), kAdmin, t);
        QFAIL("an empty name was stored");
    } catch (const FieldError &e) {
        QCOMPARE(e.message(), QString("请输入读者类型名称！"));
        QCOMPARE(e.field(), QString("类型名称"));
    }

    ReaderType changed = *stored;
    changed.bookCount = 4;
    changed.bookFine = Money::fromFen(15);
    changed.unlimited = state::kYes;
    // updateReaderType looks the type up by its old name, and every changed field, fine and
    // unlimited flag included, reads back unchanged.
    updateReaderType(db(), kAdmin, QStringLiteral("学生读者"), changed);
    QCOMPARE(*findReaderType(db(), QStringLiteral("学生读者")), changed);
    QCOMPARE(errorOf([&] {
        // Renaming a type onto the name of another existing type is refused with the same
        // duplicate message as adding.
        updateReaderType(db(), kAdmin, QStringLiteral("学生读者"), [&] {
            ReaderType clash = changed;
            clash.name = QStringLiteral("普通读者");
            return clash;
        }());
    }),
        QString("读者类型名称已经存在！"));
}

void TestReaderLogic::renamingATypeCarriesItsReaders()
{
    addReader(db(), kAdmin, sample(QStringLiteral("A1")), false);
    ReaderType t = *findReaderType(db(), QStringLiteral("普通读者"));
    t.name = QStringLiteral("一般读者");
    // Renaming a type also rewrites 读者类型 on the readers that use it, and the old name no longer
    // exists.
    updateReaderType(db(), kAdmin, QStringLiteral("普通读者"), t);
    QCOMPARE(findReader(db(), QStringLiteral("A1"))->type, QString("一般读者"));
    QVERIFY(!findReaderType(db(), QStringLiteral("普通读者")));
}

void TestReaderLogic::typesInUseStay()
{
    addReader(db(), kAdmin, sample(QStringLiteral("A1")), false);
    // A type still used by a reader cannot be deleted and stays in place, while the unused 教师读者
    // can.
    QCOMPARE(errorOf([&] { deleteReaderType(db(), kAdmin, QStringLiteral("普通读者")); }),
        QString("此读者类型正在被读者使用，不能删除！"));
    QVERIFY(findReaderType(db(), QStringLiteral("普通读者")));
    deleteReaderType(db(), kAdmin, QStringLiteral("教师读者"));
    QVERIFY(!findReaderType(db(), QStringLiteral("教师读者")));
}

void TestReaderLogic::registrationChecks_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");
    // In the dialog's order: the number first, even when everything is missing.
    QTest::newRow("all empty") << ""
                               << ""
                               << ""
                               << "请输入读者编号！"
                               << "读者编号";
    QTest::newRow("blank number") << "  "
                                  << "张三"
                                  << "普通读者"
                                  << "请输入读者编号！"
                                  << "读者编号";
    QTest::newRow("no name") << "B1"
                             << " "
                             << ""
                             << "请输入读者名称！"
                             << "读者姓名";
    QTest::newRow("no type") << "B1"
                             << "张三"
                             << ""
                             << "请选择读者类型！"
                             << "读者类型";
    QTest::newRow("unknown type") << "B1"
                                  << "张三"
                                  << "无此类型"
                                  << "读者类型不存在！请重新选择！"
                                  << "读者类型";
    // " A1 " is trimmed and then clashes with the A1 stored at the start of the test.
    QTest::newRow("number held") << " A1 "
                                 << "李四"
                                 << "普通读者"
                                 << "读者编号已经存在！请重新输入！"
                                 << "读者编号";
}

void TestReaderLogic::registrationChecks()
{
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, message);
    QFETCH(QString, field);
    // A1 is stored first so the duplicate row has something to clash with. The counter is read
    // afterwards so the check below sees only the refused save.
    addReader(db(), kAdmin, sample(QStringLiteral("A1")), false);
    const qint64 counter = readNumberSettings(db(), NumberKind::Reader).counter;
    Reader r = sample(number, name);
    r.type = type;
    try {
        addReader(db(), kAdmin, r, false);
        QFAIL("the reader was stored");
    } catch (const FieldError &e) {
        QCOMPARE(e.message(), message);
        QCOMPARE(e.field(), field);
    }
    // A refused save keeps the counter and stores nothing.
    QCOMPARE(readNumberSettings(db(), NumberKind::Reader).counter, counter);
    QCOMPARE(db().scalar(R"(select count(*) from "读者资料")").toInt(), 1);
}

void TestReaderLogic::numbering()
{
    // Proposing twice gives the same number and moves nothing.
    QCOMPARE(proposeReaderNumber(db()), QString("0001"));
    QCOMPARE(proposeReaderNumber(db()), QString("0001"));
    // A number typed by hand moves the counter on as well.
    const SaveResult typed = addReader(db(), kDesk, sample(QStringLiteral(" X-77 "), QStringLiteral("王小明")), false);
    QCOMPARE(typed.number, QString("X-77"));
    QCOMPARE(readNumberSettings(db(), NumberKind::Reader).counter, qint64(2));
    const std::optional<Reader> stored = findReader(db(), QStringLiteral("X-77"));
    QVERIFY(stored);
    QCOMPARE(stored->name, QString("王小明"));
    // The stored reader gets pinyin initials WXM from the name, a normal status, the unlimited
    // flag, the clock's day as issue date and a zero deposit; none of these were set by sample().
    QCOMPARE(stored->pinyin, QString("WXM"));
    QCOMPARE(stored->status, state::kReaderNormal);
    QCOMPARE(stored->unlimited, state::kYes);
    QCOMPARE(stored->issueDate, kToday);
    QCOMPARE(stored->deposit, Money());
    // The proposed number is taken as proposed.
    QCOMPARE(proposeReaderNumber(db()), QString("0002"));
    // Passing true marks the number as the proposed one; it is kept as given and moves the counter
    // to 3.
    QCOMPARE(addReader(db(), kDesk, sample(QStringLiteral("0002")), true).number, QString("0002"));
    QCOMPARE(readNumberSettings(db(), NumberKind::Reader).counter, qint64(3));
    // Editing moves nothing.
    Reader edited = *findReader(db(), QStringLiteral("0002"));
    edited.phone = QStringLiteral("123");
    // Editing a reader leaves the counter at 3.
    updateReader(db(), kAdmin, edited);
    QCOMPARE(readNumberSettings(db(), NumberKind::Reader).counter, qint64(3));
}

void TestReaderLogic::automaticNumberSkipsTakenNumbers()
{
    addReader(db(), kAdmin, sample(QStringLiteral("0001")), false); // counter 2 afterwards
    addReader(db(), kAdmin, sample(QStringLiteral("0002")), false); // counter 3
    // The counter is put back to 1 while 0001 and 0002 are taken, so the proposal skips to 0003.
    writeNumberSettings(db(), NumberKind::Reader, {4, "", "", 1});
    QCOMPARE(proposeReaderNumber(db()), QString("0003"));
    // Another desk took the proposal in the meantime: the reader gets the next free one.
    const QString proposed = proposeReaderNumber(db());
    addReader(db(), kAdmin, sample(proposed, QStringLiteral("别人")), false);
    // 0003 is taken by the time this save runs, so the proposed save moves on to 0004 and the
    // counter ends at 5, one past the number used.
    const SaveResult r = addReader(db(), kAdmin, sample(proposed), true);
    QCOMPARE(r.number, QString("0004"));
    QCOMPARE(readNumberSettings(db(), NumberKind::Reader).counter, qint64(5));
}

void TestReaderLogic::editing()
{
    Reader r = sample(QStringLiteral("E1"));
    addReader(db(), kAdmin, r, false);
    // The balance and loan count are set directly in the table, since updateReader must not take
    // them from the dialog.
    db().exec(R"(update "读者资料" set "押金金额"=12.5, "借阅次数"=3 where "读者编号"='E1')");
    Reader e = *findReader(db(), QStringLiteral("E1"));
    e.name = QStringLiteral("李四");
    e.unlimited = state::kNo;
    e.expiryDate = kToday.addDays(10);
    e.deposit = Money::fromFen(999999); // the balance is not the dialog's to change
    e.status = kStatusLost;
    updateReader(db(), kAdmin, e);
    // Name, recomputed pinyin, expiry and status follow the edit, while the deposit stays 1250 fen
    // and the loan count stays 3.
    const Reader after = *findReader(db(), QStringLiteral("E1"));
    QCOMPARE(after.name, QString("李四"));
    QCOMPARE(after.pinyin, QString("LS"));
    QCOMPARE(after.expiryDate, kToday.addDays(10));
    QCOMPARE(after.status, kStatusLost);
    QCOMPARE(after.deposit, Money::fromFen(1250));
    QCOMPARE(after.loans, 3);
    // A card that expires needs its date.
    e.expiryDate = QDate();
    QCOMPARE(errorOf([&] { updateReader(db(), kAdmin, e); }), QString("截止日期不能为空！"));
    // A reader deleted meanwhile is not brought back.
    db().exec(R"(delete from "读者资料")");
    e.expiryDate = kToday;
    // The update does not insert a row for a reader that was deleted in the meantime; it reports
    // the reader as gone.
    QCOMPARE(errorOf([&] { updateReader(db(), kAdmin, e); }), QString("读者资料已经不存在！"));
}

void TestReaderLogic::lookupIgnoresCaseOnlyWhenUnambiguous()
{
    addReader(db(), kAdmin, sample(QStringLiteral("ab01")), false);
    // With only ab01 stored, " AB01 " is trimmed and matched ignoring case.
    QCOMPARE(findReader(db(), QStringLiteral(" AB01 "))->number, QString("ab01"));
    addReader(db(), kAdmin, sample(QStringLiteral("Ab01")), false);
    QCOMPARE(findReader(db(), QStringLiteral("Ab01"))->number, QString("Ab01"));
    // Once ab01 and Ab01 both exist, exact matches still work, but AB01 matches two rows ignoring
    // case and so finds nothing. An empty number finds nothing either.
    QVERIFY(!findReader(db(), QStringLiteral("AB01")));
    QVERIFY(!findReader(db(), QStringLiteral("")));
}

void TestReaderLogic::cardExpiry()
{
    // Years are counted as 365 days each, so 3 years add 1095 days. One year from the first day of
    // a leap year lands on that year's last day, and 0 years gives the start date.
    QCOMPARE(readers::cardExpiry(QDate(2026, 3, 10), 3), QDate(2026, 3, 10).addDays(1095));
    QCOMPARE(readers::cardExpiry(QDate(2024, 1, 1), 1), QDate(2024, 12, 31)); // leap days are not counted
    QCOMPARE(readers::cardExpiry(kToday, 0), kToday);
}

void TestReaderLogic::deletingRefusesOpenLoans_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    QTest::newRow("book") << "书籍借阅清单"
                          << "此读者有书籍未归还，不能删除！";
    QTest::newRow("periodical") << "期刊借阅清单"
                                << "此读者有期刊未归还，不能删除！";
    QTest::newRow("item") << "音像借阅清单"
                          << "此读者有音像物品未归还，不能删除！";
}

void TestReaderLogic::deletingRefusesOpenLoans()
{
    QFETCH(QString, table);
    QFETCH(QString, message);
    addReader(db(), kAdmin, sample(QStringLiteral("D1")), false);
    // A loan row holding only 读者索引 is enough to block both deleting the reader and returning the
    // card, each with the message for that loan table.
    db().exec(QStringLiteral(R"(insert into %1 ("读者索引") values ('D1'))").arg(quoteIdentifier(table)));
    QCOMPARE(errorOf([&] { deleteReader(db(), kAdmin, QStringLiteral("D1")); }), message);
    QCOMPARE(errorOf([&] { returnCard(db(), kDesk, QStringLiteral("D1")); }), message);
    QVERIFY(findReader(db(), QStringLiteral("D1")));
    db().exec(QStringLiteral("delete from %1").arg(quoteIdentifier(table)));
    // Once the loans are gone, the padded number is trimmed and the delete goes through; a second
    // delete reports the reader as gone.
    deleteReader(db(), kAdmin, QStringLiteral(" D1 "));
    QVERIFY(!findReader(db(), QStringLiteral("D1")));
    QCOMPARE(errorOf([&] { deleteReader(db(), kAdmin, QStringLiteral("D1")); }), QString("读者资料已经不存在！"));
}

void TestReaderLogic::bulkDeleteSkipsReadersWithLoans()
{
    for (const char *n : {"M1", "M2", "M3", "M4"})
        addReader(db(), kAdmin, sample(QString::fromUtf8(n)), false);
    // M2 has an open periodical loan, and M3 is marked and then unmarked, which leaves M1 and M2
    // marked.
    db().exec(R"(insert into "期刊借阅清单" ("读者索引") values ('M2'))");
    setReaderMark(db(), kAdmin, QStringLiteral("M1"), true);
    setReaderMark(db(), kAdmin, QStringLiteral("M2"), true);
    setReaderMark(db(), kAdmin, QStringLiteral("M3"), true);
    setReaderMark(db(), kAdmin, QStringLiteral("M3"), false);
    // M1 is deleted and M2 is skipped for its loan, giving 1 and 1. M3 and M4 were never
    // candidates.
    const BulkDeleteResult r = deleteMarkedReaders(db(), kAdmin);
    QCOMPARE(r.deleted, 1);
    QCOMPARE(r.skipped, 1);
    QCOMPARE(numbers(readerListQuery()), QStringList({"M2", "M3", "M4"}));
}

void TestReaderLogic::marksAndPinyin()
{
    for (const char *n : {"P1", "P2", "P3"})
        addReader(db(), kAdmin, sample(QString::fromUtf8(n), QStringLiteral("图书馆")), false);
    // markAllReaders returns the number of readers it marked, and markedFilter lists them.
    QCOMPARE(markAllReaders(db(), kAdmin), 3);
    query::RecordQuery marked = readerListQuery();
    marked.where(markedFilter());
    QCOMPARE(numbers(marked), QStringList({"P1", "P2", "P3"}));
    // The list shows the mark as a tick.
    const query::SqlFragment page = readerListQuery().pageSql(0, 1);
    QSqlQuery first = db().exec(page.sql, page.params);
    QVERIFY(first.next());
    // The list query shows the mark in 选中 as a tick.
    QCOMPARE(first.value(QStringLiteral("选中")).toString(), QString("√"));
    // Clearing returns the count it cleared, after which the marked query is empty.
    QCOMPARE(clearReaderMarks(db(), kAdmin), 3);
    QCOMPARE(numbers(marked), QStringList());

    // P1's pinyin is already right. P2 gets stale pinyin and a padded name, and P3 gets stale
    // pinyin and no name.
    db().exec(R"(update "读者资料" set "拼音"='X', "读者姓名"=' 李四 ' where "读者编号"='P2')");
    db().exec(R"(update "读者资料" set "拼音"='X', "读者姓名"=null where "读者编号"='P3')");
    QList<int> seen;
    // Only P2 changes, so the call returns 1. The callback, whose true return lets the run go on,
    // was called once in this run, with 3 of 3.
    QCOMPARE(refreshReaderPinyin(db(), kAdmin,
                 [&](int done, int total) {
                     seen << done << total;
                     return true;
                 }),
        1);
    QCOMPARE(seen, QList<int>({3, 3}));
    // The padded name is trimmed before its initials are taken, giving LS.
    QCOMPARE(findReader(db(), QStringLiteral("P2"))->pinyin, QString("LS"));
    QCOMPARE(findReader(db(), QStringLiteral("P3"))->pinyin, QString("X")); // no name: left alone
}

void TestReaderLogic::depositAmounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint64>("fen");
    // Blank and zero amounts ask for an amount. Letters, a sign, more than two decimal places or
    // too large a value are format errors. Valid text becomes fen, so " 50 " gives 5000 and ".5"
    // gives 50.
    QTest::newRow("empty") << "  "
                           << "请输入充扣金额！" << qint64(0);
    QTest::newRow("zero") << "0"
                          << "请输入充扣金额！" << qint64(0);
    QTest::newRow("zero with places") << "0.00"
                                      << "请输入充扣金额！" << qint64(0);
    QTest::newRow("letters") << "12元"
                             << "金额输入错误！" << qint64(0);
    QTest::newRow("negative") << "-5"
                              << "金额输入错误！" << qint64(0);
    QTest::newRow("three places") << "1.005"
                                  << "金额输入错误！" << qint64(0);
    QTest::newRow("too large") << "100000000"
                               << "金额输入错误！" << qint64(0);
    QTest::newRow("whole") << " 50 "
                           << "" << qint64(5000);
    QTest::newRow("two places") << "0.05"
                                << "" << qint64(5);
    QTest::newRow("no leading digit") << ".5"
                                      << "" << qint64(50);
}

void TestReaderLogic::depositAmounts()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(qint64, fen);
    Money parsed;
    // parsed keeps its default when parsing throws, so failed rows compare 0 fen.
    QCOMPARE(errorOf([&] { parsed = parseDepositAmount(text); }), message);
    QCOMPARE(parsed.fen(), fen);
}

void TestReaderLogic::depositsMoveTheBalance()
{
    addReader(db(), kAdmin, sample(QStringLiteral("C1")), false);
    DepositRequest charge {
        QStringLiteral(" C1 "), QStringLiteral("3"), DepositKind::Charge, kToday, QStringLiteral("开户")};
    // Charging 3 from zero gives a balance of 300 fen, with the padded number trimmed.
    QCOMPARE(bookDeposit(db(), kDesk, charge).balance, Money::fromFen(300));
    // Deducting more than there is leaves a negative balance.
    DepositRequest deduct {
        QStringLiteral("C1"), QStringLiteral("5"), DepositKind::Deduct, kToday.addDays(1), kRemarkBookFines};
    // A deduction is booked as a negative amount: 300 - 500 leaves a balance of -200 fen, which is
    // allowed.
    const DepositResult r = bookDeposit(db(), kDesk, deduct);
    QCOMPARE(r.amount, Money::fromFen(-500));
    QCOMPARE(r.balance, Money::fromFen(-200));
    QCOMPARE(findReader(db(), QStringLiteral("C1"))->deposit, Money::fromFen(-200));
    // The journal row copies the reader's name and type and the operator's name, and takes its
    // date from the request rather than the clock.
    QSqlQuery row = db().exec(
        R"(select "读者姓名","读者类型","充押金额","充值日期","操作员","备注" from "读者充押金" where "序号"=?)",
        {r.entry});
    QVERIFY(row.next());
    QCOMPARE(row.value("读者姓名").toString(), QString("张三"));
    QCOMPARE(row.value("读者类型").toString(), QString("普通读者"));
    QCOMPARE(Money::fromVariant(row.value("充押金额")), Money::fromFen(-500));
    QCOMPARE(dateFromDb(row.value("充值日期")), kToday.addDays(1));
    QCOMPARE(row.value("操作员").toString(), QString("前台"));
    QCOMPARE(row.value("备注").toString(), QString("书籍租金罚款"));
    // Deleting a journal row leaves the balance.
    deleteDepositEntry(db(), kAdmin, r.entry);
    QCOMPARE(findReader(db(), QStringLiteral("C1"))->deposit, Money::fromFen(-200));
    QCOMPARE(db().scalar(R"(select count(*) from "读者充押金")").toInt(), 1);
    // Readers without a type, or unknown ones, book nothing.
    db().exec(R"(update "读者资料" set "读者类型"='' where "读者编号"='C1')");
    QCOMPARE(errorOf([&] { bookDeposit(db(), kDesk, charge); }), QString("请先输入读者编号！"));
    charge.number = QStringLiteral("nobody");
    QCOMPARE(errorOf([&] { bookDeposit(db(), kDesk, charge); }), QString("请先输入读者编号！"));
    QCOMPARE(db().scalar(R"(select count(*) from "读者充押金")").toInt(), 1);
}

void TestReaderLogic::cardStates()
{
    addReader(db(), kAdmin, sample(QStringLiteral("S1")), false);
    // Re-reads the stored status on each call so every check sees the latest state.
    auto status = [&] { return findReader(db(), QStringLiteral("S1"))->status; };
    // Lifting a loss report on a normal card is refused. Report and lift then move the status to
    // lost and back to normal.
    QCOMPARE(errorOf([&] { changeLossState(db(), kDesk, QStringLiteral("S1"), LossAction::Lift); }),
        QString("该读者没有挂失，不能解挂！"));
    changeLossState(db(), kDesk, QStringLiteral("S1"), LossAction::Report);
    QCOMPARE(status(), state::kReaderLost);
    changeLossState(db(), kDesk, QStringLiteral("S1"), LossAction::Lift);
    QCOMPARE(status(), state::kReaderNormal);
    cancelReader(db(), kDesk, QStringLiteral("S1"));
    QCOMPARE(status(), state::kReaderCancelled);
    // A cancelled reader can neither have a loss lifted nor be reported lost, and the status stays
    // cancelled. An unknown number is reported as not found.
    QCOMPARE(errorOf([&] { changeLossState(db(), kDesk, QStringLiteral("S1"), LossAction::Lift); }),
        QString("该读者没有挂失，不能解挂！"));
    QCOMPARE(errorOf([&] { changeLossState(db(), kDesk, QStringLiteral("S1"), LossAction::Report); }),
        QString("该读者已经注销！"));
    QCOMPARE(status(), state::kReaderCancelled);
    QCOMPARE(errorOf([&] { cancelReader(db(), kDesk, QStringLiteral("S9")); }),
        QString("没有找到该读者，请重新输入读者编号！"));
}

void TestReaderLogic::returningTheCard()
{
    addReader(db(), kAdmin, sample(QStringLiteral("T1")), false);
    addReader(db(), kAdmin, sample(QStringLiteral("T2")), false);
    bookDeposit(db(), kDesk, {QStringLiteral("T1"), QStringLiteral("20.50"), DepositKind::Charge, kToday, QString()});
    // returnCard pays back the whole 2050 fen balance, deletes the reader and books the refund as
    // a negative journal entry with its own remark.
    QCOMPARE(returnCard(db(), kDesk, QStringLiteral("T1")), Money::fromFen(2050));
    QVERIFY(!findReader(db(), QStringLiteral("T1")));
    QSqlQuery refund
        = db().exec(R"(select "充押金额","备注" from "读者充押金" where "读者编号"='T1' order by "序号" desc)");
    QVERIFY(refund.next());
    QCOMPARE(Money::fromVariant(refund.value(0)), Money::fromFen(-2050));
    QCOMPARE(refund.value(1).toString(), QString("退卡退还押金"));
    // Nothing to pay back, nothing booked.
    QCOMPARE(returnCard(db(), kDesk, QStringLiteral("T2")), Money());
    QCOMPARE(db().scalar(R"(select count(*) from "读者充押金" where "读者编号"='T2')").toInt(), 0);
    QCOMPARE(errorOf([&] { returnCard(db(), kDesk, QStringLiteral("T2")); }),
        QString("没有找到该读者，请重新输入读者编号！"));
}

void TestReaderLogic::pickerMatchesLiterally_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("comparison");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("found");
    // For 模糊匹配 the value may occur anywhere: "12" hits 0012 and 1200. Results come in list order.
    QTest::newRow("fuzzy number") << "读者编号"
                                  << "模糊匹配"
                                  << "12" << QStringList {"0012", "1200"};
    // "=" trims the value and ignores case, so " ab1 " finds AB1.
    QTest::newRow("equal number, other case") << "读者编号"
                                              << "="
                                              << " ab1 " << QStringList {"AB1"};
    // "<>" drops only 0099, the reader named 张三.
    QTest::newRow("not equal") << "读者姓名"
                               << "<>"
                               << "张三" << QStringList {"0012", "1200", "AB1"};
    // The apostrophe is matched as text, so only O'Brien is found.
    QTest::newRow("quote") << "读者姓名"
                           << "模糊匹配"
                           << "O'B" << QStringList {"AB1"};
    // "%" is matched literally, so only the address containing "50%" is found.
    QTest::newRow("percent") << "联系地址"
                             << "模糊匹配"
                             << "50%" << QStringList {"1200"};
    // "_" is matched literally too; "axb街" would match if it acted as a wildcard, so the list is
    // empty.
    QTest::newRow("underscore") << "联系地址"
                                << "模糊匹配"
                                << "a_b" << QStringList {};
    // The pinyin field takes initials, and "zs" finds 0099, whose name is 张三.
    QTest::newRow("pinyin") << "拼音"
                            << "模糊匹配"
                            << "zs" << QStringList {"0099"};
}

void TestReaderLogic::pickerMatchesLiterally()
{
    QFETCH(QString, field);
    QFETCH(QString, comparison);
    QFETCH(QString, value);
    QFETCH(QStringList, found);
    // Adds a reader with the given number, name and address through addReader, the same path as
    // registration.
    auto add = [&](const char *number, const char *name, const char *address) {
        Reader r = sample(QString::fromUtf8(number), QString::fromUtf8(name));
        r.address = QString::fromUtf8(address);
        addReader(db(), kAdmin, r, false);
    };
    add("0012", "李四", "北京");
    add("1200", "王五", "打折50%的店");
    add("AB1", "O'Brien", "axb街");
    add("0099", "张三", "");
    query::RecordQuery q = readerListQuery();
    q.where(pickerFilter(db().kind(), field, comparison, value));
    QCOMPARE(numbers(q), found);
}

void TestReaderLogic::quickSearch()
{
    for (const char *n : {"0012", "1200", "3400"})
        addReader(db(), kAdmin, sample(QString::fromUtf8(n), QStringLiteral("李小龙")), false);
    auto search = [&](QuickSearch by, const QString &text, bool fuzzy) {
        query::RecordQuery q = readerListQuery();
        q.where(quickSearchFilter(db().kind(), by, text, fuzzy));
        return numbers(q);
    };
    // A fuzzy number search for "12" finds 0012 and 1200, while an exact one finds nothing. Pinyin
    // and name searches hit all three readers, which share a name.
    QCOMPARE(search(QuickSearch::Number, QStringLiteral("12"), true), QStringList({"0012", "1200"}));
    QCOMPARE(search(QuickSearch::Number, QStringLiteral("12"), false), QStringList());
    QCOMPARE(search(QuickSearch::Pinyin, QStringLiteral("xl"), true).size(), 3);
    QCOMPARE(search(QuickSearch::Name, QStringLiteral("李小龙"), false).size(), 3);
    // 0012 expired yesterday and 1200 expires today, both made limited. 3400 keeps the unlimited
    // default.
    db().exec(R"(update "读者资料" set "无限制"=?, "截止日期"=? where "读者编号"='0012')",
        {state::kNo, dateToDb(kToday.addDays(-1))});
    db().exec(
        R"(update "读者资料" set "无限制"=?, "截止日期"=? where "读者编号"='1200')", {state::kNo, dateToDb(kToday)});
    query::RecordQuery expired = readerListQuery();
    expired.where(expiredCardsFilter(kToday));
    // Only 0012 counts as expired: the filter excludes a card whose expiry date is today and also
    // the unlimited 3400.
    QCOMPARE(numbers(expired), QStringList {"0012"}); // a card that expires today still holds
}

void TestReaderLogic::photos()
{
    // Characters outside the plain set are written as "_" plus their hex code, "_" itself
    // included. So "A/1" and "A_1" give different file names, and "../x" cannot leave the photo
    // folder.
    QCOMPARE(photoFileName(QStringLiteral("R-001")), QString("R-001.jpg"));
    QCOMPARE(photoFileName(QStringLiteral("../x")), QString("_2E_2E_2Fx.jpg"));
    QCOMPARE(photoFileName(QStringLiteral("A_1")), QString("A_5F1.jpg"));
    QVERIFY(photoFileName(QStringLiteral("A/1")) != photoFileName(QStringLiteral("A_1")));

    QTemporaryDir files;
    // A half-transparent PNG is turned into JPEG bytes of the same size; JPEG data begins with FF
    // D8. A file that is not an image is refused.
    QImage image(40, 60, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 30, 128));
    const QString png = files.filePath(QStringLiteral("p.png"));
    QVERIFY(image.save(png, "PNG"));
    const QByteArray jpeg = photoFromFile(png);
    QVERIFY(jpeg.startsWith("\xFF\xD8"));
    QCOMPARE(QImage::fromData(jpeg).size(), QSize(40, 60));
    const QString text = files.filePath(QStringLiteral("t.jpg"));
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    QCOMPARE(errorOf([&] { photoFromFile(text); }), QString("照片格式不对！"));

    const QString folder = files.filePath(QStringLiteral("bookpic/reader"));
    // Saving with PhotoEdit::set stores the bytes, sets hasPhoto and writes a file under the
    // escaped name in the given folder.
    addReader(db(), kAdmin, sample(QStringLiteral("F/1")), false, PhotoEdit::set(jpeg), folder);
    QCOMPARE(readerPhoto(db(), QStringLiteral("F/1")), jpeg);
    QVERIFY(findReader(db(), QStringLiteral("F/1"))->hasPhoto);
    QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("F_2F1.jpg"))));
    // PhotoEdit::remove clears both the stored bytes and the file.
    updateReader(db(), kAdmin, *findReader(db(), QStringLiteral("F/1")), PhotoEdit::remove(), folder);
    QVERIFY(readerPhoto(db(), QStringLiteral("F/1")).isEmpty());
    QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("F_2F1.jpg"))));
}

void TestReaderLogic::rights()
{
    const QString none = noRightMessage();
    addReader(db(), kAdmin, sample(QStringLiteral("R1")), false);
    // kNobody may not add a reader. kDesk, with basic operations only, may not edit, delete, mark,
    // manage types or delete deposit entries.
    QCOMPARE(errorOf([&] { addReader(db(), kNobody, sample(QStringLiteral("R2")), false); }), none);
    QCOMPARE(errorOf([&] { updateReader(db(), kDesk, *findReader(db(), QStringLiteral("R1"))); }), none);
    QCOMPARE(errorOf([&] { deleteReader(db(), kDesk, QStringLiteral("R1")); }), none);
    QCOMPARE(errorOf([&] { markAllReaders(db(), kDesk); }), none);
    ReaderType type;
    type.name = QStringLiteral("X");
    QCOMPARE(errorOf([&] { addReaderType(db(), kDesk, type); }), none);
    QCOMPARE(errorOf([&] { deleteReaderType(db(), kDesk, QStringLiteral("教师读者")); }), none);
    QCOMPARE(errorOf([&] {
        bookDeposit(db(), kNobody, {QStringLiteral("R1"), QStringLiteral("1"), DepositKind::Charge, kToday, {}});
    }),
        none);
    QCOMPARE(errorOf([&] { deleteDepositEntry(db(), kDesk, 1); }), none);
    // The refused cancel leaves R1's status unchanged.
    QCOMPARE(errorOf([&] { cancelReader(db(), kNobody, QStringLiteral("R1")); }), none);
    QCOMPARE(findReader(db(), QStringLiteral("R1"))->status, state::kReaderNormal);
}

QTEST_GUILESS_MAIN(TestReaderLogic)
#include "tst_reader_logic.moc"
