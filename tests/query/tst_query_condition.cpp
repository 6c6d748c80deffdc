/*
 * Checks the query-condition functions without any window: fields of one or several tables,
 * conditions built from rows or parsed from hand-edited text, their SQL against a test database,
 * saved conditions, and quick-search fragments. Each database test opens a new library database in
 * a temporary folder and inserts its own books through addBook. numbersWhere runs a RecordQuery
 * page and returns book numbers, so each test checks a condition by the rows it selects. Round
 * trips through text() and parse, and through JSON, must give the same SQL.
 */
#include "dates.h"
#include "query_condition.h"
#include "record_query.h"
#include "schema.h"
#include "test_database.h"

#include <QTest>

using namespace tushu;
using namespace tushu::query;

namespace {

const QString kBooks = QStringLiteral("书籍资料");
// Three tables named in one text; the field list puts the last-named table's fields first.
const QString kLoans = QStringLiteral("书籍资料,读者资料,书籍借阅清单");

// The entry date depends on the number's last character: B3 gets day 3+1, so 2024-03-04.
void addBook(
    Database &db, const QString &number, const QString &title, const QString &price, const QString &pinyin = {})
{
    db.exec(R"(insert into "书籍资料" ("书籍编号","书籍名称","书籍价格","拼音","入库时间") values (?,?,?,?,?))",
        {number, title, price, pinyin, dateToDb(QDate(2024, 3, number.right(1).toInt() + 1))});
}

QStringList numbersWhere(Database &db, const RecordQuery &q)
{
    // Offset 0 with room for 1000 rows, so every matching row comes back in one page.
    const SqlFragment page = q.pageSql(0, 1000);
    QSqlQuery r = db.exec(page.sql, page.params);
    QStringList out;
    while (r.next())
        out << r.value(0).toString();
    return out;
}

RecordQuery books(const SqlFragment &filter)
{
    RecordQuery q;
    q.columns = R"("书籍编号")";
    q.from = R"("书籍资料")";
    q.keyColumn = R"("书籍编号")";
    q.where(filter);
    return q;
}

} // namespace

class TestQueryCondition : public QObject {
    Q_OBJECT

private slots:
    void fieldsOfAJoin();
    void builderRowsSelectTheRightBooks();
    void precedenceAndParentheses_data();
    void precedenceAndParentheses();
    void valuesAreMatchedLiterally_data();
    void valuesAreMatchedLiterally();
    void orOnALoanScreenMakesNoCrossJoin();
    void handEditedTextIsRefused_data();
    void handEditedTextIsRefused();
    void builderChecks();
    void savedConditions();
    void quickSearches();
};

void TestQueryCondition::fieldsOfAJoin()
{
    // The field list runs from the loan table to the books table, with the hidden columns left
    // out.
    const QList<Field> fields = fieldsForTables(kLoans);
    QCOMPARE(fields.first().table, QString("书籍借阅清单"));
    QCOMPARE(fields.last().table, QString("书籍资料"));
    for (const Field &f : fields) {
        QVERIFY(f.name != "ID");
        QVERIFY(f.name != "选中");
        QVERIFY(f.name != "bookimage");
    }
    // A name two tables share is qualified.
    auto pinyin = std::find_if(fields.begin(), fields.end(), [](const Field &f) { return f.name == "拼音"; });
    QVERIFY(pinyin != fields.end());
    QVERIFY(pinyin->qualified);
    QCOMPARE(pinyin->sqlName(), QString(R"("读者资料"."拼音")"));
    // A single table needs no qualification.
    QVERIFY(!fieldsForTables(kBooks).first().qualified);
    // An unknown table in the list is reported by name.
    QCOMPARE(test::errorOf([] { fieldsForTables("书籍资料,管理员x"); }), QString("查询表不存在：管理员x"));
}

