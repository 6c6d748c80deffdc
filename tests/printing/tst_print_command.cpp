// tushu-admin print, run as a separate program on a library of the run's engine.

#include "admin_process.h"
#include "app_library.h"
#include "pdf_tools.h"
#include "label_template.h"
#include "query_condition.h"

#include <QTest>

using namespace tushu;

class TestPrintCommand : public QObject {
    Q_OBJECT

private slots:
    void booksReadersAndConditions();
    void refusals();
    void protectedTargets_data();
    void protectedTargets();
    void replacesPdfsOwnerOnly();
    void killedRunsLeaveNothingOnTheNextStart();
    void oversizeLabels_data();
    void oversizeLabels();
};

namespace {

// Inserts count books numbered B001, B002 and so on, padded to three digits, each with a title.
void addBooks(Database &db, int count)
{
    for (int i = 1; i <= count; ++i)
        db.exec(QStringLiteral(R"(insert into "书籍资料" ("书籍编号","书籍名称") values (?,?))"),
            {QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("书名%1").arg(i)});
}

} // namespace

void TestPrintCommand::booksReadersAndConditions()
{
    APP_LIBRARY(lib);
    // Odd books are class I247 and even ones TP3; the sequence number is i itself.
    for (int i = 1; i <= 31; ++i)
        lib.db->exec(
            QStringLiteral(R"(insert into "书籍资料" ("书籍编号","书籍名称","中图分类","种次号") values (?,?,?,?))"),
            {QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("书名%1").arg(i),
                i % 2 ? QStringLiteral("I247") : QStringLiteral("TP3"), QString::number(i)});
    lib.db->exec(QStringLiteral(R"(insert into "读者资料" ("读者编号","读者姓名") values ('R9','王五'))"));
    const QString pdf = lib.path("out/books.pdf");
    QDir().mkpath(lib.path("out"));

    // The template is named as BookCode; the warning below names report/bookCode.json, so the name
    // is matched regardless of case.
    test::Run r = test::runAdmin(lib.dir.path(), {"print", "books", "--template", "BookCode", "--pdf", pdf});
    QCOMPARE(r.code, 0);
    // 31 labels fill two pages.
    QVERIFY2(r.out.contains("已输出 31 个标签，共 2 页"), qPrintable(r.out + r.err));
    // The library has no template files: the shipped one is used, with a warning.
    QVERIFY2(r.err.contains("警告：模板文件 report/bookCode.json 不存在，使用系统自带的模板。"), qPrintable(r.err));
    QCOMPARE(test::pdfPages(pdf), 2);
    QCOMPARE(test::decodedBarcodes(pdf).size(), 31);
    QVERIFY(test::pdfText(pdf).contains("书名31"));

    // A condition saved with the query builder chooses the rows.
    query::saveCondition(
        *lib.db, "书籍资料", "小说", query::Condition::parse("书籍资料", "中图分类='I247' and 种次号<>'1'"));
    r = test::runAdmin(
        lib.dir.path(), {"print", "books", "--template", "suoshuhao", "--condition-name", "小说", "--pdf", pdf});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains("已输出 15 个标签，共 1 页"), qPrintable(r.out + r.err));
    const QString text = test::pdfText(pdf);
    // Book 3 prints its class and sequence number, and no TP3 book is chosen.
    QVERIFY(text.contains("I247\n3\n") && !text.contains("TP3"));

    // A reader without a photo still gets a card; the run says so.
    r = test::runAdmin(lib.dir.path(), {"print", "readers", "--template", "reader", "--pdf", pdf});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.contains("警告：以下读者没有可用的照片：R9"), qPrintable(r.err));
    QCOMPARE(test::decodedBarcodes(pdf), QStringList {"R9"});

    // No rows: a blank page, and the command says so.
    r = test::runAdmin(lib.dir.path(), {"print", "custom", "--template", "zdy", "--pdf", pdf});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains("没有要打印的记录，已输出一张空白页："), qPrintable(r.out));
    QCOMPARE(test::pdfPages(pdf), 1);
}

