/*
 * Checks the date helpers: the overridable Clock, conversion of dates to and from database values,
 * and formatting for display. Clock::setFixed pins now() and today() to one moment until
 * Clock::reset is called. dateToDb and dateFromDb are tested as a round trip, and dateFromDb is
 * also tested alone against many stored forms, from typed QDate values to loosely written text.
 * formatDate must produce text that dateFromDb reads back to the same date.
 */
#include "clock.h"
#include "dates.h"

#include <QObject>
#include <QTest>

using namespace tushu;

class TestDates : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function, even one whose check failed, so a moment fixed by one test
    // never carries into the next.
    void cleanup();

    void clockFixed();
    void clockReset();
    void toDb_data();
    void toDb();
    void fromDb_data();
    void fromDb();
    void format_data();
    void format();
};

void TestDates::cleanup()
{
    Clock::reset();
}

void TestDates::clockFixed()
{
    const QDateTime fixed(QDate(2024, 2, 29), QTime(23, 59, 30));
    Clock::setFixed(fixed);
    QCOMPARE(Clock::now(), fixed);
    QCOMPARE(Clock::today(), QDate(2024, 2, 29));

    // A later call replaces the earlier fixed moment.
    Clock::setFixed(fixed.addSecs(60));
    // 23:59:30 on 29 February 2024 plus 60 seconds is 00:00:30 on 1 March, so today() must follow
    // the fixed moment across both midnight and the month end.
    QCOMPARE(Clock::today(), QDate(2024, 3, 1));
}

void TestDates::clockReset()
{
    Clock::setFixed(QDateTime(QDate(2001, 1, 1), QTime(8, 0)));
    Clock::reset();

    // The real clock keeps moving, so now() is checked against two real readings taken just before
    // and just after it rather than for equality.
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = Clock::now();
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY(before <= now && now <= after);
    // Allowing any date from before.date() up to the current date lets the check pass even if
    // midnight falls between the readings.
    QVERIFY(Clock::today() >= before.date() && Clock::today() <= QDate::currentDate());
}

void TestDates::toDb_data()
{
    QTest::addColumn<QDate>("date");

    QTest::newRow("valid") << QDate(2023, 12, 31);
    QTest::newRow("invalid") << QDate();
}

void TestDates::toDb()
{
    QFETCH(QDate, date);

    // A valid date must come back as a QVariant holding the same QDate and an invalid one as a
    // null variant, and dateFromDb must turn either back into the original date.
    const QVariant v = dateToDb(date);
    QCOMPARE(v.isNull(), !date.isValid());
    if (date.isValid())
        QCOMPARE(v, QVariant(date));
    QCOMPARE(dateFromDb(v), date);
}

void TestDates::fromDb_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QDate>("expected");

    const QDate d(2024, 3, 5);
    QTest::newRow("null") << QVariant() << QDate();
    // A null variant that still carries the QDate type must read as an invalid date, just like an
    // untyped null.
    QTest::newRow("typed null") << QVariant(QMetaType::fromType<QDate>()) << QDate();
    QTest::newRow("QDate") << QVariant(d) << d;
    // Only the date part of a QDateTime is kept, even one second before midnight.
    QTest::newRow("QDateTime") << QVariant(QDateTime(d, QTime(23, 59, 59))) << d;
    QTest::newRow("iso text") << QVariant(QStringLiteral("2024-03-05")) << d;
    QTest::newRow("iso bytes") << QVariant(QByteArray("2024-03-05")) << d;
    // A time after a blank or after a T is dropped, and only the date part is returned.
    QTest::newRow("with time") << QVariant(QStringLiteral("2024-03-05 17:45:00")) << d;
    QTest::newRow("with T time") << QVariant(QStringLiteral("2024-03-05T00:00:01")) << d;
    // Slashes are accepted, with or without zero padding on the month and day.
    QTest::newRow("slashes short") << QVariant(QStringLiteral("2024/3/5")) << d;
    QTest::newRow("slashes padded") << QVariant(QStringLiteral("2024/03/05")) << d;
    QTest::newRow("surrounding blanks") << QVariant(QStringLiteral(" 2024-03-05 ")) << d;

    QTest::newRow("empty text") << QVariant(QString()) << QDate();
    // 2023 is not a leap year, so this text gives an invalid date instead of rolling over into
    // March.
    QTest::newRow("no such day") << QVariant(QStringLiteral("2023-02-29")) << QDate();
    // An impossible time rejects the whole value, even though its date part is fine.
    QTest::newRow("bad time") << QVariant(QStringLiteral("2024-03-05 25:00:00")) << QDate();
    QTest::newRow("day first") << QVariant(QStringLiteral("05-03-2024")) << QDate();
    QTest::newRow("words") << QVariant(QStringLiteral("yesterday")) << QDate();
    // A bare integer is not read as a year, month and day run together.
    QTest::newRow("number") << QVariant(20240305) << QDate();
}

void TestDates::fromDb()
{
    QFETCH(QVariant, value);
    QFETCH(QDate, expected);
    QCOMPARE(dateFromDb(value), expected);
}

void TestDates::format_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");

    QTest::newRow("padded") << QDate(2024, 3, 5) << QStringLiteral("2024-03-05");
    QTest::newRow("year end") << QDate(1999, 12, 31) << QStringLiteral("1999-12-31");
    QTest::newRow("invalid") << QDate() << QString();
}

void TestDates::format()
{
    QFETCH(QDate, date);
    QFETCH(QString, expected);

    QCOMPARE(formatDate(date), expected);
    // Formatted text fed back through dateFromDb must give the same date, so display text can also
    // be read as a stored value.
    if (date.isValid())
        QCOMPARE(dateFromDb(formatDate(date)), date);
}

QTEST_GUILESS_MAIN(TestDates)
#include "tst_dates.moc"
