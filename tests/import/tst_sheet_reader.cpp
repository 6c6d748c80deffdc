// Spreadsheet reading: numbers as they show, date formats, the fixture workbooks written
// by openpyxl, xlwt and by hand, CSV in UTF-8 and GBK, and damaged files refused with a
// message.

#include "error.h"
#include "sheet_reader.h"
#include "zip_writer.h"

#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

using namespace tushu;

namespace {

// Joins the test data directory, a string literal fixed at compile time, with the sheets folder
// and the name given.
QString fixture(const QString &name)
{
    return QStringLiteral(TUSHU_TEST_DATA "/sheets/") + name;
}

// Returns an empty array when the file cannot be opened, so callers check emptiness before relying
// on the bytes, as damagedFiles does.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns the message of the tushu Error the action throws, or an empty string when it returns
// normally; any other exception passes through to the caller.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

// A workbook of one worksheet holding the rows given (and the shared strings given), its
// parts deflated; the worksheet part may claim another size than its own.
QByteArray workbook(const QByteArray &rows, const QByteArray &sharedItems = QByteArray(), qint64 claimedSize = -1)
{
    // Both the worksheet root and the sst root carry the SpreadsheetML main namespace, so the
    // reader meets the elements it expects.
    const QByteArray ns = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    // The third field is true only when no size is claimed (claimedSize < 0); otherwise the entry
    // carries the claimed size given.
    QList<ziptest::Entry> entries {{QStringLiteral("xl/worksheets/sheet1.xml"),
        "<?xml version=\"1.0\"?><worksheet" + ns + "><sheetData>" + rows + "</sheetData></worksheet>", claimedSize < 0,
        claimedSize}};
    // Tests on isNull, not isEmpty: the default argument leaves out the shared-strings part, while
    // a non-null empty array still writes an empty sst.
    if (!sharedItems.isNull())
        entries.append({QStringLiteral("xl/sharedStrings.xml"), "<sst" + ns + ">" + sharedItems + "</sst>", true});
    return ziptest::zipArchive(entries);
}

// The text goes in unescaped, so callers can put markup inside the t element, such as a stray
// closing tag or deep nesting.
QByteArray inlineCell(const QByteArray &ref, const QByteArray &text)
{
    return R"(<c r=")" + ref + R"(" t="inlineStr"><is><t>)" + text + "</t></is></c>";
}

// For example, nested("x", 3) gives "<r><r><r>x</r></r></r>": 3 bytes open and 4 close each level,
// so 100000 levels take about 700 KB.
QByteArray nested(const QByteArray &inner, int depth)
{
    return QByteArray("<r>").repeated(depth) + inner + QByteArray("</r>").repeated(depth);
}

// Runs read in a child process whose address space may grow by at most headroom bytes
// from what it is at the fork: the message of the Error it threw, empty when it read, and
// "内存不足" or "崩溃" when it ran out of memory or died.
QString messageWithin(const std::function<void()> &read, qint64 headroom)
{
    // The child writes its message into the pipe and the parent reads it back, because the limit
    // applies only to the child and leaves the test process unbounded.
    int fds[2];
    if (pipe(fds) != 0)
        return QStringLiteral("pipe");
    const pid_t pid = fork();
    // Child: the first field of /proc/self/statm is its total size in pages; the soft and hard
    // limits are both set to that size plus headroom, so the limit cannot be raised again.
    if (pid == 0) {
        close(fds[0]);
        QFile statm(QStringLiteral("/proc/self/statm"));
        statm.open(QIODevice::ReadOnly);
        // For example, 50000 pages of 4096 bytes is about 205 MB; with a headroom of 256 MiB the
        // address-space limit is about 473 MB.
        const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
        const rlim_t limit = rlim_t(pages * sysconf(_SC_PAGESIZE) + headroom);
        const rlimit l {limit, limit};
        setrlimit(RLIMIT_AS, &l);
        // Stays empty when read returns, which the parent then reports as a successful read.
        QByteArray message;
        try {
            read();
        } catch (const Error &e) {
            message = e.message().toUtf8();
        } catch (const std::bad_alloc &) {
            message = QStringLiteral("内存不足").toUtf8();
        }
        (void)!write(fds[1], message.constData(), size_t(message.size()));
        // _exit skips atexit handlers and static destructors in the forked copy. Exit status 0 is
        // the child's only signal that read ended with a message or returned normally.
        _exit(0);
    }
    // The parent closes its write end, so read() returns 0 once the child exits; an open copy
    // would leave the loop blocked forever.
    close(fds[1]);
    QByteArray out;
    char buffer[4096];
    ssize_t n = 0;
    // The pipe is drained before waitpid, so a message longer than the pipe buffer cannot leave
    // the child blocked in write while the parent waits.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, qsizetype(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A signal, or an uncaught exception other than Error or bad_alloc (std::terminate aborts),
    // ends the child without a normal exit, and that becomes "崩溃".
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("崩溃");
    return QString::fromUtf8(out);
}

} // namespace

