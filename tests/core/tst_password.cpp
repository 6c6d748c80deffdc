/*
 * Tests the password helpers. hashPassword makes a salted hash of the given text, verifyPassword
 * checks plain text against a stored hash and gives false for any malformed hash, and
 * isPasswordHash tells stored hashes apart from other text. initTestCase builds two hashes, for a
 * set password and for the empty one, and both the data rows and the test functions reuse them.
 */
#include "password.h"

#include <QObject>
#include <QTest>

using namespace tushu;

// Each hash costs tens of milliseconds and 64 MiB by design, so the cases
// share one stored hash where they can.
class TestPassword : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void verify_data();
    void verify();
    void saltDiffers();
    void garbledHash_data();
    void garbledHash();
    void recognizesHash_data();
    void recognizesHash();

private:
    // Hash of 借书证123, also the base from which garbledHash_data builds its damaged variants.
    QString m_hash;
    QString m_emptyHash;
};

void TestPassword::initTestCase()
{
    // initTestCase runs before any data function, so both members are filled before
    // garbledHash_data and recognizesHash_data read them.
    m_hash = hashPassword(QStringLiteral("借书证123"));
    m_emptyHash = hashPassword(QString());
}

void TestPassword::verify_data()
{
    QTest::addColumn<bool>("emptyHash");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<bool>("expected");

    QTest::newRow("right password") << false << QStringLiteral("借书证123") << true;
    QTest::newRow("wrong password") << false << QStringLiteral("借书证124") << false;
    // Blanks are not trimmed, so a trailing blank makes a different password.
    QTest::newRow("trailing blank matters") << false << QStringLiteral("借书证123 ") << false;
    QTest::newRow("empty against set") << false << QString() << false;
    // The empty password still gets a real hash, which matches only empty input.
    QTest::newRow("empty password") << true << QString() << true;
    QTest::newRow("anything against empty") << true << QStringLiteral("x") << false;
}

void TestPassword::verify()
{
    QFETCH(bool, emptyHash);
    QFETCH(QString, plain);
    QFETCH(bool, expected);

    const QString &hash = emptyHash ? m_emptyHash : m_hash;
    QVERIFY(isPasswordHash(hash));
    QCOMPARE(verifyPassword(hash, plain), expected);
}

void TestPassword::saltDiffers()
{
    // Hashing the same password again gives different text because of a new salt, yet the new hash
    // still verifies the password.
    const QString again = hashPassword(QStringLiteral("借书证123"));
    QVERIFY(again != m_hash);
    QVERIFY(verifyPassword(again, QStringLiteral("借书证123")));
}

void TestPassword::garbledHash_data()
{
    QTest::addColumn<QString>("hash");

    QTest::newRow("empty") << QString();
    QTest::newRow("plain text") << QStringLiteral("借书证123");
    QTest::newRow("prefix only") << QStringLiteral("$argon2id$");
    QTest::newRow("cut short") << m_hash.left(m_hash.size() - 5);
    QTest::newRow("too long") << (m_hash + QString(200, u'A'));
    QTest::newRow("non-ascii tail") << (m_hash.left(m_hash.size() - 1) + QStringLiteral("图"));
    // Extra characters after a valid hash, even past a NUL, cause a refusal instead of being
    // ignored.
    QTest::newRow("embedded nul") << (m_hash + QChar(0) + QStringLiteral("junk"));
}

void TestPassword::garbledHash()
{
    QFETCH(QString, hash);
    QVERIFY(!verifyPassword(hash, QStringLiteral("借书证123")));
}

void TestPassword::recognizesHash_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("expected");

    QTest::newRow("stored hash") << m_hash << true;
    QTest::newRow("plain text") << QStringLiteral("secret") << false;
    // Text in argon2i form is not recognized as a stored hash.
    QTest::newRow("argon2i") << QStringLiteral("$argon2i$v=19$m=4096,t=3,p=1$abc$def") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestPassword::recognizesHash()
{
    QFETCH(QString, value);
    QFETCH(bool, expected);
    QCOMPARE(isPasswordHash(value), expected);
}

QTEST_GUILESS_MAIN(TestPassword)
#include "tst_password.moc"
