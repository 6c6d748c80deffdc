/*
 * Checks three library rules against fixed inputs: prices read from catalogue text into fen,
 * whether a holding row is tinted as out, and the next accession number and call number within a
 * class. The price and tint cases are table-driven through _data rows; the accession case seeds
 * book rows into a fresh library database first.
 */
#include "book_rules.h"
#include "schema.h"
#include "shelf_state.h"
#include "test_database.h"

#include <QTest>

using namespace tushu;

class TestBookRules : public QObject {
    Q_OBJECT

private slots:
    void price_data();
    void price();
    void accessionNumbers();
    void outRows_data();
    void outRows();
};

void TestBookRules::price_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("fen");
    // Leading currency letters are skipped and the note after the number is ignored: CNY56.00
    // gives 5600 fen.
    QTest::newRow("currency and note") << "CNY56.00(全2册)" << qint64(5600);
    QTest::newRow("yuan then binding") << "25.00元,精装" << qint64(2500);
    QTest::newRow("semicolon") << "12.5;套" << qint64(1250);
    QTest::newRow("no number") << "赠送" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    // Only a number before the first comma counts, so this yields 0 while "25.00元,精装" yields 2500.
    QTest::newRow("number after comma") << "精装,25.00" << qint64(0);
    QTest::newRow("plain") << "38" << qint64(3800);
    // 9.995 yuan is 999.5 fen and rounds up to 1000.
    QTest::newRow("three places rounds") << "9.995" << qint64(1000);
}

void TestBookRules::price()
{
    QFETCH(QString, text);
    QFETCH(qint64, fen);
    QCOMPARE(priceInText(text).fen(), fen);
}

void TestBookRules::outRows_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("onShelf"); // -1: the row has no shelf count
    QTest::addColumn<bool>("out");
    QTest::newRow("on the shelf") << "在馆" << 2 << false;
    QTest::newRow("lent") << "借出" << 1 << true;
    QTest::newRow("lent, padded") << "借出  " << -1 << true;
    QTest::newRow("none left") << "在馆" << 0 << true;
    QTest::newRow("no count, on the shelf") << "在馆" << -1 << false;
    QTest::newRow("reserved") << "已被预定" << 1 << false;
}

void TestBookRules::outRows()
{
    QFETCH(QString, state);
    QFETCH(int, onShelf);
    QFETCH(bool, out);
    // The -1 rows pass no count at all rather than a count of 0.
    const std::optional<int> count = onShelf < 0 ? std::nullopt : std::optional<int>(onShelf);
    QCOMPARE(state::holdingRowTint(state, count) == state::RowTint::Out, out);
}

void TestBookRules::accessionNumbers()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    const QString cols = "[书籍名称],[标准ISBN],[作者信息],[出版社名]";
    // A class with no books starts at 1.
    QCOMPARE(nextAccessionNumber(*db, "I247", cols), QString("1"));
    const QString add = R"(insert into "书籍资料" ("书籍编号","书籍名称","标准ISBN","中图分类") values (?,?,?,?))";
    db->exec(add, {"1", "红楼梦", "111", "I247"});
    // Two copies of one title and ISBN count once, so three titles in I247 give a next number of
    // 4.
    db->exec(add, {"2", "红楼梦", "111", "I247"}); // a second copy of the same title
    db->exec(add, {"3", "水浒传", "222", "I247"});
    db->exec(add, {"4", "西游记", "333", "I247"});
    // A book in I2471 does not count toward I247.
    db->exec(add, {"5", "三国演义", "444", "I2471"});
    QCOMPARE(nextAccessionNumber(*db, "I247", cols), QString("4"));
    // The call number joins the class and the accession number with a slash.
    QCOMPARE(callNumber("I247", nextAccessionNumber(*db, "I247", cols)), QString("I247/4"));
    // Columns that do not parse count by the default ones.
    QCOMPARE(nextAccessionNumber(*db, "I247", "密码"), QString("4"));
}

QTEST_GUILESS_MAIN(TestBookRules)
#include "tst_book_rules.moc"