// Each private slot is one test; a slot named with _data supplies the rows that QFETCH reads in
// the slot of the same name.
class TestSheetReader : public QObject {
    Q_OBJECT

private slots:
    // Expected text has at most 15 significant digits, no exponent and no trailing zeros. For
    // example, 0.1 + 0.2 is 0.30000000000000004 and becomes "0.3"; 1.23456789012345678e17 rounds
    // to 123456789012346000; -0.0 prints without a sign.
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

    // These rows expect a date only when a day, month or year letter stands outside quotes,
    // escapes and brackets: "0.00\"d\"" and "\\d0" are not dates, and codes with only a time part
    // ("h:mm:ss", "[mm]:ss") are not dates either.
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

    // In the 1900 system serial 1 is 1900-01-01, and serial 61 is 1900-03-01 because serial 60 is
    // the 29 February 1900 of that system. A fraction adds the time (0.5 gives 12:00:00). The
    // second argument selects the 1904 system, where 0 is its first day. A negative serial gives
    // empty text.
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
    // Row 0 is the header, so rowCount 4 means three data rows. cell(row, column) counts both from
    // 0; row 3 has no book number, and the rows check the number rules on ISBN, price and large
    // values.
    void fixtureWorkbooks()
    {
        QFETCH(QString, file);
        const Sheet sheet = readSheetFile(fixture(file));
        QCOMPARE(sheet.rowCount(), 4);
        QCOMPARE(sheet.columnCount, 9);
        QCOMPARE(sheet.header(),
            QStringList({"ID", "书籍编号", "书籍名称", "标准ISBN", "书籍价格", "入库时间", "作者信息", "备注信息",
                "不是字段"}));
        QCOMPARE(sheet.rows.at(1).toList(),
            QStringList({"1", "B0001", "红楼梦", "9787302123456", "12", "2024-03-05", "曹雪芹", "0.1", "x"}));
        QCOMPARE(sheet.rows.at(2).toList(),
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
        // header() lists seven columns because row 3 reaches column 7, while toList() of a row
        // stops at its last cell, so row 1 gives five entries. Row 2 is present but empty.
        const Sheet sheet = readXlsx(fileBytes(fixture(QStringLiteral("handmade.xlsx"))));
        QCOMPARE(sheet.header(), QStringList({"读者编号", "读者姓名", "办证日期", "押金金额", "备注信息", "", ""}));
        QCOMPARE(sheet.rowCount(), 4);
        QCOMPARE(sheet.rows.at(1).toList(), QStringList({"R001", "张三", "2024-03-02", "20", "TRUE"}));
        QVERIFY(sheet.rows.at(2).isEmpty());
        QCOMPARE(sheet.rows.at(3).toList(), QStringList({"R002", "李四", "", "0.5", "", "0.3", "0.00000015"}));
    }

    // GB18030 is a superset of GBK, and the Chinese text here encodes the same in both.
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
        // The text mixes CRLF and LF endings, and includes a quoted comma, doubled quotes, an
        // empty line, a quoted newline and spaces around an unquoted field. The empty line stays
        // as an empty row, so rowCount is 4, and the spaces are trimmed.
        const QString text = QStringLiteral("书籍编号,书籍名称,作者信息\r\n"
                                            "B001,\"红楼梦,上\",\"曹\"\"雪芹\"\"\"\r\n"
                                            "\r\n"
                                            "B002,\"多\n行\", 吴承恩 \n");
        QStringEncoder encoder(encoding.constData());
        QByteArray data = encoder(text);
        // Without removing the BOM, the first header cell would start with U+FEFF and the header
        // comparison below would fail.
        if (bom)
            data.prepend("\xEF\xBB\xBF");
        const Sheet sheet = readCsv(data);
        QCOMPARE(sheet.rowCount(), 4);
        QCOMPARE(sheet.header(), QStringList({"书籍编号", "书籍名称", "作者信息"}));
        QCOMPARE(sheet.rows.at(1).toList(), QStringList({"B001", "红楼梦,上", "曹\"雪芹\""}));
        QVERIFY(sheet.rows.at(2).isEmpty());
        QCOMPARE(sheet.rows.at(3).toList(), QStringList({"B002", "多\n行", "吴承恩"}));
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
        // Both fixtures get the same kinds of damage, and each damaged copy keeps its extension,
        // so readSheetFile takes the same reader as for the intact file.
        for (const QString &name : {QStringLiteral("books.xlsx"), QStringLiteral("books.xls")}) {
            const QByteArray good = fileBytes(fixture(name));
            QVERIFY(!good.isEmpty());
            const QString suffix = name.section(QLatin1Char('.'), 1);
            // The first three cases (half the file, its first 100 bytes, plain text) must always
            // be refused, which the check at the end of the loop enforces.
            QList<QByteArray> bad {good.left(good.size() / 2), good.left(100), QByteArray("not a workbook")};
            // At four offsets, 64 bytes are overwritten with values that vary by position; the
            // loop stops at the end of the file, so a short fixture keeps its size.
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
                    // When a damaged copy is refused, its message must still start from the
                    // reader's own wording.
                    QVERIFY2(e.message().contains(QStringLiteral("Excel文件无法读取")), qPrintable(e.message()));
                }
                if (i < 3)
                    QVERIFY(!errorOf([&] { readSheetFile(path); }).isEmpty());
            }
        }
        // A .txt file is refused with the message naming the allowed types.
        QVERIFY(
            errorOf([&] { readSheetFile(write(QStringLiteral("a.txt"), "x")); }).contains(QStringLiteral("只能导入")));
        // A path that does not exist must also give a message rather than an empty result.
        QVERIFY(!errorOf([&] { readSheetFile(dir.filePath(QStringLiteral("missing.xlsx"))); }).isEmpty());
    }

    // Hostile files, small on disk, claiming what would take gigabytes or a deep stack:
    // each is refused with a message naming what is too large (or read, when it is only
    // sparse), within a bounded amount of memory.
    void hostileFiles_data()
    {
        // Selects readCsv for raw bytes, or readXlsx for a workbook built here.
        QTest::addColumn<bool>("csv");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message"); // a part of it; empty: the file reads
        QTest::addColumn<bool>("bounded"); // read with no more than 256 MB more memory

        // This cell refers to shared string 0, so the shared-strings part is parsed and used.
        const QByteArray cellA1 = R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)";
        // Each 100000-level nesting case is small once deflated; the reader must refuse it with
        // "嵌套太深" and not overflow the stack.
        QTest::newRow("nested shared string")
            << false << workbook(cellA1, "<si><t>" + nested("x", 100000) + "</t></si>") << "嵌套太深" << true;
        QTest::newRow("nested inline string")
            << false << workbook(R"(<row r="1">)" + inlineCell("A1", nested("x", 100000)) + "</row>") << "嵌套太深"
            << true;
        QTest::newRow("nested value") << false
                                      << workbook(
                                             R"(<row r="1"><c r="A1"><v>)" + nested("1", 100000) + "</v></c></row>")
                                      << "嵌套太深" << true;
        QTest::newRow("nested rows") << false << workbook(nested("", 100000)) << "嵌套太深" << true;
        QTest::newRow("tags not paired") << false << workbook(R"(<row r="1">)" + inlineCell("A1", "a</x>") + "</row>")
                                         << "格式错误" << true;
        QTest::newRow("unfinished part") << false << workbook(R"(<row r="1"><c r="A1)") << "格式错误" << true;

        // XFD is the last column in Excel, 16384, so the limit on columns must be lower than that.
        QTest::newRow("column XFD") << false << workbook(R"(<row r="1">)" + inlineCell("XFD1", "x") + "</row>")
                                    << "列数太多" << true;
        // Column ALL is 1×676 + 12×26 + 12 = 1000. With 20000 rows one cell wide, a dense table
        // would hold 20 million cells, so the read must store only the cells that are set.
        QByteArray farRows;
        for (int r = 1; r <= 20000; ++r)
            farRows += R"(<row r=")" + QByteArray::number(r) + R"(">)" + inlineCell("ALL" + QByteArray::number(r), "x")
                + "</row>";
        QTest::newRow("sparse far column") << false << workbook(farRows) << "" << true;
        // The message counts rows and columns from 1: cell B1 is row 1, column 2.
        QTest::newRow("long cell") << false
                                   << workbook(R"(<row r="1">)" + inlineCell("B1", QByteArray(40000, 'x')) + "</row>")
                                   << "第1行第2列的内容太长" << true;
        // 16 << 20 is a 16 MiB cell that deflates to very little.
        QTest::newRow("huge cell") << false
                                   << workbook(
                                          R"(<row r="1">)" + inlineCell("A1", QByteArray(16 << 20, 'x')) + "</row>")
                                   << "太长" << true;
        QTest::newRow("many shared strings")
            << false << workbook(cellA1, QByteArray("<si><t>a</t></si>").repeated(int(kMaxSharedStrings) + 10))
            << "共享字符串太多" << true;
        QTest::newRow("long shared string")
            << false << workbook(cellA1, "<si><t>" + QByteArray(40000, 'x') + "</t></si>") << "共享字符串第1项太长"
            << true;
        // The worksheet entry claims 3 GiB (3 << 30); the reader must refuse from the claim alone,
        // within 256 MiB.
        QTest::newRow("claimed part size")
            << false << workbook(cellA1, QByteArray(), qint64(3) << 30) << "太大" << true;

        // 5 << 20 copies of "x," make 5242880 x cells, plus an empty field after the last comma,
        // on one line.
        QTest::newRow("csv line of cells") << true << QByteArray("x,").repeated(5 << 20) << "列数太多" << true;
        // The 10485761 fields are all empty, and the test expects this line to read within the
        // bound.
        QTest::newRow("csv line of commas") << true << QByteArray(10 << 20, ',') << "" << true;
        QTest::newRow("csv long field") << true << "a,\"" + QByteArray(40000, 'x') + "\"\n"
                                        << "第1行第2列的内容太长" << true;
        // (kMaxSheetCells / 1000 + 1) lines of 1000 cells each is more than kMaxSheetCells. This
        // row runs in the test process, with no memory limit.
        QTest::newRow("csv too many cells")
            << true << (QByteArray("x,").repeated(1000) + "\n").repeated(int(kMaxSheetCells / 1000) + 1) << "单元格太多"
            << false;
    }
    void hostileFiles()
    {
        QFETCH(bool, csv);
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QFETCH(bool, bounded);
        // The shape checks run only for the sparse workbook, the only workbook row with no
        // message. In bounded mode they run in the child.
        const auto read = [&] {
            const Sheet sheet = csv ? readCsv(file) : readXlsx(file);
            if (!csv && message.isEmpty()) {
                QCOMPARE(sheet.rowCount(), 20000);
                QCOMPARE(sheet.columnCount, 1000);
                QCOMPARE(sheet.cell(19999, 999), QStringLiteral("x"));
                QCOMPARE(sheet.rows.at(19999).size(), 1);
            }
        };
        // 256 << 20 bytes is the 256 MiB promised by the bounded column.
        const QString got = bounded ? messageWithin(read, qint64(256) << 20) : errorOf(read);
        if (message.isEmpty())
            QVERIFY2(got.isEmpty(), qPrintable(got));
        else
            QVERIFY2(got.contains(message), qPrintable(got));
        // The messages are the program's own, in Chinese: none of the XML reader's.
        for (const char *english : {"tag", "Opening", "Premature", "Expected", "ending"})
            QVERIFY2(!got.contains(QLatin1String(english)), qPrintable(got));
    }

    // A CSV file whose lines are partly UTF-8 and partly GBK is refused, naming a line of
    // each; one in either encoding alone reads.
    void csvMixedEncodings()
    {
        // hasError below confirms the encoder could encode every character of the line.
        QStringEncoder gbk("GB18030");
        const QByteArray utf8Line = QStringLiteral("B001,红楼梦\n").toUtf8();
        const QByteArray gbkLine = gbk(QStringLiteral("B002,三国演义\n"));
        QVERIFY(!gbk.hasError());
        // Lines are counted from 1, and the header is the first UTF-8 line. In the reversed case
        // the ASCII header "B,C" counts as neither encoding, so the GBK line is 2 and the UTF-8
        // line is 3.
        const QString message = errorOf([&] { readCsv("书籍编号,书籍名称\n" + utf8Line + gbkLine); });
        QVERIFY2(message.contains(QStringLiteral("混有UTF-8和GBK")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("第1行是UTF-8，第3行是GBK")), qPrintable(message));
        const QString reversed = errorOf([&] { readCsv("B,C\n" + gbkLine + utf8Line); });
        QVERIFY2(reversed.contains(QStringLiteral("第3行是UTF-8，第2行是GBK")), qPrintable(reversed));
        // The first line serves as the header, so cell(1, 1) is the second column of the repeated
        // line.
        QCOMPARE(readCsv(gbkLine + gbkLine).cell(1, 1), QStringLiteral("三国演义"));
        QCOMPARE(readCsv(utf8Line + utf8Line).cell(1, 1), QStringLiteral("红楼梦"));
    }

    // A damaged .xls that makes libfreexl crash (one byte of the fixture changed) is read
    // in the reader process: the crash ends that process, and the reading is refused with
    // "文件已损坏".
    void damagedXlsContained()
    {
        // Running the reader program directly first shows whether the installed libfreexl crashes
        // on this file, which decides the message expected from readSheetFile.
        const QString program = xlsReaderProgram();
        QVERIFY2(!program.isEmpty(), "tushu-xls-reader not found");
        QTemporaryDir dir;
        QByteArray data = fileBytes(fixture(QStringLiteral("books.xls")));
        // The size check keeps the changed byte inside the array.
        QVERIFY(data.size() > 1861);
        data[1861] = char(0x68);
        const QString path = dir.filePath(QStringLiteral("damaged.xls"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        QProcess reader;
        reader.start(program, {path});
        // waitForFinished gives up after its default of 30 seconds, and then the check fails.
        QVERIFY(reader.waitForFinished());
        const QString message = errorOf([&] { readSheetFile(path); });
        if (reader.exitStatus() == QProcess::CrashExit)
            QVERIFY2(message.contains(QStringLiteral("Excel文件无法读取：文件已损坏")), qPrintable(message));
        else // a libfreexl that reads it without crashing: refused or read, never a crash
            QVERIFY2(message.isEmpty() || message.contains(QStringLiteral("Excel文件无法读取")), qPrintable(message));
        // The same reader reads the intact workbook.
        QCOMPARE(readSheetFile(fixture(QStringLiteral("books.xls"))).cell(1, 2), QStringLiteral("红楼梦"));
    }

    // Setting the same column twice replaces the value, so size stays 2. toList fills the gaps
    // with empty strings up to the highest column, giving 8 entries for column 7. A row built from
    // a list keeps its empty middle cell.
    void sparseRows()
    {
        SheetRow row;
        row.set(7, QStringLiteral("h"));
        row.set(2, QStringLiteral("c"));
        row.set(7, QStringLiteral("H"));
        QCOMPARE(row.size(), 2);
        QCOMPARE(row.cell(7), QStringLiteral("H"));
        QCOMPARE(row.cell(3), QString());
        QCOMPARE(row.toList(), QStringList({"", "", "c", "", "", "", "", "H"}));
        QCOMPARE(SheetRow(QStringList({"a", "", "b"})).toList(), QStringList({"a", "", "b"}));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestSheetReader)
#include "tst_sheet_reader.moc"