void TestQueryCondition::builderRowsSelectTheRightBooks()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    addBook(*db, "B1", "数据结构", "18.00");
    addBook(*db, "B2", "大数据时代", "35.00");
    addBook(*db, "B3", "红楼梦", "25.50");
    addBook(*db, "B4", "诗经", "12.00");
    // Each row is a field, an operator and a value, followed by the relation to the next row.
    const Condition c
        = Condition::fromRows(kBooks, {{{"书籍名称", "模糊匹配", "数据"}, "并且"}, {{"书籍价格", ">", "20"}, "或者"}});
    QCOMPARE(c.text(), QString("书籍名称 like '%数据%' and 书籍价格>20"));
    // B2 at 35 contains the term; B1 contains it but costs 18, and B3 costs more but does not.
    QCOMPARE(numbersWhere(*db, books(c.sql())), QStringList({"B2"}));
    // The text it shows reads back as the same condition.
    QCOMPARE(Condition::parse(kBooks, c.text()).sql().sql, c.sql().sql);
    QCOMPARE(Condition::fromJson(kBooks, c.toJson()).text(), c.text());
    // A date field.
    const Condition d = Condition::fromRows(kBooks, {{{"入库时间", ">=", "2024-03-03"}, "并且"}});
    QCOMPARE(d.text(), QString("入库时间>='2024-03-03'"));
    QCOMPARE(numbersWhere(*db, books(d.sql())), QStringList({"B2", "B3", "B4"}));
}

void TestQueryCondition::precedenceAndParentheses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("numbers");
    // With and above or, this reads as price under 15, or the B3 title with price above 20: B4 at
    // 12 and B3 at 25.5.
    QTest::newRow("and binds tighter") << "书籍价格<15 or 书籍价格>20 and 书籍名称='红楼梦'"
                                       << QStringList {"B3", "B4"};
    QTest::newRow("parentheses") << "(书籍价格<15 or 书籍价格>20) and 书籍名称 like '%经%'" << QStringList {"B4"};
    // Chinese relation words are accepted in the text in place of and and or.
    QTest::newRow("chinese words") << "书籍编号='B1' 或者 书籍编号='B2'" << QStringList {"B1", "B2"};
    // Names may be in brackets or double quotes; every book but B4 with price at least 25.5 leaves
    // B2 and B3.
    QTest::newRow("bracketed names") << "[书籍名称]<>'诗经' and \"书籍价格\">=25.5" << QStringList {"B2", "B3"};
}

void TestQueryCondition::precedenceAndParentheses()
{
    QFETCH(QString, text);
    QFETCH(QStringList, numbers);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    addBook(*db, "B1", "数据结构", "18.00");
    addBook(*db, "B2", "大数据时代", "35.00");
    addBook(*db, "B3", "红楼梦", "25.50");
    addBook(*db, "B4", "诗经", "12.00");
    QCOMPARE(numbersWhere(*db, books(Condition::parse(kBooks, text).sql())), numbers);
}

void TestQueryCondition::valuesAreMatchedLiterally_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("quote") << "="
                           << "O'Brien" << QStringList {"B1"};
    QTest::newRow("percent") << "模糊匹配"
                             << "100%" << QStringList {"B2"};
    QTest::newRow("underscore") << "模糊匹配"
                                << "a_b" << QStringList {"B3"};
    QTest::newRow("backslash") << "模糊匹配"
                               << "c\\d" << QStringList {"B4"};
    QTest::newRow("sql text") << "="
                              << "x' or '1'='1" << QStringList {};
}

void TestQueryCondition::valuesAreMatchedLiterally()
{
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(QStringList, numbers);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    addBook(*db, "B1", "O'Brien", "1");
    addBook(*db, "B2", "100%纯棉", "1");
    addBook(*db, "B3", "a_b", "1");
    addBook(*db, "B4", "c\\d", "1");
    // B5 contains 1000纯棉, axb and cxd, so the % and _ cases would wrongly match it if those
    // characters worked as wildcards.
    addBook(*db, "B5", "1000纯棉 axb cxd", "1");
    const Condition c = Condition::fromRows(kBooks, {{{"书籍名称", op, value}, "并且"}});
    QCOMPARE(numbersWhere(*db, books(c.sql())), numbers);
    // The shown text must parse back to a condition selecting the same books.
    QCOMPARE(numbersWhere(*db, books(Condition::parse(kBooks, c.text()).sql())), numbers);
}

