/*
 * Tests Money, an amount held as a whole number of fen, where 1 yuan is 100 fen. Money::parse
 * reads decimal yuan text with rounding and a range limit. fromVariant reads database values of
 * several types and falls back to zero. toString and toDb write two-decimal text that fromVariant
 * reads back unchanged. Arithmetic and comparison operators are also checked, and they act on the
 * fen count.
 */
#include "money.h"

#include <QObject>
#include <QTest>

using namespace tushu;

class TestMoney : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void fromVariant_data();
    void fromVariant();
    void toString_data();
    void toString();
    void arithmetic();
    void ordering_data();
    void ordering();
};

void TestMoney::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("fen");

    // Text is in yuan and is stored as fen: "12" becomes 1200.
    QTest::newRow("whole yuan") << QStringLiteral("12") << true << qint64(1200);
    QTest::newRow("one decimal") << QStringLiteral("12.5") << true << qint64(1250);
    QTest::newRow("two decimals") << QStringLiteral("12.34") << true << qint64(1234);
    QTest::newRow("trailing point") << QStringLiteral("7.") << true << qint64(700);
    QTest::newRow("no whole part") << QStringLiteral(".5") << true << qint64(50);
    QTest::newRow("plus sign") << QStringLiteral("+3.10") << true << qint64(310);
    QTest::newRow("negative") << QStringLiteral("-0.05") << true << qint64(-5);
    QTest::newRow("blanks trimmed") << QStringLiteral("  8.00\t") << true << qint64(800);
    QTest::newRow("leading zeros") << QStringLiteral("0007.07") << true << qint64(707);
    // Only the third decimal decides rounding: 1.005 is 100.5 fen and rounds up to 101, while
    // 0.0049999 below has a third decimal of 4 and gives 0.
    QTest::newRow("half rounds up") << QStringLiteral("1.005") << true << qint64(101);
    QTest::newRow("below half rounds down") << QStringLiteral("0.004") << true << qint64(0);
    QTest::newRow("only third decimal counts") << QStringLiteral("0.0049999") << true << qint64(0);
    // Rounding carries upward: 999.5 fen becomes 1000, which is 10.00 yuan.
    QTest::newRow("carry into yuan") << QStringLiteral("9.995") << true << qint64(1000);
    // Negative halves round away from zero, so -0.005 gives -1 fen, not 0.
    QTest::newRow("negative half away from zero") << QStringLiteral("-0.005") << true << qint64(-1);
    // The limit is 10^13 yuan, that is 10^15 fen, and it is inclusive for both signs.
    QTest::newRow("upper limit") << QStringLiteral("10000000000000") << true << qint64(1'000'000'000'000'000);
    QTest::newRow("negative limit") << QStringLiteral("-10000000000000.00") << true << qint64(-1'000'000'000'000'000);

    QTest::newRow("empty") << QString() << false << qint64(0);
    QTest::newRow("blank") << QStringLiteral("   ") << false << qint64(0);
    QTest::newRow("letters") << QStringLiteral("abc") << false << qint64(0);
    QTest::newRow("two points") << QStringLiteral("1.2.3") << false << qint64(0);
    // Only plain decimal notation is accepted, so exponents, comma decimals, inner blanks and
    // full-width digits are all rejected.
    QTest::newRow("exponent") << QStringLiteral("1e5") << false << qint64(0);
    QTest::newRow("sign only") << QStringLiteral("-") << false << qint64(0);
    QTest::newRow("point only") << QStringLiteral(".") << false << qint64(0);
    QTest::newRow("two signs") << QStringLiteral("--1") << false << qint64(0);
    QTest::newRow("inner blank") << QStringLiteral("1 000") << false << qint64(0);
    QTest::newRow("comma decimal") << QStringLiteral("1,5") << false << qint64(0);
    QTest::newRow("full-width digit") << QStringLiteral("１") << false << qint64(0);
    QTest::newRow("over the limit") << QStringLiteral("10000000000000.01") << false << qint64(0);
    // The limit is checked after rounding: 10000000000000.005 rounds to one fen over the limit and
    // fails.
    QTest::newRow("rounds over the limit") << QStringLiteral("10000000000000.005") << false << qint64(0);
    QTest::newRow("huge") << QStringLiteral("99999999999999999999999999") << false << qint64(0);
}

void TestMoney::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, fen);

    const std::optional<Money> m = Money::parse(text);
    QCOMPARE(m.has_value(), ok);
    if (ok)
        QCOMPARE(m->fen(), fen);
}