void TestPrintCommand::refusals()
{
    APP_LIBRARY(lib);
    const QString pdf = lib.path("x.pdf");
    // Each case must exit with 1 and the message, and leave no PDF behind; the last case lacks
    // --pdf and gets the usage text.
    const QList<std::pair<QStringList, QString>> cases = {
        {{"print", "books", "--template", "nosuch", "--pdf", pdf}, "没有这个模板：nosuch"},
        {{"print", "readers", "--template", "bookCode", "--pdf", pdf}, "模板 bookCode 不能用于这类资料"},
        {{"print", "books", "--template", "bookCode", "--condition-name", "无此条件", "--pdf", pdf},
            "查询条件不存在！"},
        {{"print", "custom", "--template", "zdy", "--condition-name", "x", "--pdf", pdf},
            "自定义条码不能按查询条件选择"},
        {{"print", "books", "--template", "bookCode"}, "print books|periodicals"},
    };
    for (const auto &[args, message] : cases) {
        const test::Run r = test::runAdmin(lib.dir.path(), args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(args.join(' ') + ": " + r.err));
        QVERIFY(!QFileInfo::exists(pdf));
    }
}

void TestPrintCommand::protectedTargets_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    // Targets inside excel, set_ini, backup or log are refused whether or not the file exists yet.
    QTest::newRow("database") << "excel/excel.cab"
                              << "不能把PDF文件保存在图书馆的 excel 文件夹中：";
    QTest::newRow("settings") << "set_ini/init_ini.ini"
                              << "不能把PDF文件保存在图书馆的 set_ini 文件夹中：";
    QTest::newRow("new pdf in backup") << "backup/labels.pdf"
                                       << "不能把PDF文件保存在图书馆的 backup 文件夹中：";
    QTest::newRow("new pdf in log") << "log/labels.pdf"
                                    << "不能把PDF文件保存在图书馆的 log 文件夹中：";
    // The .. is resolved before the folder is checked, so it lands in excel.
    QTest::newRow("through ..") << "out/../excel/labels.pdf"
                                << "不能把PDF文件保存在图书馆的 excel 文件夹中：";
    // out/link.pdf is a symbolic link to excel.cab made below; the link is followed to the
    // protected folder.
    QTest::newRow("link to the database") << "out/link.pdf"
                                          << "不能把PDF文件保存在图书馆的 excel 文件夹中：";
    // out/settings links to set_ini, so a new file under it is refused as being in set_ini.
    QTest::newRow("linked folder") << "out/settings/labels.pdf"
                                   << "不能把PDF文件保存在图书馆的 set_ini 文件夹中：";
    QTest::newRow("text file") << "out/notes.txt"
                               << "文件已存在且不是PDF文件，不能覆盖：";
    // The content decides, not the name: fake.pdf does not begin as a PDF and is not overwritten.
    QTest::newRow("named .pdf, not one") << "out/fake.pdf"
                                         << "文件已存在且不是PDF文件，不能覆盖：";
    // The target is the out folder itself.
    QTest::newRow("folder") << "out"
                            << "这是一个文件夹，不能写入PDF文件：";
}

void TestPrintCommand::protectedTargets()
{
    QFETCH(QString, target);
    QFETCH(QString, message);
    APP_LIBRARY(lib);
    addBooks(*lib.db, 8);
    QDir().mkpath(lib.path("out"));
    // On the server engine the library folder holds no database file: one stands for it.
    if (!QFileInfo::exists(lib.path("excel/excel.cab")))
        QVERIFY(test::writeFile(lib.path("excel/excel.cab"), "SQLite format 3"));
    // Both links are relative to out, so they resolve inside the library.
    QVERIFY(QFile::link("../excel/excel.cab", lib.path("out/link.pdf")));
    QVERIFY(QFile::link("../set_ini", lib.path("out/settings")));
    QVERIFY(test::writeFile(lib.path("out/notes.txt"), "读者名单"));
    QVERIFY(test::writeFile(lib.path("out/fake.pdf"), "PK\x03\x04 not a PDF"));
    const QString path = lib.path(target);
    // Existence and content are recorded first, so the checks after the run can show nothing was
    // changed.
    const bool existed = QFileInfo::exists(path);
    const QByteArray before = test::fileContents(path);

    const test::Run r = test::runAdmin(lib.dir.path(), {"print", "books", "--template", "bookCode", "--pdf", path});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QCOMPARE(QFileInfo::exists(path), existed);
    // The command opens the database itself, which may write to it; the rest is left as it was.
    const QString database = QFileInfo(lib.path("excel/excel.cab")).canonicalFilePath();
    // "SQLite format 3" is 15 characters, so for the database only its first 15 bytes are
    // compared; opening the database may change the rest.
    if (QFileInfo(path).canonicalFilePath() == database)
        QVERIFY(test::fileContents(path).startsWith(before.left(15)));
    else
        QCOMPARE(test::fileContents(path), before);
    // No temporary PDF is left in any of the folders.
    for (const char *folder : {"out", "excel", "set_ini", "backup", "log"})
        QCOMPARE(test::pdfTemporaries(lib.path(folder)), QStringList());
    // The catalogue is still there.
    QCOMPARE(lib.db->scalar(QStringLiteral(R"(select count(*) from "书籍资料")")).toInt(), 8);
}