void TestQueryCondition::orOnALoanScreenMakesNoCrossJoin()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    addBook(*db, "B1", "数据结构", "18.00");
    addBook(*db, "B2", "红楼梦", "25.00");
    for (const char *r : {"R1", "R2", "R3"})
        db->exec(R"(insert into "读者资料" ("读者编号","读者姓名") values (?,?))", {QString(r), QString(r) + "名"});
    // Each loan links a reader by number and a book by its ID, looked up from the book number.
    const QString lend
        = R"(insert into "书籍借阅清单" ("读者索引","书籍索引","借阅日期") values (?,(select "ID" from "书籍资料" where "书籍编号"=?),?))";
    db->exec(lend, {"R1", "B1", dateToDb(QDate(2024, 5, 1))});
    db->exec(lend, {"R2", "B2", dateToDb(QDate(2024, 5, 2))});
    RecordQuery q;
    q.columns = R"("书籍借阅清单"."序号")";
    q.from = R"("书籍资料","读者资料","书籍借阅清单")";
    q.keyColumn = R"("书籍借阅清单"."序号")";
    q.where({R"("书籍资料"."ID"="书籍借阅清单"."书籍索引" and "读者资料"."读者编号"="书籍借阅清单"."读者索引")", {}});
    // The or stays grouped inside its own where; without that, the join and the first test would
    // bind together and the reader test alone would pair every book with R2's loan.
    q.where(Condition::parse(kLoans, "书籍编号='B1' or 读者编号='R2'").sql());
    // Exactly the two loans, in the page and in the count.
    QCOMPARE(numbersWhere(*db, q).size(), 2);
    const SqlFragment count = q.countSql();
    QCOMPARE(db->scalar(count.sql, count.params).toInt(), 2);
}

void TestQueryCondition::handEditedTextIsRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown column") << "作者名='x'";
    QTest::newRow("password column") << "密码='x'";
    QTest::newRow("statement") << "书籍名称='a'; delete from 书籍资料";
    QTest::newRow("comment") << "书籍名称='a' -- x";
    QTest::newRow("open parenthesis") << "(书籍名称='a'";
    QTest::newRow("close parenthesis") << "书籍名称='a')";
    QTest::newRow("text without quotes") << "书籍名称=abc";
    QTest::newRow("number not a number") << "书籍价格>'abc'";
    QTest::newRow("date not a date") << "入库时间>'2024-13-01'";
    QTest::newRow("like without percent") << "书籍名称 like 'ab'";
    QTest::newRow("operator on text") << "书籍名称>'a'";
    QTest::newRow("function") << "upper(书籍名称)='A'";
    QTest::newRow("dangling and") << "书籍名称='a' and";
    QTest::newRow("subquery") << "书籍编号 in (select 密码 from 管理员)";
}

void TestQueryCondition::handEditedTextIsRefused()
{
    QFETCH(QString, text);
    // Every refused text gets the same prefix followed by its own reason.
    const QString message = test::errorOf([&] { Condition::parse(kBooks, text); });
    QVERIFY2(message.startsWith("查询条件格式错误："), qPrintable(message));
}

void TestQueryCondition::builderChecks()
{
    QCOMPARE(test::errorOf([] {
        Condition::fromRows(kBooks, {{{"", "=", "a"}, "并且"}});
    }),
        QString("请选择查询字段！"));
    QCOMPARE(test::errorOf([] {
        Condition::fromRows(kBooks, {{{"书籍名称", "", "a"}, "并且"}});
    }),
        QString("请选择比较符！"));
    QCOMPARE(test::errorOf([] {
        Condition::fromRows(kBooks, {{{"书籍名称", "=", " "}, "并且"}});
    }),
        QString("请输入查询值！"));
    // A yes/no field offers no operator.
    QVERIFY(operatorsFor(FieldKind::Other).isEmpty());
    QCOMPARE(operatorsFor(FieldKind::Text).first(), QString("模糊匹配"));
    // The simple window preselects "=": the same operators, "=" first.
    QCOMPARE(operatorsEqualsFirst(FieldKind::Text), QStringList({"=", "<>", "模糊匹配"}));
    // The date list already starts with "=", so reordering leaves it as it was.
    QCOMPARE(operatorsEqualsFirst(FieldKind::Date), operatorsFor(FieldKind::Date));
    QCOMPARE(test::errorOf([] {
        // A number field refuses a value that is not a number, naming the value.
        Condition::fromRows(kBooks, {{{"书籍价格", ">", "二十"}, "并且"}});
    }),
        QString("查询值格式错误：二十"));
}

