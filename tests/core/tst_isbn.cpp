/*
 * Checks the ISBN helpers. normalizeIsbn turns hyphenated ISBN-10 or ISBN-13 input into 13 bare
 * digits and returns no value for malformed input. isbn13CheckDigit computes the last digit of an
 * ISBN-13 from its first twelve. needsIsbnNormalization reports whether an input should go through
 * normalizeIsbn: it is true for hyphenated text and false for empty or digits-only text.
 */
#include "isbn.h"

#include <QObject>
#include <QTest>

using namespace tushu;

class TestIsbn : public QObject {
    Q_OBJECT

private slots:
    void normalize_data();
    void normalize();
    void checkDigit_data();
    void checkDigit();
    void needsNormalization_data();
    void needsNormalization();
};

void TestIsbn::normalize_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");

    // An ISBN-10 becomes 978 followed by its first nine digits and a recomputed check digit:
    // 978711112345 gets 3, and the old check digit 6 is dropped.
    QTest::newRow("hyphenated ISBN-10") << QStringLiteral("7-111-12345-6") << true << QStringLiteral("9787111123453");
    // An X check character is dropped the same way, and 978756003879 gets 7.
    QTest::newRow("ISBN-10 with X check") << QStringLiteral("7-5600-3879-X") << true << QStringLiteral("9787560038797");
    QTest::newRow("check digit zero") << QStringLiteral("7-111-00002-1") << true << QStringLiteral("9787111000020");
    QTest::newRow("hyphenated ISBN-13") << QStringLiteral("978-7-111-12345-3") << true
                                        << QStringLiteral("9787111123453");
    // A bare ten-digit input is returned as it is, not converted to 13 digits.
    QTest::newRow("plain ISBN-10") << QStringLiteral("7111123456") << true << QStringLiteral("7111123456");
    // Empty input counts as success with an empty result, so an empty field is not an error.
    QTest::newRow("empty") << QString() << true << QString();
    QTest::newRow("letter in body") << QStringLiteral("7-11X-12345-6") << false << QString();
    // The adjacent hyphens leave only nine digits in 13 characters, so the input is rejected.
    QTest::newRow("13 chars, too few digits") << QStringLiteral("7-111-1234--6") << false << QString();
    // Thirteen bare digits are rejected, unlike the bare ten-digit row above.
    QTest::newRow("13 digits without hyphens") << QStringLiteral("9787111123453") << false << QString();
    // A full-width digit is not accepted as a digit.
    QTest::newRow("full-width digit") << QStringLiteral("7-111-1234５-6") << false << QString();
}

void TestIsbn::normalize()
{
    QFETCH(QString, input);
    QFETCH(bool, ok);
    QFETCH(QString, expected);

    const std::optional<QString> result = normalizeIsbn(input);
    QCOMPARE(result.has_value(), ok);
    if (ok)
        QCOMPARE(*result, expected);
}

void TestIsbn::checkDigit_data()
{
    QTest::addColumn<QString>("twelve");
    QTest::addColumn<QString>("expected");

    // The twelve digits weighted alternately 1 and 3 sum to 97, and 10 minus 97 mod 10 gives 3.
    QTest::newRow("978711112345") << QStringLiteral("978711112345") << QStringLiteral("3");
    QTest::newRow("978030640615") << QStringLiteral("978030640615") << QStringLiteral("7");
    // The weighted sum is 70; a remainder of 0 gives the digit 0, not 10.
    QTest::newRow("sum divisible by 10") << QStringLiteral("978711100002") << QStringLiteral("0");
}

void TestIsbn::checkDigit()
{
    QFETCH(QString, twelve);
    QFETCH(QString, expected);
    QCOMPARE(isbn13CheckDigit(twelve), expected);
}

void TestIsbn::needsNormalization_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("expected");

    QTest::newRow("empty") << QString() << false;
    QTest::newRow("digits only") << QStringLiteral("9787111123453") << false;
    QTest::newRow("hyphenated") << QStringLiteral("7-111-12345-6") << true;
}

void TestIsbn::needsNormalization()
{
    QFETCH(QString, input);
    QFETCH(bool, expected);
    QCOMPARE(needsIsbnNormalization(input), expected);
}

QTEST_GUILESS_MAIN(TestIsbn)
#include "tst_isbn.moc"
