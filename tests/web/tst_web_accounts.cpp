/*
 * Tests web log-in, failure throttling, sessions and form tokens against one library database
 * built once in initTestCase. Its seven readers cover a normal card, one with no web password, a
 * lost card, a cancelled card, an expired card, an unlimited card with an old date, and a card
 * expiring today. Before each test the clock is fixed at kNow and the failure and session tables
 * are emptied; after each test the clock is reset. The readers persist through the whole run.
 * attempt turns a log-in into an Outcome, so a success, a refusal (403) and a throttle (429) can
 * be compared as plain values.
 */
#include "card_status.h"
#include "clock.h"
#include "password.h"
#include "query_condition.h"
#include "query_sources.h"
#include "reader_queries.h"
#include "schema.h"
#include "readers.h"
#include "sheet_import.h"
#include "test_database.h"
#include "web_accounts.h"
#include "web_password.h"

#include <QCryptographicHash>
#include <QTest>

using namespace tushu;
using namespace tushu::web;
using tushu::test::errorOf;

namespace {

// A fixed instant lets times below be checked exactly; for example, a session opened at 09:00 with
// 7200 s expires at 11:00.
const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 0));
// A desk operator with only basic operations, which is enough to set web passwords.
const Operator kDesk {QStringLiteral("前台"), {Right::BasicOperations}};

// The answer of a log-in: 0 and the reader when it is let in, else the refusal's status,
// message and wait.
struct Outcome {
    int status = 0;
    QString text;
    int retryAfter = 0;
};

Outcome attempt(Database &db, const QString &number, const QString &password, const QString &address = "10.0.0.1")
{
    try {
        return {0, logIn(db, number, password, address).reader};
    } catch (const LoginRefused &e) {
        return {e.status(), e.message(), e.retryAfter()};
    }
}

const QString kWrong = QStringLiteral("读者编号或密码错误！");

QString throttled(int seconds)
{
    return QStringLiteral("登录失败次数过多，请%1秒后再试！").arg(seconds);
}

} // namespace

class TestWebAccounts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup() { Clock::reset(); }

    void settingThePassword();
    void logInOutcomes_data();
    void logInOutcomes();
    void failuresOfANumberWait();
    void failuresOfAnAddressWait();
    void theWaitIsCapped();
    void quietKeysStartOver();
    void sessions();
    void sessionsEndWithTheCard();
    void formTokens();
    void theHashIsNeverShown();

private:
    void addReader(const QString &number, const QString &status, const QString &unlimited, const QDate &expiry,
        const QString &password);
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
};

// An empty password leaves the reader with no web password at all.
void TestWebAccounts::addReader(const QString &number, const QString &status, const QString &unlimited,
    const QDate &expiry, const QString &password)
{
    readers::Reader r = readers::newReader();
    r.number = number;
    r.name = QStringLiteral("读者") + number;
    r.type = QStringLiteral("普通读者");
    r.status = status;
    r.unlimited = unlimited;
    r.expiryDate = expiry;
    readers::addReader(*m_db, Operator {QStringLiteral("管理员"), allRights()}, r, false);
    if (!password.isEmpty())
        readers::setWebPassword(*m_db, kDesk, number, password);
}

void TestWebAccounts::initTestCase()
{
    m_db = test::libraryDatabase(m_dir);
    // Skipping in initTestCase skips every test function of the class.
    if (!m_db)
        QSKIP("no database");
    const QDate today = kNow.date();
    addReader("R1", "正常", "是", QDate(), "pw1");
    addReader("R2", "正常", "是", QDate(), QString());
    addReader("R3", "挂失", "是", QDate(), "pw3");
    addReader("R4", "注销", "是", QDate(), "pw4");
    // R5 is limited and expired yesterday, R6 is unlimited with a date three years old, and R7 is
    // limited and expires today.
    addReader("R5", "正常", "否", today.addDays(-1), "pw5");
    addReader("R6", "正常", "是", today.addYears(-3), "pw6");
    addReader("R7", "正常", "否", today, "pw7");
}

