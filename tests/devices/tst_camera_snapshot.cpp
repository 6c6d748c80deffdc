/*
 * Checks the snapshot helpers: how snapshotFileName turns a record number into a file name or
 * refuses it, how saveSnapshot writes a JPEG into a folder and returns a Snapshot with file name,
 * path and bytes, and how writeSnapshot fails without disturbing an existing file. test::errorOf
 * runs a lambda and yields its error text, empty when none was raised.
 */
#include "camera_snapshot.h"
#include "error.h"
#include "test_database.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using namespace tushu;
using namespace tushu::devices;

class TestCameraSnapshot : public QObject {
    Q_OBJECT
private slots:
    void fileNames_data();
    void fileNames();
    void writesAJpegThroughATemporaryFile();
    void aFailedWriteLeavesTheOldFile();
};

// The number is trimmed and .jpg appended; a single dot is allowed, but two dots anywhere, either
// slash or a blank number are refused.
void TestCameraSnapshot::fileNames_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("fileName"); // empty: refused
    QTest::newRow("plain") << "R0001"
                           << "R0001.jpg";
    QTest::newRow("trimmed") << " B-12 "
                             << "B-12.jpg";
    QTest::newRow("chinese") << "期刊01"
                             << "期刊01.jpg";
    QTest::newRow("one dot") << "A.1"
                             << "A.1.jpg";
    QTest::newRow("empty") << "  "
                           << "";
    QTest::newRow("slash") << "a/b"
                           << "";
    QTest::newRow("backslash") << "a\\b"
                               << "";
    QTest::newRow("parent") << ".."
                            << "";
    QTest::newRow("parent inside") << "R..1"
                                   << "";
    QTest::newRow("leading parent") << "../R1"
                                    << "";
}

void TestCameraSnapshot::fileNames()
{
    QFETCH(QString, number);
    QFETCH(QString, fileName);
    QString got;
    // got is assigned only when no error is raised, so on refusal it stays empty.
    const QString error = test::errorOf([&] { got = snapshotFileName(number); });
    if (fileName.isEmpty()) {
        QVERIFY(!error.isEmpty());
        QVERIFY(got.isEmpty());
    } else {
        QCOMPARE(error, QString());
        QCOMPARE(got, fileName);
    }
}

void TestCameraSnapshot::writesAJpegThroughATemporaryFile()
{
    QTemporaryDir dir;
    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(QColor(200, 30, 30));
    // The bookpic folder is not created by the test, so saveSnapshot makes it when it is missing.
    const Snapshot s = saveSnapshot(frame, dir.filePath("bookpic"), "R7");
    QCOMPARE(s.fileName, QString("R7.jpg"));
    QCOMPARE(s.path, QDir(dir.filePath("bookpic")).filePath("R7.jpg"));
    QFile f(s.path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), s.jpeg);
    QImageReader reader(s.path);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), QSize(64, 48));
    // The same frame at the quality of the snapshots gives the same bytes.
    QByteArray expected;
    QBuffer buffer(&expected);
    buffer.open(QIODevice::WriteOnly);
    // Re-encoding the same frame at kSnapshotQuality must match byte for byte, so the stored bytes
    // are exactly QImage's JPEG encoding at that quality.
    QVERIFY(frame.save(&buffer, "jpg", kSnapshotQuality));
    QCOMPARE(s.jpeg, expected);
    // Nothing but the picture is left in the folder.
    QCOMPARE(QDir(dir.filePath("bookpic")).entryList(QDir::Files), QStringList {"R7.jpg"});
}

// Both failures must leave the old content in place and leave no other file in the folder, so no
// temporary file survives a failed write.
void TestCameraSnapshot::aFailedWriteLeavesTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("R8.jpg");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old picture");
    old.close();
    // No frame: nothing is written.
    QVERIFY(!test::errorOf([&] { writeSnapshot(QImage(), path); }).isEmpty());
    // A folder that cannot be written.
    QImage frame(8, 8, QImage::Format_RGB32);
    frame.fill(Qt::blue);
    // Unlike saveSnapshot, writeSnapshot does not create the missing folder, so this write fails.
    QVERIFY(!test::errorOf([&] { writeSnapshot(frame, dir.filePath("missing/R8.jpg")); }).isEmpty());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old picture"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {"R8.jpg"});
}

QTEST_GUILESS_MAIN(TestCameraSnapshot)
#include "tst_camera_snapshot.moc"
