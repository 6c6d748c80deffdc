// The MARC import screens driven as an operator would: open, preview, import, with the
// message boxes taken down.

#include "screen_test.h"
#include "app_library.h"
#include "commands.h"
#include "marc_import_dialog.h"
#include "periodical_marc_import_dialog.h"
#include "iso2709.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace tushu::ui;

using namespace tushu;

namespace {

// Drives the book and periodical MARC import screens through their public slots as an operator
// would, with every message box caught by a MessageRecorder whose answer field decides each
// confirmation. sampleFile joins count GBK-encoded MARC records into one byte stream for openFile
// to read, and label reads the text of a named QLabel. The book test follows the order the screen
// enforces: preview and import refuse before a file is open, openFile counts the records,
// showPreview fills the 15-column table, and only then do importToCatalogue and
// importToPreCatalogue write rows. The commands test checks that both screens are in the command
// table behind the system administration right.
QByteArray sampleFile(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        // The 0x1F byte is the MARC subfield delimiter. It goes before each subfield code, so
        // "a书名2" is read as subfield a.
        const QString sf = QStringLiteral("\x1f");
        // Record i gets control number R<i>, a 010 price "CNY3<i>.00" and a 200 title "书名<i>". For
        // i=0 the price is CNY30.00 and for i=2 the title is 书名2, which are the values the preview
        // checks below. Every record carries 690 "I247", which the later count of call numbers
        // like 'I247/%' relies on.
        const QList<marc::RawField> fields = {{QStringLiteral("001"), QStringLiteral("R%1").arg(i)},
            {QStringLiteral("010"),
                QStringLiteral("  ") + sf + QStringLiteral("a97870%1").arg(i) + sf
                    + QStringLiteral("dCNY3%1.00").arg(i)},
            {QStringLiteral("200"),
                QStringLiteral("1 ") + sf + QStringLiteral("a书名%1").arg(i) + sf + QStringLiteral("f作者")},
            {QStringLiteral("690"), QStringLiteral("  ") + sf + QStringLiteral("aI247")}};
        out += marc::encodeRecord(QStringLiteral("00000nam0 2200000   450 "), fields, MarcCharset::Gbk);
    }
    return out;
}

QString label(QWidget &w, const char *name)
{
    auto *l = w.findChild<QLabel *>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<none>");
}

} // namespace

