// tushu-admin print, run as a separate program on a library of the run's engine.

#include "admin_process.h"
#include "app_library.h"
#include "pdf_tools.h"
#include "query_condition.h"

#include <QTest>

using namespace tushu;

class TestPrintCommand : public QObject {
    Q_OBJECT

private slots:
    void booksReadersAndConditions();
    void refusals();
};

void TestPrintCommand::booksReadersAndConditions()
{
    APP_LIBRARY(lib);
    for (int i = 1; i <= 31; ++i)
        lib.db->exec(
            QStringLiteral(R"(insert into "书籍资料" ("书籍编号","书籍名称","中图分类","种次号") values (?,?,?,?))"),
            {QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("书名%1").arg(i),
                i % 2 ? QStringLiteral("I247") : QStringLiteral("TP3"), QString::number(i)});
    lib.db->exec(QStringLiteral(R"(insert into "读者资料" ("读者编号","读者姓名") values ('R9','王五'))"));
    const QString pdf = lib.path("out/books.pdf");
    QDir().mkpath(lib.path("out"));

    test::Run r = test::runAdmin(lib.dir.path(), {"print", "books", "--template", "BookCode", "--pdf", pdf});
    QCOMPARE(r.code, 0);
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

QTEST_MAIN(TestPrintCommand)
#include "tst_print_command.moc"
