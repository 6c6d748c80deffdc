// The import screen driven as an operator would: open a workbook, choose the table, see
// the mapping and the preview, import; a file with problems lists them and is written
// only when the good rows are chosen.

#include "screen_test.h"
#include "app_library.h"
#include "sheet_import_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>

using namespace tushu;
using namespace tushu::ui;

namespace {

// Counts the rows of the book table through a scalar query, to check what an import wrote.
int books(Database &db)
{
    return db.scalar(QStringLiteral(R"(select count(*) from "书籍资料")")).toInt();
}

// Returns the item texts of the list in display order.
QStringList items(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

class TestSheetScreens : public QObject {
    Q_OBJECT

private slots:
    // The operator gets allRights(), so the screen's own checks are what each step meets.
    void importWorkbook()
    {
        APP_LIBRARY(lib);
        AppContext &ctx = lib.start();
        ctx.setOperator(Operator {QStringLiteral("admin"), allRights()});
        apptest::MessageRecorder messages;

        TfrmDr screen(ctx);
        screen.show();
        QCOMPARE(screen.windowTitle(), QStringLiteral("数据导入"));
        auto *table = screen.findChild<QComboBox *>(QStringLiteral("table"));
        // The table combo has five entries, and none is selected until the test chooses one.
        QCOMPARE(table->count(), 5);
        QCOMPARE(table->itemText(3), QStringLiteral("书籍预编"));
        QCOMPARE(table->currentIndex(), -1);

        // Nothing open, no table.
        screen.showPreview();
        screen.importToDatabase();
        QCOMPARE(messages.texts(), (QStringList {"请先打开Excel文件！", "请先打开Excel文件！"}));
        // Clearing the recorded messages makes each later texts() comparison cover only the last
        // step.
        messages.shown.clear();

        screen.openFile(QStringLiteral(TUSHU_TEST_DATA "/sheets/books.xlsx"));
        QCOMPARE(screen.findChild<QLineEdit *>(QStringLiteral("path"))->text(),
            QStringLiteral(TUSHU_TEST_DATA "/sheets/books.xlsx"));
        auto *columns = screen.findChild<QListWidget *>(QStringLiteral("columnNames"));
        QCOMPARE(columns->count(), 9);
        QCOMPARE(columns->item(1)->text(), QStringLiteral("书籍编号"));
        screen.importToDatabase();
        QCOMPARE(messages.texts(), QStringList {"请选择要导入的数据表！"});
        messages.shown.clear();

        // Choosing a table rebuilds the column list: ID is ignored, a header matching a field maps
        // to it, and a header with no field is ignored.
        table->setCurrentIndex(0);
        QCOMPARE(items(columns).at(0), QStringLiteral("ID  （忽略：ID不导入）"));
        QCOMPARE(items(columns).at(1), QStringLiteral("书籍编号  →  书籍编号"));
        QCOMPARE(items(columns).at(8), QStringLiteral("不是字段  （忽略：数据表没有此字段）"));
        auto *fields = screen.findChild<QListWidget *>(QStringLiteral("fieldNames"));
        QVERIFY(fields->count() > 20);
        QCOMPARE(fields->item(0)->text(), QStringLiteral("书籍编号"));
        QCOMPARE(fields->item(0)->checkState(), Qt::Checked);

        screen.showPreview();
        auto *preview = screen.findChild<QTableWidget *>(QStringLiteral("previewGrid"));
        // The preview shows the three data rows without the header row, with all nine columns.
        QCOMPARE(preview->rowCount(), 3);
        QCOMPARE(preview->columnCount(), 9);
        QCOMPARE(preview->horizontalHeaderItem(3)->text(), QStringLiteral("标准ISBN"));
        QCOMPARE(preview->item(0, 3)->text(), QStringLiteral("9787302123456"));
        QCOMPARE(preview->item(0, 5)->text(), QStringLiteral("2024-03-05"));
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("previewCount"))->text(), QStringLiteral("共3行数据"));

        screen.importToDatabase();
        QCOMPARE(messages.texts(), QStringList {"导入数据成功！共导入3条记录。"});
        QCOMPARE(books(ctx.db()), 3);
        messages.shown.clear();

        // Again: two of the numbers are in the table now. The problems are listed, and the
        // question to import the good row only is answered No: nothing is written.
        messages.answer = false;
        screen.importToDatabase();
        auto *problems = screen.findChild<QTableWidget *>(QStringLiteral("problemList"));
        QCOMPARE(problems->rowCount(), 2);
        QCOMPARE(problems->item(0, 0)->text(), QStringLiteral("2"));
        QCOMPARE(problems->item(0, 1)->text(), QStringLiteral("书籍编号"));
        QCOMPARE(problems->item(0, 2)->text(), QStringLiteral("B0001"));
        QCOMPARE(problems->item(0, 3)->text(), QStringLiteral("数据库中已经存在此编号"));
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY(messages.shown.first().text.contains(QStringLiteral("是否只导入没有问题的1条记录？")));
        QCOMPARE(books(ctx.db()), 3);
        // The screen is kept as an image while it shows the problem list.
        test::keepScreenshot(screen, QStringLiteral("sheet_import"));
        // Answered Yes: the good row (the one without a number) goes in.
        messages.answer = true;
        messages.shown.clear();
        screen.importToDatabase();
        // Three books came from the first import, and the one good row makes four.
        QCOMPARE(messages.shown.last().text, QStringLiteral("导入1条，跳过2条有问题的记录！"));
        QCOMPARE(books(ctx.db()), 4);
    }

    void refusedAndEmptyFiles()
    {
        APP_LIBRARY(lib);
        AppContext &ctx = lib.start();
        ctx.setOperator(Operator {QStringLiteral("admin"), allRights()});
        apptest::MessageRecorder messages;
        const QString path = lib.path(QStringLiteral("excel/broken.xlsx"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file starts with the zip local-header signature, so it looks like a zip, but no
        // workbook follows.
        f.write("PK\x03\x04 not really a workbook");
        f.close();
        TfrmDr screen(ctx);
        screen.openFile(path);
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown.first().text.contains(QStringLiteral("Excel文件无法读取")),
            qPrintable(messages.shown.first().text));
        // After the refusal the path field stays empty, so a later import still asks for a file.
        QVERIFY(screen.findChild<QLineEdit *>(QStringLiteral("path"))->text().isEmpty());

        // Only the header row: nothing to import, and that is a success.
        const QString headerOnly = lib.path(QStringLiteral("excel/header.csv"));
        QFile h(headerOnly);
        QVERIFY(h.open(QIODevice::WriteOnly));
        h.write("书籍编号,书籍名称\r\n");
        h.close();
        messages.shown.clear();
        screen.openFile(headerOnly);
        screen.findChild<QComboBox *>(QStringLiteral("table"))->setCurrentIndex(0);
        screen.importToDatabase();
        // With no data rows the message is the plain success text, without a count.
        QCOMPARE(messages.texts(), QStringList {"导入数据成功！"});
        QCOMPARE(books(ctx.db()), 0);
    }
};

TUSHU_SCREEN_TEST_MAIN(TestSheetScreens)
#include "tst_sheet_screens.moc"