void TestPrintCommand::replacesPdfsOwnerOnly()
{
    APP_LIBRARY(lib);
    addBooks(*lib.db, 5);
    QDir().mkpath(lib.path("out"));
    const QString pdf = lib.path("out/labels.pdf");
    test::Run r = test::runAdmin(lib.dir.path(), {"print", "books", "--template", "bookCode", "--pdf", pdf});
    QCOMPARE(r.code, 0);
    QVERIFY(QFile::permissions(pdf) & QFile::ReadOwner);
    // The PDF is readable by its owner and by no one else; this is checked again after the file is
    // replaced.
    QVERIFY(test::ownerOnly(pdf));

    // What killed runs left beside it goes with the next print; the file of a run that still
    // runs, and files only like ours, stay.
    QProcess ended;
    // Starting true and waiting for it to end gives the number of a process that is no longer
    // running.
    ended.start("true");
    QVERIFY(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    QVERIFY(ended.waitForFinished());
    const QString running = QString::number(QCoreApplication::applicationPid());
    // A stale file has a leading dot, the target's name, .tushu-tmp-, the number of an ended
    // process and a six-character tag.
    const QString stale = QStringLiteral(".labels.pdf.tushu-tmp-%1-Ab12Cd").arg(deadPid);
    // Each kept file differs from the stale one in one point: a live process number, no leading
    // dot, or a four-character tag.
    const QStringList kept = {
        ".labels.pdf.tushu-tmp-" + running + "-Ab12Cd",
        QStringLiteral("labels.pdf.tushu-tmp-%1-Ab12Cd").arg(deadPid),
        QStringLiteral(".labels.pdf.tushu-tmp-%1-Ab12").arg(deadPid),
    };
    for (const QString &name : QStringList {stale} + kept)
        QVERIFY(test::writeFile(lib.path("out/" + name), "%PDF-half"));
    lib.db->exec(QStringLiteral(R"(insert into "书籍资料" ("书籍编号","书籍名称") values ('B006','书名6'))"));
    r = test::runAdmin(lib.dir.path(), {"print", "books", "--template", "bookCode", "--pdf", pdf});
    QCOMPARE(r.code, 0);
    // The new book makes 5 + 1 = 6 labels.
    QVERIFY2(r.out.contains("已输出 6 个标签，共 1 页"), qPrintable(r.out + r.err));
    QCOMPARE(test::decodedBarcodes(pdf).size(), 6);
    QVERIFY(test::ownerOnly(pdf));
    QStringList left = kept;
    left.sort();
    // Only the stale file is removed; the list to compare with is sorted first.
    QCOMPARE(test::pdfTemporaries(lib.path("out")), left);
}

void TestPrintCommand::killedRunsLeaveNothingOnTheNextStart()
{
    APP_LIBRARY(lib);
    addBooks(*lib.db, 3);
    QDir().mkpath(lib.path("out"));
    QProcessEnvironment env;
    // XDG_CACHE_HOME moves the run notes into the library's cache folder, so this test can see
    // them.
    env.insert("XDG_CACHE_HOME", lib.path("cache"));
    const QString notes = lib.path("cache/tushu/pdf-runs");
    // A run that ends leaves no note behind.
    test::Run r = test::runAdmin(
        lib.dir.path(), {"print", "books", "--template", "bookCode", "--pdf", lib.path("out/a.pdf")}, {}, env);
    QCOMPARE(r.code, 0);
    // The notes folder exists after a run, but a run that ends removes its own note.
    QVERIFY(QDir(notes).exists());
    QCOMPARE(QDir(notes).entryList(QDir::Files | QDir::Hidden), QStringList());

    // A run killed while it wrote into out/ left its note and its temporary file; a run that
    // still writes (this process) keeps both.
    QProcess ended;
    ended.start("true");
    QVERIFY(ended.waitForStarted());
    const QString dead = QString::number(ended.processId());
    QVERIFY(ended.waitForFinished());
    const QString live = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : {dead, live}) {
        // Each note is named after a process number and a tag and holds the folder its run wrote
        // into.
        QVERIFY(test::writeFile(notes + "/" + pid + "-Ab12Cd", lib.path("out").toUtf8()));
        QVERIFY(test::writeFile(lib.path("out/.a.pdf.tushu-tmp-" + pid + "-Zz9Yx8"), "%PDF-half"));
    }
    // A check command is enough to clean up: the dead run's note and temporary file go, the live
    // ones stay.
    r = test::runAdmin(lib.dir.path(), {"check"}, {}, env);
    QCOMPARE(r.code, 0);
    QCOMPARE(test::pdfTemporaries(lib.path("out")), QStringList {".a.pdf.tushu-tmp-" + live + "-Zz9Yx8"});
    QCOMPARE(QDir(notes).entryList(QDir::Files | QDir::Hidden), QStringList {live + "-Ab12Cd"});
}

