// tushu-admin import-marc, export-marc and marc-dump, run as a script would run them.

#include "admin_run.h"
#include "app_library.h"
#include "iso2709.h"

#include <QProcess>
#include <QTest>

#include <sys/stat.h>

using namespace tushu;

namespace {

using Run = test::AdminRun;

// Keeps the calls in the tests short; the default password is the one every operator in this file
// is given, so only the wrong-password case passes its own.
Run admin(const QString &home, const QStringList &args, const QString &password = QStringLiteral("secret"),
    int timeoutMs = 120000)
{
    return test::runAdmin(home, args, password, timeoutMs);
}

// Builds count GBK records run together, each with 001, 010 (ISBN and price), 200 (title and
// author) and 690 K825; for i = 1 the 010 holds $a978701 and $dCNY21.50, which the dump checks
// below look for.
QByteArray books(int count)
{
    QByteArray out;
    // The subfield delimiter 0x1F; each subfield text starts with it and its one-letter code.
    const QString sf = QStringLiteral("\x1f");
    for (int i = 0; i < count; ++i) {
        const QList<marc::RawField> fields = {{QStringLiteral("001"), QStringLiteral("R%1").arg(i)},
            {QStringLiteral("010"),
                QStringLiteral("  ") + sf + QStringLiteral("a97870%1").arg(i) + sf
                    + QStringLiteral("dCNY2%1.50").arg(i)},
            {QStringLiteral("200"),
                QStringLiteral("1 ") + sf + QStringLiteral("a书名%1").arg(i) + sf + QStringLiteral("f作者%1").arg(i)},
            {QStringLiteral("690"), QStringLiteral("  ") + sf + QStringLiteral("aK825")}};
        out += marc::encodeRecord(QStringLiteral("00000nam0 2200000   450 "), fields, MarcCharset::Gbk);
    }
    return out;
}

} // namespace