void TestWebAccounts::init()
{
    Clock::setFixed(kNow);
    // Only failures and sessions are cleared, so counts cannot leak between test functions while
    // the readers stay.
    m_db->exec(R"(delete from "网上登录失败")");
    m_db->exec(R"(delete from "网上会话")");
}

void TestWebAccounts::settingThePassword()
{
    const Operator nobody {QStringLiteral("访客"), {Right::SystemAdministration}};
    // Each refusal leaves R2 without a password, as the query below confirms.
    QCOMPARE(errorOf([&] { readers::setWebPassword(*m_db, nobody, "R2", "x"); }), noRightMessage());
    QCOMPARE(errorOf([&] { readers::setWebPassword(*m_db, kDesk, "ZZ", "x"); }), QString("没有找到该读者！"));
    QCOMPARE(errorOf([&] { readers::setWebPassword(*m_db, kDesk, "R2", ""); }), QString("请输入网上密码！"));
    QVERIFY(m_db->scalar(R"(select "网上密码" from "读者资料" where "读者编号"='R2')").toString().isEmpty());
    // Only the hash is kept; the number is found as the card dialogs find it.
    readers::setWebPassword(*m_db, kDesk, " r1 ", "pw1");
    const QString stored = m_db->scalar(R"(select "网上密码" from "读者资料" where "读者编号"='R1')").toString();
    QVERIFY(isPasswordHash(stored));
    QVERIFY(verifyPassword(stored, "pw1"));
}

void TestWebAccounts::logInOutcomes_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text"); // the reader let in, or the refusal

    QTest::newRow("right") << "R1"
                           << "pw1" << 0 << "R1";
    QTest::newRow("number in other case, blanks") << " r1 "
                                                  << "pw1" << 0 << "R1";
    QTest::newRow("wrong password") << "R1"
                                    << "pw2" << 403 << kWrong;
    QTest::newRow("password in other case") << "R1"
                                            << "PW1" << 403 << kWrong;
    QTest::newRow("empty password") << "R1"
                                    << "" << 403 << kWrong;
    QTest::newRow("unknown number") << "ZZ"
                                    << "pw1" << 403 << kWrong;
    // A reader with no password gets the generic refusal even for an empty attempt, so an empty
    // stored value never matches.
    QTest::newRow("no password set") << "R2"
                                     << "" << 403 << kWrong;
    QTest::newRow("no password set, something typed") << "R2"
                                                      << "pw1" << 403 << kWrong;
    // A right password on a lost or expired card names the card's state; a wrong one gets only the
    // generic message.
    QTest::newRow("lost") << "R3"
                          << "pw3" << 403 << "此读者证已挂失，不能登录！";
    QTest::newRow("lost, wrong password") << "R3"
                                          << "x" << 403 << kWrong;
    QTest::newRow("cancelled") << "R4"
                               << "pw4" << 403 << "此读者证已注销，不能登录！";
    QTest::newRow("expired") << "R5"
                             << "pw5" << 403 << "此读者证已过期，不能登录！";
    QTest::newRow("expired, wrong password") << "R5"
                                             << "x" << 403 << kWrong;
    // An unlimited card passes whatever its date.
    QTest::newRow("unlimited with an old date") << "R6"
                                                << "pw6" << 0 << "R6";
    QTest::newRow("expires today") << "R7"
                                   << "pw7" << 0 << "R7";
}

void TestWebAccounts::logInOutcomes()
{
    QFETCH(QString, number);
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QString, text);
    const Outcome o = attempt(*m_db, number, password);
    QCOMPARE(o.status, status);
    QCOMPARE(o.text, text);
    // A wrong password counts against the number and the address; a right one counts nothing.
    const int failures = m_db->scalar(R"(select count(*) from "网上登录失败")").toInt();
    // Two rows: one keyed by the number (as in 'reader:R1') and one by the address.
    QCOMPARE(failures, text == kWrong ? 2 : 0);
}