void TestMoney::fromVariant_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<qint64>("fen");

    // Null values, typed nulls and unreadable text all give zero rather than a failure.
    QTest::newRow("invalid") << QVariant() << qint64(0);
    QTest::newRow("typed null") << QVariant(QMetaType::fromType<double>()) << qint64(0);
    QTest::newRow("text") << QVariant(QStringLiteral("12.50")) << qint64(1250);
    // Bytes are parsed like text, with the same rounding: 3.456 is 345.6 fen and gives 346.
    QTest::newRow("bytes") << QVariant(QByteArray("3.456")) << qint64(346);
    QTest::newRow("bad text") << QVariant(QStringLiteral("n/a")) << qint64(0);
    QTest::newRow("double") << QVariant(12.5) << qint64(1250);
    // 0.1 + 0.2 is not exactly 0.3 as a double, yet it gives 30 fen.
    QTest::newRow("double sum") << QVariant(0.1 + 0.2) << qint64(30);
    // As a double, 0.29 lies just under 0.29, so a conversion that cut off the fraction would give
    // 28; expecting 29 means doubles round to the nearest fen.
    QTest::newRow("double just under a fen") << QVariant(0.29) << qint64(29);
    QTest::newRow("negative double") << QVariant(-1.15) << qint64(-115);
    // Integer values count as whole yuan, so 5 becomes 500 fen.
    QTest::newRow("int yuan") << QVariant(5) << qint64(500);
    QTest::newRow("long long yuan") << QVariant(qlonglong(-7)) << qint64(-700);
    QTest::newRow("unsigned yuan") << QVariant(9u) << qint64(900);
}

void TestMoney::fromVariant()
{
    QFETCH(QVariant, value);
    QFETCH(qint64, fen);
    QCOMPARE(Money::fromVariant(value).fen(), fen);
}

void TestMoney::toString_data()
{
    QTest::addColumn<qint64>("fen");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << qint64(0) << QStringLiteral("0.00");
    QTest::newRow("whole") << qint64(1250) << QStringLiteral("12.50");
    QTest::newRow("single fen") << qint64(1) << QStringLiteral("0.01");
    QTest::newRow("negative fen") << qint64(-5) << QStringLiteral("-0.05");
    QTest::newRow("negative yuan") << qint64(-12345) << QStringLiteral("-123.45");
    // -9223372036854775808 fen formats as -92233720368547758.08. The round trip is skipped for
    // this value because that many yuan exceeds the 10^13 parse limit.
    QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << QStringLiteral("-92233720368547758.08");
}

void TestMoney::toString()
{
    QFETCH(qint64, fen);
    QFETCH(QString, expected);

    const Money m = Money::fromFen(fen);
    QCOMPARE(m.toString(), expected);
    // toDb writes the same text that toString returns, as a string variant rather than a number.
    QCOMPARE(m.toDb(), QVariant(expected));
    // What is written is read back unchanged.
    if (fen != std::numeric_limits<qint64>::min())
        QCOMPARE(Money::fromVariant(m.toDb()), m);
}

void TestMoney::arithmetic()
{
    const Money a = Money::fromFen(1050);
    const Money b = Money::fromFen(275);

    QCOMPARE((a + b).fen(), qint64(1325));
    QCOMPARE((b - a).fen(), qint64(-775));
    // Multiplying by an integer scales the fen count: 275 times 3 is 825.
    QCOMPARE((b * 3).fen(), qint64(825));

    // A default-constructed Money is zero fen.
    Money total;
    QVERIFY(total.isZero());
    total += a;
    total += b;
    total -= a;
    QCOMPARE(total, b);
    QVERIFY(!total.isZero());
}

void TestMoney::ordering_data()
{
    QTest::addColumn<qint64>("left");
    QTest::addColumn<qint64>("right");

    QTest::newRow("less") << qint64(-1) << qint64(0);
    QTest::newRow("equal") << qint64(250) << qint64(250);
    QTest::newRow("greater") << qint64(1000) << qint64(999);
}

void TestMoney::ordering()
{
    QFETCH(qint64, left);
    QFETCH(qint64, right);

    const Money a = Money::fromFen(left);
    const Money b = Money::fromFen(right);
    QCOMPARE(a == b, left == right);
    QCOMPARE(a != b, left != right);
    QCOMPARE(a < b, left < right);
    QCOMPARE(a <= b, left <= right);
    QCOMPARE(a > b, left > right);
    QCOMPARE(a >= b, left >= right);
}

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