void TestPrintCommand::oversizeLabels_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QString>("said");
    // The page is A4 (210×297 mm) with margins of 10 mm.
    QTest::newRow("fits") << 2 << 4 << 95.0 << 60.0 << "已输出 8 个标签，共 1 页";
    // 2×100 + 10 = 210 and 4×71.75 + 10 = 297, an exact fit on both sides.
    QTest::newRow("fits to the edge") << 2 << 4 << 100.0 << 71.75 << "已输出 8 个标签，共 1 页";
    // 2×150 + 10 = 310, more than 210.
    QTest::newRow("too wide") << 2 << 4 << 150.0 << 60.0 << "";
    // 4×100 + 10 = 410, more than 297.
    QTest::newRow("too tall") << 2 << 4 << 95.0 << 100.0 << "";
    // 300 + 10 = 310 wide, more than the page on its own.
    QTest::newRow("one label larger than the page") << 1 << 1 << 300.0 << 60.0 << "";
}

void TestPrintCommand::oversizeLabels()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QString, said);
    APP_LIBRARY(lib);
    addBooks(*lib.db, 8);
    const Library library(lib.dir.path());
    printing::LabelTemplate t = printing::shippedTemplate("bookCode");
    t.pageSize = QSizeF(210, 297);
    t.marginLeft = 10;
    t.marginTop = 10;
    t.gapX = t.gapY = 0;
    t.columns = columns;
    t.rows = rows;
    t.labelSize = QSizeF(width, height);
    // Saved into the library, the changed template is the one the command loads instead of the
    // shipped one.
    printing::saveTemplate(library, t);
    const QString pdf = lib.path("labels.pdf");
    // An older PDF is put in place first, so a refused run can be seen to leave it as it was.
    QVERIFY(test::writeFile(pdf, "%PDF-1.4 the old labels"));

    const test::Run r = test::runAdmin(lib.dir.path(), {"print", "books", "--template", "bookCode", "--pdf", pdf});
    if (said.isEmpty()) {
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("标签超出了纸张：每页 " + QString::number(columns) + " 列"), qPrintable(r.err));
        QCOMPARE(test::fileContents(pdf), QByteArray("%PDF-1.4 the old labels"));
    } else {
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(said), qPrintable(r.out + r.err));
        // As many labels are in the file as the command says.
        QCOMPARE(test::decodedBarcodes(pdf).size(), 8);
    }
    // No temporary file remains, whether the run printed or was refused.
    QCOMPARE(test::pdfTemporaries(lib.dir.path()), QStringList());
}

QTEST_MAIN(TestPrintCommand)
#include "tst_print_command.moc"