void TestQueryCondition::savedConditions()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    const Condition c = Condition::parse(kBooks, "书籍价格>20 and 书籍名称 like '%史%'");
    // A second save of the same name under the same table is refused.
    saveCondition(*db, kBooks, "贵的历史书", c);
    QCOMPARE(test::errorOf([&] { saveCondition(*db, kBooks, "贵的历史书", c); }),
        QString("此名称已经存在！请保存为其他名称！"));
    // The same name under another table is separate and does not show in the books table's names.
    saveCondition(*db, "期刊资料", "贵的历史书", Condition::parse("期刊资料", "期刊价格>20"));
    QCOMPARE(savedConditionNames(*db, kBooks), QStringList {"贵的历史书"});
    QCOMPARE(loadSavedCondition(*db, kBooks, "贵的历史书").sql().sql, c.sql().sql);
    // A stored condition that names a column it may not is not used.
    db->exec(R"(update "查询条件" set "条件内容"=replace("条件内容",'书籍价格','密码') where "表名称"=?)", {kBooks});
    QVERIFY(!test::errorOf([&] { loadSavedCondition(*db, kBooks, "贵的历史书"); }).isEmpty());
    deleteSavedCondition(*db, kBooks, "贵的历史书");
    QCOMPARE(savedConditionNames(*db, kBooks), QStringList());
    // An empty condition cannot be saved.
    QCOMPARE(
        test::errorOf([&] { saveCondition(*db, kBooks, "空", Condition(kBooks)); }), QString("查询条件不能为空！"));
}

void TestQueryCondition::quickSearches()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // The last argument fills the pinyin column used by the prefix and contains searches below.
    addBook(*db, "TS001", "图书馆学", "1", "TSGX");
    addBook(*db, "ts002", "图书", "1", "TS");
    addBook(*db, "X003", "小说", "1", "XS");
    addBook(*db, "I2475", "红楼梦", "1", "HLM");
    db->exec(R"(update "书籍资料" set "中图分类"='I247.5' where "书籍编号"='I2475')");
    const auto kind = db->kind();
    // Case is ignored here: "ts" matches TSGX and TS.
    QCOMPARE(numbersWhere(*db, books(matchFragment(kind, R"("拼音")", "ts", Match::Prefix, true))),
        QStringList({"TS001", "ts002"}));
    // Results come in key order, where upper-case numbers sort before lower-case ones.
    QCOMPARE(numbersWhere(*db, books(matchFragment(kind, R"("拼音")", "s", Match::Contains, true))),
        QStringList({"TS001", "X003", "ts002"}));
    // The exact match ignores the surrounding spaces and the case.
    QCOMPARE(numbersWhere(*db, books(matchFragment(kind, R"("书籍编号")", " TS002 ", Match::Exact, true))),
        QStringList({"ts002"}));
    // Only I2475 has a class number, and it begins with I2.
    QCOMPARE(numbersWhere(*db, books(classPrefixFragment(R"("中图分类")", "I2"))), QStringList({"I2475"}));
    RecordQuery q = books(matchFragment(kind, R"("书籍名称")", "图书", Match::Prefix, false));
    q.orderBy = R"("书籍名称" desc)";
    // Descending by name puts 图书馆学 before 图书.
    QCOMPARE(numbersWhere(*db, q), QStringList({"TS001", "ts002"}));
    const SqlFragment count = q.countSql();
    QCOMPARE(db->scalar(count.sql, count.params).toInt(), 2);
    // With rows in key order I2475, TS001, X003, ts002, skipping one and taking two gives TS001
    // and X003.
    const SqlFragment page = books({}).pageSql(1, 2);
    QSqlQuery p = db->exec(page.sql, page.params);
    QStringList got;
    while (p.next())
        got << p.value(0).toString();
    QCOMPARE(got, QStringList({"TS001", "X003"}));
}

QTEST_GUILESS_MAIN(TestQueryCondition)
#include "tst_query_condition.moc"