void TestWebAccounts::failuresOfANumberWait()
{
    // From five addresses: the number's count makes the sixth wait, right password or not.
    for (int i = 0; i < 5; ++i) {
        // i % 2 alternates r1 and R1; all five land on one count, and the next attempt waits.
        const Outcome o = attempt(*m_db, i % 2 ? "R1" : "r1", "bad", QString("10.0.1.%1").arg(i));
        QCOMPARE(o.status, 403);
        QCOMPARE(o.text, kWrong);
    }
    Outcome o = attempt(*m_db, "R1", "pw1", "10.0.1.9");
    QCOMPARE(o.status, 429);
    QCOMPARE(o.text, throttled(1));
    QCOMPARE(o.retryAfter, 1);
    // Other readers are not held up.
    QCOMPARE(attempt(*m_db, "R6", "pw6", "10.0.1.9").status, 0);
    // Once the one-second wait is over, the right password is let in.
    Clock::setFixed(kNow.addSecs(1));
    QCOMPARE(attempt(*m_db, "R1", "pw1", "10.0.1.9").status, 0);
    // The success forgot the number's failures: the next wrong one passes through as 403.
    QCOMPARE(attempt(*m_db, "R1", "bad", "10.0.1.8").status, 403);
    QCOMPARE(attempt(*m_db, "R1", "pw1", "10.0.1.9").status, 0);
    // Each further failure doubles the wait.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(attempt(*m_db, "R1", "bad", QString("10.0.2.%1").arg(i)).status, 403);
    // At kNow+1 the five failures above reached a count of 5 (1 s wait). One second later a sixth
    // failure makes the count 6 and the wait 2 s. At kNow+3, 1 s of it remains, so retryAfter
    // counts down from the last failure.
    Clock::setFixed(kNow.addSecs(2));
    QCOMPARE(attempt(*m_db, "R1", "bad", "10.0.2.9").status, 403);
    o = attempt(*m_db, "R1", "pw1", "10.0.2.9");
    QCOMPARE(o.status, 429);
    QCOMPARE(o.retryAfter, 2);
    Clock::setFixed(kNow.addSecs(3));
    QCOMPARE(attempt(*m_db, "R1", "pw1", "10.0.2.9").retryAfter, 1);
}

// Five failures from one address, each under a different number (one of them unknown), throttle
// that address but no other.
void TestWebAccounts::failuresOfAnAddressWait()
{
    const QStringList numbers {"R2", "R3", "ZZ", "R5", "R6"};
    for (const QString &number : numbers)
        QCOMPARE(attempt(*m_db, number, "bad", "192.0.2.7").status, 403);
    const Outcome o = attempt(*m_db, "R1", "pw1", "192.0.2.7");
    QCOMPARE(o.status, 429);
    QCOMPARE(o.text, throttled(1));
    QCOMPARE(attempt(*m_db, "R1", "pw1", "192.0.2.8").status, 0);
    // A success does not forget the address's failures.
    Clock::setFixed(kNow.addSecs(1));
    QCOMPARE(attempt(*m_db, "R1", "pw1", "192.0.2.7").status, 0);
    QCOMPARE(attempt(*m_db, "R7", "bad", "192.0.2.7").status, 403);
    // The success did not reset the address, so this is its sixth failure and the wait is 2 s.
    QCOMPARE(attempt(*m_db, "R1", "pw1", "192.0.2.7").retryAfter, 2);
}

void TestWebAccounts::theWaitIsCapped()
{
    const QString address = QStringLiteral("198.51.100.1");
    QDateTime now = kNow;
    // 2^10 seconds passes the cap: sixteen failures reach it and go one past.
    for (int failures = 1; failures <= 16; ++failures) {
        QCOMPARE(attempt(*m_db, "R1", "bad", address).status, 403);
        // The expected wait after n failures: none below 5, then 2^(n-5) seconds capped at 900.
        // For example, n=5 gives 1, n=9 gives 16, and n=15 (1024) or more gives 900.
        const int wait = failures < 5 ? 0 : failures - 5 >= 10 ? 900 : qMin(1 << (failures - 5), 900);
        if (wait == 0)
            continue;
        const Outcome o = attempt(*m_db, "R1", "pw1", address);
        QCOMPARE(o.status, 429);
        QCOMPARE(o.retryAfter, wait);
        QCOMPARE(o.text, throttled(wait));
        // Moving the clock by exactly the wait lets the next wrong password through to be counted.
        now = now.addSecs(wait);
        Clock::setFixed(now);
    }
    // The seventeenth failure counts because the last wait is over.
    QCOMPARE(attempt(*m_db, "R1", "bad", address).status, 403);
    // While it waits, passwords are not even looked at and add nothing.
    for (int i = 0; i < 100; ++i) {
        const Outcome o = attempt(*m_db, "R1", "bad", address);
        QCOMPARE(o.status, 429);
        QCOMPARE(o.retryAfter, 900);
    }
    // 17 is the sixteen failures of the loop plus the one after it; none of the hundred throttled
    // tries were counted.
    QCOMPARE(m_db->scalar(R"(select "次数" from "网上登录失败" where "键"='reader:R1')").toInt(), 17);
}

