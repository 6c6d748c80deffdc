// tushu-admin import-sheet, run as a script would run it: the check, the refusal of a
// file with problems, the good-rows choice and a workbook of another program.

#include "admin_run.h"
#include "app_library.h"

#include <QFile>
#include <QTest>

using namespace tushu;

// Runs the tushu-admin import-sheet command through test::runAdmin, which returns its exit code
// and its standard output and error text, once for each combination of options. A CSV with three
// data rows, one good and two bad, shows the difference between --check, the default
// all-or-nothing run and --good-rows, while the books lambda shows which runs wrote rows. The exit
// codes seen here are 2 for a missing or unknown table, 3 when problems were found, 0 on success
// and 1 when the file cannot be read. Every run uses the same library directory, so counts carry
// over from earlier runs.
class TestSheetAdmin : public QObject {
    Q_OBJECT

private slots:
    void importSheet()
    {
        APP_LIBRARY(lib);
        lib.addOperator(QStringLiteral("admin"), QStringLiteral("secret"), allRights());
        const QString home = lib.dir.path();
        const QString csv = lib.path(QStringLiteral("excel/books.csv"));
        {
            QFile f(csv);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Row 2 is good. Row 3 has the price 很贵, and row 4 repeats C1 as c1, so book numbers
            // clash regardless of case. The ID value 9 and the 产地 column are ignored rather than
            // treated as problems.
            f.write(QStringLiteral("ID,书籍编号,书籍名称,书籍价格,产地\n9,C1,甲,1.50,x\n9,C2,乙,很贵,y\n9,c1,丙,,z\n")
                        .toUtf8());
        }
        const auto books = [&] { return lib.db->scalar(QStringLiteral(R"(select count(*) from "书籍资料")")).toInt(); };

        QCOMPARE(test::runAdmin(home, {"import-sheet", csv, "--operator", "admin"}).code, 2); // no table
        // A table outside the import targets, here 管理员, is refused with the same code 2 as leaving
        // out --table.
        QCOMPARE(test::runAdmin(home, {"import-sheet", csv, "--table", "管理员", "--operator", "admin"}).code, 2);

        test::AdminRun r
            = test::runAdmin(home, {"import-sheet", csv, "--table", "books", "--operator", "admin", "--check"});
        // --check exits 3 on problems and writes nothing. It prints each column's mapping and each
        // problem by sheet row, where row 1 is the header.
        QCOMPARE(r.code, 3);
        QVERIFY2(r.out.contains(QStringLiteral("列 1【ID】忽略：ID不导入")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("列 3【书籍名称】→ 书籍名称")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("列 5【产地】忽略：数据表没有此字段")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("第3行【书籍价格】“很贵”：不是正确的金额")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("第4行【书籍编号】“c1”：与第2行的编号重复")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("共3条记录，1条可以导入，发现2处问题！")), qPrintable(r.out));
        QCOMPARE(books(), 0);

        // Without options, the two bad rows block the whole file.
        r = test::runAdmin(home, {"import-sheet", csv, "--table", "books", "--operator", "admin"});
        QCOMPARE(r.code, 3);
        QVERIFY2(r.out.contains(QStringLiteral("发现2处问题，没有导入任何数据！")), qPrintable(r.out));
        QCOMPARE(books(), 0);

        // --good-rows still exits 3 because problems exist, but it writes the one good row.
        r = test::runAdmin(home, {"import-sheet", csv, "--table", "books", "--operator", "admin", "--good-rows"});
        QCOMPARE(r.code, 3);
        QVERIFY2(r.out.contains(QStringLiteral("导入1条，跳过2条有问题的记录！")), qPrintable(r.out));
        QCOMPARE(books(), 1);

        // The "precatalogue" target writes to the pre-cataloguing table, and a clean workbook
        // exits 0.
        r = test::runAdmin(home,
            {"import-sheet", QStringLiteral(TUSHU_TEST_DATA "/sheets/books.xlsx"), "--table", "precatalogue",
                "--operator", "admin"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("导入数据成功！共导入3条记录。")), qPrintable(r.out));
        QCOMPARE(lib.db->scalar(QStringLiteral(R"(select count(*) from "书籍预编")")).toInt(), 3);

        // An .xls is read by the reader process the admin command finds beside itself or in
        // the build; a damaged one that crashes libfreexl is refused and writes nothing.
        r = test::runAdmin(home,
            {"import-sheet", QStringLiteral(TUSHU_TEST_DATA "/sheets/books.xls"), "--table", "precatalogue",
                "--operator", "admin", "--check"});
        // --check on the .xls writes nothing but reports three data rows, which shows the reader
        // process ran.
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("数据行数：3")), qPrintable(r.out + r.err));
        QFile xls(QStringLiteral(TUSHU_TEST_DATA "/sheets/books.xls"));
        QVERIFY(xls.open(QIODevice::ReadOnly));
        // The fixture is read into memory and one byte is changed there; the file on disk is left
        // as it is.
        QByteArray damaged = xls.readAll();
        damaged[1861] = char(0x68); // libfreexl 1.0.6 crashes on it
        const QString damagedPath = lib.path(QStringLiteral("excel/damaged.xls"));
        QFile out(damagedPath);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(damaged);
        out.close();
        r = test::runAdmin(home, {"import-sheet", damagedPath, "--table", "precatalogue", "--operator", "admin"});
        // An unreadable workbook exits 1 with its message on standard error. The pre-catalogue
        // count stays at the 3 rows from the xlsx run.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Excel文件无法读取")), qPrintable(r.err));
        QCOMPARE(lib.db->scalar(QStringLiteral(R"(select count(*) from "书籍预编")")).toInt(), 3);

        r = test::runAdmin(home,
            {"import-sheet", lib.path(QStringLiteral("excel/missing.xlsx")), "--table", "books", "--operator",
                "admin"});
        // A missing file also exits 1, with some error text.
        QCOMPARE(r.code, 1);
        QVERIFY(!r.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSheetAdmin)
#include "tst_sheet_admin.moc"