class TestMarcScreens : public QObject {
    Q_OBJECT

private slots:
    void bookScreen()
    {
        APP_LIBRARY(lib);
        AppContext &ctx = lib.start();
        ctx.setOperator(Operator {QStringLiteral("admin"), allRights()});
        ctx.setSettings(loadLoginSettings(ctx.db()));
        // The recorder collects message boxes in the order they appear, in shown and texts. Its
        // answer field, set below, decides each yes/no question.
        apptest::MessageRecorder messages;

        TfrmDrMarc screen(ctx);
        QCOMPARE(screen.windowTitle(), QStringLiteral("导入图书marc数据"));
        QCOMPARE(label(screen, "status"), QStringLiteral("未打开！"));
        QCOMPARE(label(screen, "total"), QStringLiteral("0"));
        QCOMPARE(label(screen, "previewed"), QStringLiteral("0"));
        // All three options start checked, and the later import steps rely on autoNumber staying
        // on unless it is cleared.
        for (const char *box : {"importPrice", "autoAccession", "autoNumber"})
            QVERIFY(screen.findChild<QCheckBox *>(QString::fromLatin1(box))->isChecked());
        QCOMPARE(
            screen.findChild<QCheckBox *>(QStringLiteral("autoAccession"))->text(), QStringLiteral("自动获取种次号"));
        QVERIFY(screen.findChild<QPushButton *>(QStringLiteral("importPreCatalogue")));
        auto *view = screen.findChild<QTableView *>(QStringLiteral("previewList"));
        // The preview model has 15 columns, with the title in column 1 and the price in column 4,
        // read below at index(0,4).
        QCOMPARE(view->model()->columnCount(), 15);
        QCOMPARE(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("书籍名称"));
        QCOMPARE(view->columnWidth(1), 200);

        // Nothing open, nothing previewed.
        screen.showPreview();
        // Both refusals arrive in call order: preview asks for a file to be opened first, and
        // import asks for a preview first.
        screen.importToCatalogue();
        QCOMPARE(messages.texts(), (QStringList {"请先打开Marc数据！", "请先预览Marc数据！"}));
        // Clearing shown limits each later comparison to the messages of its own step.
        messages.shown.clear();

        // The open dialog cancelled.
        screen.openFile(QString());
        QCOMPARE(label(screen, "status"), QStringLiteral("打开失败！"));
        QCOMPARE(label(screen, "total"), QStringLiteral("0"));

        // The file is written and closed inside its own scope, so openFile reads the complete
        // bytes.
        const QString path = lib.path(QStringLiteral("excel/books.iso"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(sampleFile(3));
        }
        screen.openFile(path);
        QCOMPARE(label(screen, "status"), QStringLiteral("打开成功"));
        QCOMPARE(label(screen, "total"), QStringLiteral("3"));
        QCOMPARE(messages.texts(), QStringList {"Marc数据打开成功！请点击【预览Marc数据】按钮！"});
        // The success notice after opening is a warning-kind box, not an information box.
        QCOMPARE(messages.shown.first().kind, ui::MessageKind::Warning);
        messages.shown.clear();

        screen.showPreview();
        QCOMPARE(label(screen, "previewed"), QStringLiteral("3"));
        QCOMPARE(view->model()->rowCount(), 3);
        QCOMPARE(view->model()->index(2, 1).data().toString(), QStringLiteral("书名2"));
        // Record 0's price is "CNY3" + "0" + ".00", so the cell shows CNY30.00 with its currency
        // prefix kept.
        QCOMPARE(view->model()->index(0, 4).data().toString(), QStringLiteral("CNY30.00"));

        // Answering No imports nothing.
        messages.answer = false;
        // With answer false the confirmation is declined. Only the question appears and the book
        // table stays empty.
        screen.importToCatalogue();
        QCOMPARE(messages.texts(), QStringList {"是否确定导入Marc数据到数据库？"});
        QCOMPARE(lib.db->scalar(QStringLiteral(R"(select count(*) from "书籍资料")")).toInt(), 0);
        messages.shown.clear();

        // Manual numbers without a number column.
        messages.answer = true;
        // With automatic numbering off, the import needs a book number column. The MARC preview
        // has none, so the import stops after the confirmation without writing anything.
        screen.findChild<QCheckBox *>(QStringLiteral("autoNumber"))->setChecked(false);
        screen.importToCatalogue();
        QCOMPARE(messages.texts().last(), QStringLiteral("系统没有检测到【书籍编号】字段，请选择 书籍自动编号！"));
        QCOMPARE(lib.db->scalar(QStringLiteral(R"(select count(*) from "书籍资料")")).toInt(), 0);
        messages.shown.clear();

        screen.findChild<QCheckBox *>(QStringLiteral("autoNumber"))->setChecked(true);
        // With numbering back on, all three records are written, each with a call number under
        // I247/.
        screen.importToCatalogue();
        QCOMPARE(messages.texts(), (QStringList {"是否确定导入Marc数据到数据库？", "导入数据成功！"}));
        QCOMPARE(messages.shown.last().kind, ui::MessageKind::Information);
        QCOMPARE(
            lib.db->scalar(QStringLiteral(R"(select count(*) from "书籍资料" where "索书号" like 'I247/%')")).toInt(),
            3);
        messages.shown.clear();

        // The same three previewed records go to the separate pre-catalogue table without a new
        // preview.
        screen.importToPreCatalogue();
        QCOMPARE(messages.texts(), (QStringList {"是否确定导入Marc数据到预编库？", "导入数据成功！"}));
        QCOMPARE(lib.db->scalar(QStringLiteral(R"(select count(*) from "书籍预编")")).toInt(), 3);
    }

    void periodicalScreen()
    {
        APP_LIBRARY(lib);
        AppContext &ctx = lib.start();
        ctx.setOperator(Operator {QStringLiteral("admin"), allRights()});
        apptest::MessageRecorder messages;
        // The periodical screen shares the slot names but has no accession box and no
        // pre-catalogue button, so findChild returns null for both.
        TfrmDrMarcQk screen(ctx);
        QCOMPARE(screen.windowTitle(), QStringLiteral("导入期刊Marc数据"));
        QCOMPARE(screen.findChild<QCheckBox *>(QStringLiteral("importPrice"))->text(), QStringLiteral("导入期刊价格"));
        QCOMPARE(screen.findChild<QCheckBox *>(QStringLiteral("autoNumber"))->text(), QStringLiteral("期刊自动编号"));
        QVERIFY(!screen.findChild<QCheckBox *>(QStringLiteral("autoAccession")));
        QVERIFY(!screen.findChild<QPushButton *>(QStringLiteral("importPreCatalogue")));
        const QString path = lib.path(QStringLiteral("excel/magazines.iso"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Two book-style records serve as periodical input; the test only counts the rows
            // written to the periodical table.
            f.write(sampleFile(2));
        }
        screen.openFile(path);
        screen.showPreview();
        screen.importToCatalogue();
        QCOMPARE(messages.texts().last(), QStringLiteral("导入数据成功！"));
        QCOMPARE(lib.db->scalar(QStringLiteral(R"(select count(*) from "期刊资料")")).toInt(), 2);
    }

    void commands()
    {
        using namespace tushu::app;
        // If either lookup fails, QVERIFY stops the test before any field of a null Command is
        // read.
        const Command *books = findCommand(QStringLiteral("marcBooks"));
        const Command *periodicals = findCommand(QStringLiteral("marcPeriodicals"));
        QVERIFY(books && periodicals);
        QCOMPARE(books->caption, QStringLiteral("导入Marc_图书数据"));
        QCOMPARE(periodicals->caption, QStringLiteral("导入Marc_期刊数据"));
        QCOMPARE(books->menu, MenuGroup::SystemAdministration);
        // guard is an optional, so the expected right is wrapped in std::optional for the
        // comparison. Both commands need system administration.
        QCOMPARE(books->guard, std::optional<Right>(Right::SystemAdministration));
        QCOMPARE(periodicals->guard, std::optional<Right>(Right::SystemAdministration));
        QVERIFY(books->handler && periodicals->handler);
    }
};

TUSHU_SCREEN_TEST_MAIN(TestMarcScreens)
#include "tst_marc_screens.moc"