void TestWebAccounts::quietKeysStartOver()
{
    for (int i = 0; i < 6; ++i)
        attempt(*m_db, "R1", "bad");
    QCOMPARE(attempt(*m_db, "R1", "pw1").status, 429);
    // A day without failures: the count starts over.
    Clock::setFixed(kNow.addDays(1).addSecs(3));
    QCOMPARE(attempt(*m_db, "R1", "bad").status, 403);
    QCOMPARE(attempt(*m_db, "R1", "pw1").status, 0);
}

void TestWebAccounts::sessions()
{
    const NewSession s = openSession(*m_db, "R1");
    QCOMPARE(s.token.size(), 43); // 32 bytes, base64url without padding
    QVERIFY(!s.token.contains('=') && !s.token.contains('+') && !s.token.contains('/'));
    QCOMPARE(s.formToken.size(), 43);
    QVERIFY(s.formToken != s.token);
    QCOMPARE(s.expires, kNow.addSecs(7200));
    // Each call makes a new token, and several sessions of one reader exist side by side.
    QVERIFY(openSession(*m_db, "R1").token != s.token);
    // Only the token's digest is kept.
    const QString digest = QCryptographicHash::hash(s.token.toUtf8(), QCryptographicHash::Sha256).toHex();
    QCOMPARE(m_db->scalar(R"(select count(*) from "网上会话" where "令牌"=?)", {s.token}).toInt(), 0);
    QCOMPARE(m_db->scalar(R"(select count(*) from "网上会话" where "令牌"=?)", {digest}).toInt(), 1);
    // left(19) keeps "yyyy-MM-dd hh:mm:ss", dropping any fraction or zone that the engine's text
    // cast adds.
    auto expiry = [&] {
        return m_db->scalar(R"(select cast("到期时间" as text) from "网上会话" where "令牌"=?)", {digest})
            .toString()
            .left(19);
    };

    std::optional<WebSession> found = findSession(*m_db, s.token);
    QVERIFY(found);
    QCOMPARE(found->reader, QString("R1"));
    QCOMPARE(found->name, QString("读者R1"));
    QCOMPARE(found->formToken, s.formToken);
    QVERIFY(!findSession(*m_db, s.token + "x"));
    QVERIFY(!findSession(*m_db, QString()));
    // The stored digest, given as a token, finds nothing, since the lookup hashes what it is
    // given.
    QVERIFY(!findSession(*m_db, digest));

    // In use the session slides on, written at most once a minute.
    Clock::setFixed(kNow.addSecs(59));
    QVERIFY(findSession(*m_db, s.token));
    QCOMPARE(expiry(), QString("2026-03-10 11:00:00"));
    Clock::setFixed(kNow.addSecs(60));
    QVERIFY(findSession(*m_db, s.token));
    QCOMPARE(expiry(), QString("2026-03-10 11:01:00"));
    // At 11:00:59 it is still found, which moves the expiry to 13:00:59; at that very instant it
    // is no longer found.
    Clock::setFixed(QDateTime(kNow.date(), QTime(11, 0, 59)));
    QVERIFY(findSession(*m_db, s.token));
    // Left alone for two hours it expires, and the next new session clears it away.
    Clock::setFixed(QDateTime(kNow.date(), QTime(13, 0, 59)));
    QVERIFY(!findSession(*m_db, s.token));
    const NewSession other = openSession(*m_db, "R6");
    // One row: opening R6's session deleted both expired sessions of R1.
    QCOMPARE(m_db->scalar(R"(select count(*) from "网上会话")").toInt(), 1);
    QVERIFY(findSession(*m_db, other.token));
    // Closing twice or with an empty token does not throw.
    closeSession(*m_db, other.token);
    closeSession(*m_db, other.token);
    closeSession(*m_db, QString());
    QVERIFY(!findSession(*m_db, other.token));
}

