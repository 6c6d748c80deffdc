// Spreadsheet reading: numbers as they show, date formats, the fixture workbooks written
// by openpyxl, xlwt and by hand, CSV in UTF-8 and GBK, and damaged files refused with a
// message.

#include "error.h"
#include "sheet_reader.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace tushu;

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(TUSHU_TEST_DATA "/sheets/") + name;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestSheetReader : public QObject {
    Q_OBJECT

private slots:
    void numberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("isbn") << 9787302123456.0 << "9787302123456";
        QTest::newRow("whole") << 12.0 << "12";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("tenth plus tiny") << 0.1 + 1e-17 << "0.1";
        QTest::newRow("float error") << 0.1 + 0.2 << "0.3";
        QTest::newRow("price") << 25.5 << "25.5";
        QTest::newRow("negative") << -3.25 << "-3.25";
        QTest::newRow("large") << 1e20 << "100000000000000000000";
        QTest::newRow("beyond 15 digits") << 123456789012345678.0 << "123456789012346000";
        QTest::newRow("small") << 1.5e-7 << "0.00000015";
        QTest::newRow("fifteen digits") << 0.123456789012345678 << "0.123456789012346";
    }
    void numberText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(cellNumberText(value), text);
    }

    void dateFormats_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("date");
        QTest::newRow("iso") << "yyyy-mm-dd" << true;
        QTest::newRow("chinese") << R"(yyyy"年"m"月"d"日")" << true;
        QTest::newRow("month day") << "m/d" << true;
        QTest::newRow("date time") << "yyyy/m/d h:mm" << true;
        QTest::newRow("time") << "h:mm:ss" << false;
        QTest::newRow("minutes") << "[mm]:ss" << false;
        QTest::newRow("number") << "0.00" << false;
        QTest::newRow("quoted day") << R"(0.00"d")" << false;
        QTest::newRow("colour and currency") << R"([Red][$¥-804]#,##0.00)" << false;
        QTest::newRow("escaped") << R"(\d0)" << false;
        QTest::newRow("text") << "@" << false;
    }
    void dateFormats()
    {
        QFETCH(QString, code);
        QFETCH(bool, date);
        QCOMPARE(isDateFormatCode(code), date);
    }

    void dateSerials()
    {
        QCOMPARE(cellDateText(45356), QStringLiteral("2024-03-05"));
        QCOMPARE(cellDateText(1), QStringLiteral("1900-01-01"));
        QCOMPARE(cellDateText(61), QStringLiteral("1900-03-01"));
        QCOMPARE(cellDateText(45356.5), QStringLiteral("2024-03-05 12:00:00"));
        QCOMPARE(cellDateText(0, true), QStringLiteral("1904-01-01"));
        QCOMPARE(cellDateText(-1), QString());
        QVERIFY(isDateFormatId(14));
        QVERIFY(!isDateFormatId(2));
        QVERIFY(!isDateFormatId(20)); // h:mm
    }

    // The same rows written by openpyxl (.xlsx) and by xlwt (.xls) read alike.
    void fixtureWorkbooks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << "books.xlsx";
        QTest::newRow("xls") << "books.xls";
    }
    void fixtureWorkbooks()
    {
        QFETCH(QString, file);
        const Sheet sheet = readSheetFile(fixture(file));
        QCOMPARE(sheet.rowCount(), 4);
        QCOMPARE(sheet.columnCount, 9);
        QCOMPARE(sheet.header(),
            QStringList({"ID", "书籍编号", "书籍名称", "标准ISBN", "书籍价格", "入库时间", "作者信息", "备注信息",
                "不是字段"}));
        QCOMPARE(sheet.rows.at(1),
            QStringList({"1", "B0001", "红楼梦", "9787302123456", "12", "2024-03-05", "曹雪芹", "0.1", "x"}));
        QCOMPARE(sheet.rows.at(2),
            QStringList({"2", "B0002", "三国演义", "7-302-12345-6", "25.5", "2023-12-31", "罗贯中",
                "100000000000000000000", "y"}));
        QCOMPARE(sheet.cell(3, 1), QString());
        QCOMPARE(sheet.cell(3, 3), QStringLiteral("9787020008735"));
        QCOMPARE(sheet.cell(3, 7), QStringLiteral("123456789012346000"));
        QCOMPARE(sheet.cell(3, 8), QString());
    }

    // Shared strings with runs and a phonetic guide, a first sheet named in the workbook's
    // relations, cached formula values, a boolean, a custom date format, the 1904 system.
    void handmadeWorkbook()
    {
        const Sheet sheet = readXlsx(fileBytes(fixture(QStringLiteral("handmade.xlsx"))));
        QCOMPARE(sheet.header(), QStringList({"读者编号", "读者姓名", "办证日期", "押金金额", "备注信息", "", ""}));
        QCOMPARE(sheet.rowCount(), 4);
        QCOMPARE(sheet.rows.at(1), QStringList({"R001", "张三", "2024-03-02", "20", "TRUE"}));
        QVERIFY(sheet.rows.at(2).isEmpty());
        QCOMPARE(sheet.rows.at(3), QStringList({"R002", "李四", "", "0.5", "", "0.3", "0.00000015"}));
    }

    void csvEncodings_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("bom");
        QTest::newRow("utf-8") << QByteArray("UTF-8") << false;
        QTest::newRow("utf-8 with bom") << QByteArray("UTF-8") << true;
        QTest::newRow("gbk") << QByteArray("GB18030") << false;
    }
    void csvEncodings()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(bool, bom);
        const QString text = QStringLiteral("书籍编号,书籍名称,作者信息\r\n"
                                            "B001,\"红楼梦,上\",\"曹\"\"雪芹\"\"\"\r\n"
                                            "\r\n"
                                            "B002,\"多\n行\", 吴承恩 \n");
        QStringEncoder encoder(encoding.constData());
        QByteArray data = encoder(text);
        if (bom)
            data.prepend("\xEF\xBB\xBF");
        const Sheet sheet = readCsv(data);
        QCOMPARE(sheet.rowCount(), 4);
        QCOMPARE(sheet.header(), QStringList({"书籍编号", "书籍名称", "作者信息"}));
        QCOMPARE(sheet.rows.at(1), QStringList({"B001", "红楼梦,上", "曹\"雪芹\""}));
        QVERIFY(sheet.rows.at(2).isEmpty());
        QCOMPARE(sheet.rows.at(3), QStringList({"B002", "多\n行", "吴承恩"}));
    }

    // Damaged files give a message, never a crash: truncated and overwritten workbooks, a
    // zip without a worksheet, a file that is no workbook at all, an unknown extension.
    void damagedFiles()
    {
        QTemporaryDir dir;
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            const QString path = dir.filePath(name);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            return path;
        };
        for (const QString &name : {QStringLiteral("books.xlsx"), QStringLiteral("books.xls")}) {
            const QByteArray good = fileBytes(fixture(name));
            QVERIFY(!good.isEmpty());
            const QString suffix = name.section(QLatin1Char('.'), 1);
            QList<QByteArray> bad {good.left(good.size() / 2), good.left(100), QByteArray("not a workbook")};
            for (int at : {512, 1024, 2048, 3000}) {
                QByteArray spoiled = good;
                for (int i = at; i < at + 64 && i < spoiled.size(); ++i)
                    spoiled[i] = char(0xA5 ^ i);
                bad << spoiled;
            }
            for (int i = 0; i < bad.size(); ++i) {
                const QString path = write(QStringLiteral("bad%1.%2").arg(i).arg(suffix), bad.at(i));
                // Some overwritten bytes fall where a reader does not look: then it reads.
                try {
                    readSheetFile(path);
                } catch (const Error &e) {
                    QVERIFY2(e.message().contains(QStringLiteral("Excel文件无法读取")), qPrintable(e.message()));
                }
                if (i < 3)
                    QVERIFY(!errorOf([&] { readSheetFile(path); }).isEmpty());
            }
        }
        QVERIFY(
            errorOf([&] { readSheetFile(write(QStringLiteral("a.txt"), "x")); }).contains(QStringLiteral("只能导入")));
        QVERIFY(!errorOf([&] { readSheetFile(dir.filePath(QStringLiteral("missing.xlsx"))); }).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSheetReader)
#include "tst_sheet_reader.moc"
