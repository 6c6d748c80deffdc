/*
 * Checks pinyinInitials with a data-driven Qt test: initials_data lists rows of input text and
 * expected output, and QtTest runs initials once per row, comparing the function's result with
 * that row's expectation. The rows expect ASCII to pass through as typed, each first-level Chinese
 * character to become one uppercase letter, and anything else (second-level characters, full-width
 * forms, other scripts, emoji, lone surrogates) to be dropped.
 */
#include "pinyin.h"

#include <QObject>
#include <QTest>

using namespace tushu;

class TestPinyin : public QObject {
    Q_OBJECT

private slots:
    // Fills the table of input text and expected initials; each newRow name labels one case in the
    // test output.
    void initials_data();
    void initials();
};

void TestPinyin::initials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // A null string in gives a null string out; empty input is an ordinary case, not an error.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("library") << QStringLiteral("图书馆") << QStringLiteral("TSG");
    QTest::newRow("reader records") << QStringLiteral("读者资料") << QStringLiteral("DZZL");
    QTest::newRow("ascii kept as typed") << QStringLiteral("ABC 图书") << QStringLiteral("ABC TS");
    QTest::newRow("ascii case and punctuation") << QStringLiteral("Qt 6, c++!") << QStringLiteral("Qt 6, c++!");
    QTest::newRow("digits between") << QStringLiteral("第2版") << QStringLiteral("D2B");

    // The edges of the letter runs.
    QTest::newRow("first A") << QStringLiteral("啊") << QStringLiteral("A");
    QTest::newRow("last A") << QStringLiteral("澳") << QStringLiteral("A");
    QTest::newRow("first B") << QStringLiteral("芭") << QStringLiteral("B");
    // A pair of neighbouring characters checks both sides of a boundary in one row, the expected
    // string holding one letter per character.
    QTest::newRow("last B / first C") << QStringLiteral("怖擦") << QStringLiteral("BC");
    QTest::newRow("last D / first E") << QStringLiteral("堕蛾") << QStringLiteral("DE");
    QTest::newRow("O run") << QStringLiteral("欧沤啪") << QStringLiteral("OOP");
    QTest::newRow("last Y / first Z") << QStringLiteral("孕匝") << QStringLiteral("YZ");
    QTest::newRow("last first-level char") << QStringLiteral("座") << QStringLiteral("Z");

    // Characters with no initial in the table.
    QTest::newRow("second-level char") << QStringLiteral("鑫") << QString();
    QTest::newRow("full-width comma") << QStringLiteral("，") << QString();
    QTest::newRow("full-width letter") << QStringLiteral("Ａ") << QString();
    QTest::newRow("greek") << QStringLiteral("α") << QString();
    QTest::newRow("GBK extension, low second byte") << QStringLiteral("圖") << QString();
    QTest::newRow("GBK extension, low second byte after A0") << QStringLiteral("盤") << QString();
    QTest::newRow("GBK extension, just below the run") << QStringLiteral("盃") << QString();
    QTest::newRow("emoji") << QStringLiteral("\U0001F600") << QString();
    // fromUcs4 builds a character beyond the Basic Multilingual Plane, so the QString holds it as
    // a surrogate pair.
    QTest::newRow("outside GBK") << QString::fromUcs4(U"\U00020000") << QString();
    // The emoji is removed whole, both halves of its surrogate pair, leaving only "ab".
    QTest::newRow("emoji between letters") << QStringLiteral("a\U0001F600b") << QStringLiteral("ab");
    // An unpaired high surrogate is dropped without taking the letters beside it.
    QTest::newRow("lone surrogate") << (QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y"))
                                    << QStringLiteral("xy");
    QTest::newRow("mixed") << QStringLiteral("《图书》，第3册") << QStringLiteral("TSD3C");
}

void TestPinyin::initials()
{
    // QFETCH reads the current row by the column names and types given to addColumn, so both must
    // match initials_data.
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(pinyinInitials(text), expected);
}

// QTEST_GUILESS_MAIN builds a main on QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestPinyin)
#include "tst_pinyin.moc"