void TestWebAccounts::sessionsEndWithTheCard()
{
    // S1 expires on kNow's date, which matters for the midnight check at the end.
    addReader("S1", "正常", "否", kNow.date(), "old");
    addReader("S2", "正常", "是", QDate(), "pw");
    const NewSession a = openSession(*m_db, "S1");
    const NewSession b = openSession(*m_db, "S1");
    const NewSession keep = openSession(*m_db, "R1");
    // A new password logs every browser out.
    readers::setWebPassword(*m_db, kDesk, "S1", "new");
    QVERIFY(!findSession(*m_db, a.token));
    QVERIFY(!findSession(*m_db, b.token));
    QVERIFY(findSession(*m_db, keep.token));
    // The old password no longer works.
    QCOMPARE(attempt(*m_db, "S1", "old").status, 403);
    QCOMPARE(attempt(*m_db, "S1", "new").status, 0);
    // A card reported lost.
    const NewSession lost = openSession(*m_db, "S1");
    readers::changeLossState(*m_db, kDesk, "S1", readers::LossAction::Report);
    QVERIFY(!findSession(*m_db, lost.token));
    // Lifting the loss lets S1 be used again below.
    readers::changeLossState(*m_db, kDesk, "S1", readers::LossAction::Lift);
    // A reader deleted.
    const NewSession gone = openSession(*m_db, "S2");
    readers::deleteReader(*m_db, Operator {QStringLiteral("管理员"), allRights()}, "S2");
    QVERIFY(!findSession(*m_db, gone.token));
    // A card past its date at midnight.
    Clock::setFixed(QDateTime(kNow.date(), QTime(23, 30)));
    const NewSession expiring = openSession(*m_db, "S1");
    QVERIFY(findSession(*m_db, expiring.token));
    // Half a minute past midnight the card's date has passed, so the session opened at 23:30 is
    // gone although its two hours have not run out.
    Clock::setFixed(QDateTime(kNow.date().addDays(1), QTime(0, 0, 30)));
    QVERIFY(!findSession(*m_db, expiring.token));
}

void TestWebAccounts::formTokens()
{
    const NewSession s = openSession(*m_db, "R1");
    const WebSession session = *findSession(*m_db, s.token);
    QVERIFY(formTokenMatches(session, s.formToken));
    QVERIFY(!formTokenMatches(session, s.token));
    // A prefix, an extension or an empty string fails; only the exact form token matches.
    QVERIFY(!formTokenMatches(session, s.formToken.left(42)));
    QVERIFY(!formTokenMatches(session, s.formToken + "A"));
    QVERIFY(!formTokenMatches(session, QString()));
    // A session with an empty form token does not match an empty one either.
    QVERIFY(!formTokenMatches(WebSession {"R1", "读者R1", QString()}, QString()));
}

void TestWebAccounts::theHashIsNeverShown()
{
    const QString column = QStringLiteral("网上密码");
    QVERIFY(isSecretColumn(QStringLiteral("读者资料"), column));
    // The column is checked in the reader list, the generic table screen, the query field list and
    // the sheet import fields.
    QVERIFY(!readers::readerListQuery().columns.contains(column));
    QVERIFY(!query::tableScreenSource(
        {QStringLiteral("读者资料"), QStringLiteral("读者编号"), {}, {}, {},
            {}}).base.columns.contains(column));
    for (const query::Field &f : query::fieldsForTables(QStringLiteral("读者资料")))
        QVERIFY(f.name != column);
    const QStringList imported = sheetTableFields(*m_db, SheetTarget::Readers);
    // The import list does include an ordinary reader column, so the secret column's absence is
    // meaningful.
    QVERIFY(imported.contains(QStringLiteral("读者姓名")));
    QVERIFY(!imported.contains(column));
}

QTEST_GUILESS_MAIN(TestWebAccounts)
#include "tst_web_accounts.moc"