class TestMarcAdmin : public QObject {
    Q_OBJECT

private slots:
    void importExportDump()
    {
        APP_LIBRARY(lib);
        lib.addOperator(QStringLiteral("admin"), QStringLiteral("secret"), allRights());
        lib.addOperator(QStringLiteral("clerk"), QStringLiteral("secret"), {Right::BasicOperations});
        const QString home = lib.dir.path();
        const QString in = lib.path(QStringLiteral("excel/in.iso"));
        {
            QFile f(in);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Three good records, then a fourth whose leader has letters where the base address
            // (leader positions 12 to 16) belongs, so it cannot be read; this gives the count of 4
            // records with 3 in the preview, and exit code 3.
            f.write(books(3) + QByteArray("00050nam0 22abcde   450 broken\x1e\x1d"));
        }

        // Refusals: no operator, a wrong password, no 系统管理.
        QCOMPARE(admin(home, {"import-marc", in}).code, 2);
        Run r = admin(home, {"import-marc", in, "--operator", "admin"}, QStringLiteral("wrong"));
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("密码输入错误！")), qPrintable(r.err));
        r = admin(home, {"import-marc", in, "--operator", "clerk"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(noRightMessage()), qPrintable(r.err));
        QCOMPARE(lib.db->scalar(QStringLiteral(R"(select count(*) from "书籍资料")")).toInt(), 0);

        // Exit 3 means the import ran but a record was skipped; the call number of each imported
        // book starts with the K825 of its 690.
        r = admin(home, {"import-marc", in, "--operator", "admin"});
        QCOMPARE(r.code, 3); // one record could not be read
        QVERIFY2(r.out.contains(QStringLiteral("总记录数：4  预览记录数：3")), qPrintable(r.out));
        QVERIFY2(
            r.out.contains(QStringLiteral("导入数据完成：导入3条，跳过1条（无法读取），拒绝0条（编号已经存在等）！")),
            qPrintable(r.out));
        QCOMPARE(
            lib.db->scalar(QStringLiteral(R"(select count(*) from "书籍资料" where "索书号" like 'K825/%')")).toInt(),
            3);

        // The same file into pre-cataloguing; its exit code is not checked, and with --no-price no
        // row keeps the CNY price of its 010.
        r = admin(home, {"import-marc", in, "--operator", "admin", "--precatalogue", "--no-price"});
        QCOMPARE(lib.db->scalar(QStringLiteral(R"(select count(*) from "书籍预编")")).toInt(), 3);
        QCOMPARE(lib.db->scalar(QStringLiteral(R"(select count(*) from "书籍预编" where "书籍价格"<>0)")).toInt(), 0);

        const QString out = lib.path(QStringLiteral("excel/out.iso"));
        // Exports the three catalogue rows as UTF-8 for the dump below to read back.
        r = admin(home, {"export-marc", out, "--operator", "admin", "--charset", "utf8"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("导出3条记录")), qPrintable(r.out));

        r = admin(home, {"marc-dump", out});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("200 1  $a 书名1 $f 作者1\n")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("010    $a 978701 $d CNY21.50\n")), qPrintable(r.out));
        // The dump ends each record with a blank line, so three of them mean three records.
        QCOMPARE(r.out.count(QStringLiteral("\n\n")), 3);

        // On the original file the dump names the unreadable fourth record and still exits 3.
        r = admin(home, {"marc-dump", in});
        QCOMPARE(r.code, 3);
        QVERIFY2(r.err.contains(QStringLiteral("第4条记录无法读取！")), qPrintable(r.err));
        // A missing file is an error (1), unlike a file with some unreadable records (3).
        QCOMPARE(admin(home, {"marc-dump", lib.path(QStringLiteral("excel/missing.iso"))}).code, 1);
    }

    // Input that never ends is refused at once with a message: a device, a pipe; a
    // folder is no file either. Nothing is imported.
    void inputWithoutEnd()
    {
        APP_LIBRARY(lib);
        lib.addOperator(QStringLiteral("admin"), QStringLiteral("secret"), allRights());
        const QString home = lib.dir.path();
        const QString fifo = lib.path(QStringLiteral("excel/pipe.iso"));
        // A named pipe with no writer: reading it would wait for ever, so the 20-second limit
        // turns a hang into -2 instead of the expected 1.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        for (const QString &path : {QStringLiteral("/dev/zero"), fifo, lib.path(QStringLiteral("excel"))}) {
            Run r = admin(home, {"marc-dump", path}, QStringLiteral("secret"), 20000);
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(QStringLiteral("不是普通文件")), qPrintable(r.err));
            r = admin(home, {"import-marc", path, "--operator", "admin"}, QStringLiteral("secret"), 20000);
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(QStringLiteral("不是普通文件")), qPrintable(r.err));
        }
        QCOMPARE(lib.db->scalar(QStringLiteral(R"(select count(*) from "书籍资料")")).toInt(), 0);
    }

    // marc-dump says which records it repaired from their terminators and which it refused.
    void malformedRecordsDump()
    {
        APP_LIBRARY(lib);
        QByteArray data = books(3);
        const QByteArray delimiter(1, '\x1f');
        // Offset of the second record, just past the first record terminator 0x1D.
        const qsizetype second = data.indexOf('\x1d') + 1;
        // A field longer than its entry: a byte more at the end of the second record's 010.
        data.insert(data.indexOf('\x1e', data.indexOf(delimiter + 'a', second)), 'X');
        // A field terminator inside a field: the third record's 200$f loses its code.
        const qsizetype third = data.indexOf('\x1d', second) + 1;
        // Overwrites the f code of the third record's 200 with a field terminator; this cannot be
        // repaired, so only two records are dumped.
        data[data.indexOf(delimiter + 'f', third) + 1] = '\x1e';
        const QString in = lib.path(QStringLiteral("excel/bad.iso"));
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        const Run r = admin(lib.dir.path(), {"marc-dump", in});
        QCOMPARE(r.code, 3);
        QVERIFY2(r.err.contains(QStringLiteral("第2条记录的字段长度与目录不符，已按分隔符修复。")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("第3条记录的字段长度与目录不符，无法修复！")), qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("010    $a 978701 $d CNY21.50X\n")), qPrintable(r.out));
        QCOMPARE(r.out.count(QStringLiteral("\n\n")), 2);
    }
};

// Runs the test slots with no GUI application.
QTEST_GUILESS_MAIN(TestMarcAdmin)
#include "tst_marc_admin.moc"
