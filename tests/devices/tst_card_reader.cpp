/*
 * Tests the card reader that makeCardReader picks from the SetCard Reader setting: simulated keeps
 * the card as devices/card.bin in the library folder, while none, an unset key or an unknown name
 * give a reader whose every call fails. writeCardNumber and readCardNumber wrap the reader's open,
 * read and write on block kBlock with a buffer of kBufferSize bytes, reporting through
 * CardWriteResult and an optional string. Each test builds its own Bench on a fresh temporary
 * folder.
 */
#include "card_reader.h"
#include "config.h"
#include "library.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tushu;

namespace {

// A library folder whose configuration names a card reader back end.
struct Bench {
    QTemporaryDir dir;
    // Declared after dir so it is built from the folder's path; swapping these members would break
    // that.
    Library library {dir.path()};
    std::unique_ptr<CardReader> reader;

    explicit Bench(const QString &kind)
    {
        Config config(library);
        // An empty kind leaves the key unset, which is the unset row below.
        if (!kind.isEmpty())
            config.ini().setValue("SetCard", "Reader", kind);
        reader = makeCardReader(library, config);
    }
    QString cardFile() const { return library.path("devices/card.bin"); }
};

} // namespace

class TestCardReader : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void noReaderFailsEverything_data();
    void noReaderFailsEverything();
    void missingCardFailsRead();
    void tooLongNumberIsNotWritten();
};

void TestCardReader::roundTrip_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ascii") << "R000123"
                           << "R000123";
    QTest::newRow("chinese") << "读者０１-张三"
                             << "读者０１-张三";
    // Surrounding spaces are trimmed before writing, so the card reads back A7.
    QTest::newRow("trimmed") << "  A7 "
                             << "A7";
    // 125 two-byte characters fill the block up to its terminating NUL.
    QTest::newRow("longest") << QString(125, QChar(0x4E66)) << QString(125, QChar(0x4E66));
}

void TestCardReader::roundTrip()
{
    QFETCH(QString, number);
    QFETCH(QString, expected);
    Bench bench("simulated");
    // open returns 0 on success and nonzero on failure.
    QCOMPARE(bench.reader->open(1), 0);
    QCOMPARE(writeCardNumber(*bench.reader, number), CardWriteResult::Ok);

    QFile f(bench.cardFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray stored = f.readAll();
    // The file is always the whole buffer, ending in a NUL, whatever the length of the number.
    QCOMPARE(stored.size(), CardReader::kBufferSize);
    QCOMPARE(stored.back(), '\0');
    // The card holds GBK text, not UTF-8.
    if (number.contains(QChar(0x8BFB)))
        QVERIFY(stored.startsWith(QByteArray("\xB6\xC1", 2)));

    QCOMPARE(readCardNumber(*bench.reader), std::optional<QString>(expected));
}

void TestCardReader::noReaderFailsEverything_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("none") << "none";
    QTest::newRow("unset") << "";
    QTest::newRow("unknown") << "com-rf35";
}

void TestCardReader::noReaderFailsEverything()
{
    QFETCH(QString, kind);
    Bench bench(kind);
    // Every call fails and no card file is ever created.
    QVERIFY(bench.reader->open(1) != 0);
    QByteArray buffer(CardReader::kBufferSize, 'x');
    QVERIFY(bench.reader->read(CardReader::kBlock, buffer) != 0);
    QVERIFY(bench.reader->write(CardReader::kBlock, buffer) != 0);
    QCOMPARE(writeCardNumber(*bench.reader, "R1"), CardWriteResult::Failed);
    QCOMPARE(readCardNumber(*bench.reader), std::nullopt);
    QVERIFY(!QFile::exists(bench.cardFile()));
}

void TestCardReader::missingCardFailsRead()
{
    Bench bench("simulated");
    QCOMPARE(bench.reader->open(1), 0);
    QByteArray buffer;
    // Opened but no card file yet, so reading an empty buffer fails and no number is read.
    QVERIFY(bench.reader->read(CardReader::kBlock, buffer) != 0);
    QCOMPARE(readCardNumber(*bench.reader), std::nullopt);

    // Taking the card off the reader again.
    QCOMPARE(writeCardNumber(*bench.reader, "R1"), CardWriteResult::Ok);
    // Removing the file after a good write acts as taking the card away.
    QVERIFY(QFile::remove(bench.cardFile()));
    QCOMPARE(readCardNumber(*bench.reader), std::nullopt);
}

void TestCardReader::tooLongNumberIsNotWritten()
{
    Bench bench("simulated");
    QCOMPARE(writeCardNumber(*bench.reader, "OLD"), CardWriteResult::Ok);
    // 126 two-byte characters need 252 bytes and 251 letters need 251, both over the 250 the
    // longest round-trip row fits before its NUL; TooLong leaves OLD on the card.
    QCOMPARE(writeCardNumber(*bench.reader, QString(126, QChar(0x4E66))), CardWriteResult::TooLong);
    QCOMPARE(writeCardNumber(*bench.reader, QString(251, 'A')), CardWriteResult::TooLong);
    QCOMPARE(readCardNumber(*bench.reader), std::optional<QString>("OLD"));
}

QTEST_GUILESS_MAIN(TestCardReader)
#include "tst_card_reader.moc"
