// The label screens: the three record screens, the custom bar codes, the designer, the
// report preview's 查找 and the list screens' 打印条码 entries.

#include "app_library.h"
#include "book_list.h"
#include "custom_barcode_screen.h"
#include "custom_barcodes.h"
#include "item_list.h"
#include "label_designer.h"
#include "label_preview.h"
#include "label_print_screens.h"
#include "list_grid.h"
#include "periodical_list.h"
#include "print_preview.h"
#include "reader_list.h"
#include "screen_test.h"
#include "pdf_tools.h"
#include "preview_base.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

using namespace tushu;
using namespace tushu::printing;
using apptest::MessageRecorder;

namespace {

// Fills 书籍资料 with books B0001 upward, numbered to four digits. Odd numbers get class I247 and even
// ones TP311, so 31 books give 15 under TP; the tests below rely on that split.
void addBooks(Database &db, int count)
{
    for (int i = 1; i <= count; ++i)
        db.exec(
            QStringLiteral(R"(insert into "书籍资料" ("书籍编号","书籍名称","中图分类","种次号") values (?,?,?,?))"),
            {QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("书名%1").arg(i),
                i % 2 ? QStringLiteral("I247") : QStringLiteral("TP311"), QString::number(i)});
}

// Builds a 90×120 JPEG of one flat colour, to stand as a reader's photo in the 读者资料 image column.
QByteArray photo()
{
    QImage image(90, 120, QImage::Format_RGB32);
    image.fill(QColor(120, 160, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The JPEG bytes go straight into the byte array through the buffer, so nothing is written to
    // disk.
    image.save(&buffer, "JPEG");
    return bytes;
}

} // namespace

// Each slot starts its own library with APP_LIBRARY, so no slot sees another's records, templates
// or files.
class TestLabelScreens : public QObject {
    Q_OBJECT

private slots:
    void bookLabelsFollowRecordsAndChoice();
    void readerCardsSayWhoHasNoPhoto();
    void customCodesScreen();
    void previewFindsText();
    void previewSavesPdfSafely();
    void printingIntoAFile();
    void oversizeLabelsRefused();
    void designerSavesTemplate();
    void listScreensOfferLabels();
};

// With 31 books the bookCode sheet takes two pages and the suoshuhao sheet one, so the page count
// shows which template is drawn.
void TestLabelScreens::bookLabelsFollowRecordsAndChoice()
{
    APP_LIBRARY(lib);
    AppContext &ctx = lib.start();
    ctx.setOperator(Operator {"管理员", allRights()});
    installDefaultTemplates(ctx.dm().library());
    addBooks(*lib.db, 31);
    TfrmAllBook screen(ctx);
    MessageRecorder messages;
    screen.show();
    // With no choice made, the screen opens on the bookCode template.
    QCOMPARE(screen.templateName(), "bookCode");
    QCOMPARE(screen.recordCount(), 31);
    QCOMPARE(screen.pageCount(), 2);
    test::keepScreenshot(screen, "book_labels");
    // A spine-label choice draws again at once with the same records.
    screen.findChild<QAbstractButton *>("suoshuhao")->click();
    QCOMPARE(screen.templateName(), "suoshuhao");
    QCOMPARE(screen.recordCount(), 31);
    QCOMPARE(screen.pageCount(), 1);
    // Only the even-numbered books are filed under TP311, so 15 of the 31 remain.
    screen.showClass("TP");
    QCOMPARE(screen.recordCount(), 15);
    // The condition is built through query::Condition and passed to the screen as SQL text; it
    // matches only the last book.
    screen.showCondition(query::Condition::parse("书籍资料", "书籍编号='B0031'").sql());
    QCOMPARE(screen.recordCount(), 1);
    screen.findChild<QPushButton *>("showAll")->click();
    QCOMPARE(screen.recordCount(), 31);
    // The whole run, choices and filters included, must raise no message box.
    QCOMPARE(messages.texts(), QStringList());
}

// R1 has a photo and R2 a null image. The note must name only R2, and only once the photo-card
// template is chosen.
void TestLabelScreens::readerCardsSayWhoHasNoPhoto()
{
    APP_LIBRARY(lib);
    AppContext &ctx = lib.start();
    ctx.setOperator(Operator {"管理员", allRights()});
    installDefaultTemplates(ctx.dm().library());
    lib.db->exec(QStringLiteral(R"(insert into "读者资料" ("读者编号","读者姓名","读者类型","单位部门","image")
        values ('R1','张三','学生','三年级一班',?),('R2','李四','教师','语文组',null))"),
        {photo()});
    TfrmAllreader screen(ctx);
    MessageRecorder messages;
    screen.show();
    QCOMPARE(screen.templateName(), "readercode");
    // The default readercode template does not use photos, so no note is shown for R2.
    QCOMPARE(screen.note(), QString());
    screen.chooseTemplate("reader");
    QCOMPARE(screen.pageCount(), 1);
    QVERIFY2(
        screen.note().contains("以下读者没有可用的照片") && screen.note().endsWith("R2"), qPrintable(screen.note()));
    test::keepScreenshot(screen, "reader_cards");
    QCOMPARE(messages.texts(), QStringList());
}

// Checks the custom bar code screen: how it checks its input, the question before adding to a
// table that has rows, and the question before clearing.
void TestLabelScreens::customCodesScreen()
{
    APP_LIBRARY(lib);
    AppContext &ctx = lib.start();
    ctx.setOperator(Operator {"管理员", allRights()});
    TfrmpSelf screen(ctx);
    MessageRecorder messages;
    screen.show();
    // The cursor starts in the width box.
    QCOMPARE(screen.focusWidget(), screen.findChild<QLineEdit *>("width"));
    const auto type = [&](const char *box, const QString &text) { screen.findChild<QLineEdit *>(box)->setText(text); };
    type("width", "10");
    type("start", "x");
    // A start value that is not a number is refused with a message, and the cursor moves to the
    // start box.
    screen.generate();
    QCOMPARE(messages.texts(), QStringList {"起始数值输入错误！"});
    QCOMPARE(messages.shown[0].title, "提示");
    QCOMPARE(screen.focusWidget(), screen.findChild<QLineEdit *>("start"));

    messages.shown.clear();
    type("start", "1");
    type("prefix", "B");
    type("top", "城南图书馆");
    type("count", "3");
    screen.generate();
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(screen.grid()->rowCount(), 3);
    // The width counts the prefix: width 10, prefix B and start 1 give B followed by nine digits,
    // B000000001.
    QCOMPARE(screen.grid()->model()->data(screen.grid()->model()->index(0, 1)).toString(), "B000000001");

    // A table with rows asks first; No adds nothing.
    messages.answer = false;
    // The table already holds three codes, so generate asks first; the No answer leaves the count
    // at 3.
    screen.generate();
    QCOMPARE(messages.texts(), QStringList {"数据库中有数据，是否继续产生条形码？"});
    QCOMPARE(customCodeCount(*lib.db), 3);
    messages.answer = true;
    type("start", "4");
    screen.generate();
    // The Yes answer adds three more codes from start 4 to the three already there, giving 6 rows.
    QCOMPARE(screen.grid()->rowCount(), 6);

    // 清空数据 asks before it empties the table.
    messages.shown.clear();
    messages.answer = false;
    // The No answer to the clearing question must leave all six codes in the table.
    screen.clear();
    QCOMPARE(customCodeCount(*lib.db), 6);
    messages.answer = true;
    screen.clear();
    QCOMPARE(customCodeCount(*lib.db), 0);
    QCOMPARE(screen.grid()->rowCount(), 0);
    QCOMPARE(messages.texts().last(), "数据清空完毕！");
}

// Drives the preview's find over 31 book labels, which fill two pages.
void TestLabelScreens::previewFindsText()
{
    APP_LIBRARY(lib);
    addBooks(*lib.db, 31);
    const LabelTemplate t = shippedTemplate("bookCode");
    auto records = std::make_shared<TableLabelRecords>(*lib.db, LabelSource::Books);
    // The note callback dereferences dialog, so the pointer must be set before anything renders.
    // It is set on the next statement, before show.
    ui::TfrmYulan *dialog = nullptr;
    ui::TfrmYulan preview(
        ui::labelRenderer(t, records, [&](const RenderSummary &s) { dialog->setNote(ui::labelRunNote(s)); }));
    dialog = &preview;
    preview.printer()->setPageLayout(templatePageLayout(t));
    // The find function searches the template and records directly, not the drawn pages; it
    // captures both by value so it can outlive this scope.
    preview.setFindFunction([t, records](const QString &text) { return pagesWithText(t, *records, text); });
    preview.show();
    QApplication::processEvents();
    QCOMPARE(preview.pageCount(), 2);
    QCOMPARE(preview.currentPage(), 1);
    QVERIFY(preview.findNext("书名31"));
    QCOMPARE(preview.currentPage(), 2);
    // Found on both pages: from the last it goes round to the first.
    QVERIFY(preview.findNext("b00"));
    QCOMPARE(preview.currentPage(), 1);
    // A failed search leaves the current page as it was.
    QVERIFY(!preview.findNext("没有的书"));
    QCOMPARE(preview.currentPage(), 1);
    preview.setZoomPercent(50);
    preview.showTwoPages();
    // Zoom and two-page view change only the display, so no note appears.
    QCOMPARE(preview.note(), QString());
}

// Opens the designer without a template file, edits the sheet, and checks that saving refuses an
// oversize sheet and writes a valid one.
void TestLabelScreens::designerSavesTemplate()
{
    APP_LIBRARY(lib);
    AppContext &ctx = lib.start();
    ctx.setOperator(Operator {"管理员", allRights()});
    addBooks(*lib.db, 5);
    MessageRecorder messages;
    ui::TfrmLabelDesign designer(ctx);
    QVERIFY(designer.openTemplate("fenlei_name", std::make_shared<TableLabelRecords>(*lib.db, LabelSource::Books)));
    // No template file yet: the shipped one, and the operator is told.
    QCOMPARE(messages.texts(), QStringList {"模板文件 report/fenlei_name.json 不存在，使用系统自带的模板。"});
    designer.show();
    // The resize and the event pass let the sheet view draw, so its image is not null.
    designer.resize(1150, 760);
    QApplication::processEvents();
    QVERIFY(!designer.sheetView()->image().isNull());
    designer.findChild<QSpinBox *>("columns")->setValue(4);
    designer.findChild<QPushButton *>("addText")->click();
    auto *text = designer.findChild<QLineEdit *>("text");
    text->setText("馆藏：{书籍编号}");
    // setText does not emit textEdited in Qt, so the test emits it to make the designer take the
    // edited text.
    emit text->textEdited(text->text());
    QCOMPARE(designer.labelTemplate().columns, 4);
    QCOMPARE(designer.labelTemplate().items.last().text, "馆藏：{书籍编号}");
    test::keepScreenshot(designer, "label_designer");
    // Labels past the page's edge cannot be printed: such a sheet is not saved.
    messages.shown.clear();
    designer.findChild<QSpinBox *>("columns")->setValue(9);
    // Nine columns run past the page. Save must fail with a single message and must not create the
    // template file.
    QVERIFY(!designer.save());
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.texts().first().startsWith("标签超出了纸张：每页 9 列"), qPrintable(messages.texts().first()));
    QVERIFY(!QFileInfo::exists(lib.path("report/fenlei_name.json")));
    designer.findChild<QSpinBox *>("columns")->setValue(4);
    messages.shown.clear();
    QVERIFY(designer.save());
    QCOMPARE(messages.texts(), QStringList {"模板已保存！"});
    QStringList warnings;
    // Loading the saved file back must give no warnings and keep both the column count and the new
    // text item.
    const LabelTemplate saved = loadTemplate(ctx.dm().library(), "fenlei_name", &warnings);
    QVERIFY(warnings.isEmpty());
    QCOMPARE(saved.columns, 4);
    QCOMPARE(saved.items.last().text, "馆藏：{书籍编号}");
}

// Checks the label entries on the book, reader, periodical and item list screens, and the refusal
// when the operator lacks the right.
void TestLabelScreens::listScreensOfferLabels()
{
    APP_LIBRARY(lib);
    AppContext &ctx = lib.start();
    ctx.setOperator(Operator {"管理员", allRights()});
    ui::Tfrmbook books(ctx);
    auto *print = books.findChild<QToolButton *>("printLabels");
    QVERIFY(print && print->isEnabled());
    QStringList entries;
    for (QAction *a : print->menu()->actions())
        entries << a->text();
    // The book print menu offers the bar codes, the three spine-label schemes and the custom
    // scheme, in this order.
    QCOMPARE(entries,
        QStringList({"打印书籍条形码", "打印书标--方案1--分类号/种次号", "打印书标--方案2--分类号/种次号/书籍编号",
            "打印书标--方案3--分类号/种次号/书籍名称", "自定义书标方案"}));
    QVERIFY(books.findChild<QToolButton *>("designLabels")->menu()->actions().size() == 5);
    ui::Tfrmreader readers(ctx);
    QCOMPARE(readers.findChild<QToolButton *>("printLabels")->menu()->actions().size(), 2);
    ui::TfrmqiKan periodicals(ctx);
    QVERIFY(periodicals.findChild<QAction *>("printLabels")->isEnabled());
    QVERIFY(periodicals.findChild<QAction *>("designLabels")->isEnabled());
    ui::TfrmYinXiang items(ctx);
    QVERIFY(items.findChild<QAction *>("printLabels")->isEnabled());

    // Without 报表打印 the print entry refuses.
    ctx.setOperator(Operator {"他人", {Right::SystemAdministration}});
    MessageRecorder messages;
    periodicals.findChild<QAction *>("printLabels")->trigger();
    QCOMPARE(messages.texts(), QStringList {"您没有此项操作的权限！"});
}

// Saves labels to PDF from the preview, covering the replace question, the refused places, the
// file permissions and a rendering that fails.
void TestLabelScreens::previewSavesPdfSafely()
{
    APP_LIBRARY(lib);
    addBooks(*lib.db, 3);
    const LabelTemplate t = shippedTemplate("bookCode");
    auto records = std::make_shared<TableLabelRecords>(*lib.db, LabelSource::Books);
    ui::TfrmYulan preview(ui::labelRenderer(t, records, {}));
    preview.printer()->setPageLayout(templatePageLayout(t));
    preview.setLibraryHomes({lib.dir.path()});
    QDir().mkpath(lib.path("out"));
    const QString pdf = lib.path("out/labels.pdf");
    // The old file starts with the PDF header, so it counts as a PDF that may be replaced.
    QVERIFY(test::writeFile(pdf, "%PDF-1.4 the old labels"));
    MessageRecorder messages;

    // A PDF is replaced only when the librarian says so.
    messages.answer = false;
    // The name has no suffix. The question names labels.pdf, so .pdf is added before the existence
    // check.
    QVERIFY(!preview.savePdfTo(lib.path("out/labels")));
    QCOMPARE(messages.texts(), QStringList {"文件已存在，是否替换？\n" + QDir::toNativeSeparators(pdf)});
    QCOMPARE(test::fileContents(pdf), QByteArray("%PDF-1.4 the old labels"));
    messages.answer = true;
    messages.shown.clear();
    QVERIFY(preview.savePdfTo(pdf));
    QCOMPARE(messages.texts().last(), "已保存为PDF文件：" + QDir::toNativeSeparators(pdf));
    // The saved pages must give back all three book codes when read with zbarimg.
    QCOMPARE(test::decodedBarcodes(pdf), QStringList({"B0001", "B0002", "B0003"}));
    // Group and others must have no read or write permission on the saved PDF.
    QVERIFY(test::ownerOnly(pdf));

    // Anything else is refused without a question: the library's own folders, other files.
    QVERIFY(test::writeFile(lib.path("out/list.pdf"), "name,phone\n"));
    // Each of these paths must fail with one message and no question. The backup path reaches its
    // folder through .. from out.
    const QList<std::pair<QString, QString>> refused = {
        {lib.path("excel/labels.pdf"), "不能把PDF文件保存在图书馆的 excel 文件夹中："},
        {lib.path("out/../backup/labels"), "不能把PDF文件保存在图书馆的 backup 文件夹中："},
        {lib.path("log/labels.pdf"), "不能把PDF文件保存在图书馆的 log 文件夹中："},
        {lib.path("out/list.pdf"), "文件已存在且不是PDF文件，不能覆盖："},
    };
    for (const auto &[path, message] : refused) {
        messages.shown.clear();
        QVERIFY(!preview.savePdfTo(path));
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.texts().first().startsWith(message), qPrintable(messages.texts().first()));
    }
    QVERIFY(!QFileInfo::exists(lib.path("excel/labels.pdf")) && !QFileInfo::exists(lib.path("backup/labels.pdf")));
    QCOMPARE(test::fileContents(lib.path("out/list.pdf")), QByteArray("name,phone\n"));
    // A refused or finished save must leave no temporary file in any of these folders, hidden ones
    // included.
    for (const char *folder : {"out", "excel", "backup", "log"})
        QCOMPARE(test::pdfTemporaries(lib.path(folder)), QStringList());

    // A rendering that fails half-way leaves the old file as it was, and says so in Chinese.
    const QByteArray saved = test::fileContents(pdf);
    // This renderer draws a little and then throws, so the save must fail after the replace
    // question has been answered Yes.
    ui::TfrmYulan failing([&](QPrinter *printer) {
        QPainter painter(printer);
        painter.drawText(QPointF(100, 100), "B0001");
        throw std::runtime_error("internal fault");
    });
    messages.shown.clear();
    QVERIFY(!failing.savePdfTo(pdf));
    QCOMPARE(messages.texts(),
        QStringList(
            {"文件已存在，是否替换？\n" + QDir::toNativeSeparators(pdf), "打印时发生意外错误，无法完成打印。"}));
    // The failed render must leave the earlier PDF byte for byte as it was.
    QCOMPARE(test::fileContents(pdf), saved);
    QCOMPARE(test::pdfTemporaries(lib.path("out")), QStringList());
}

void TestLabelScreens::printingIntoAFile()
{
    // The printer dialog can send the labels into a file: the same checks, through a
    // temporary file, and the printer keeps the file name the dialog chose.
    APP_LIBRARY(lib);
    addBooks(*lib.db, 2);
    const LabelTemplate t = shippedTemplate("bookCode");
    auto records = std::make_shared<TableLabelRecords>(*lib.db, LabelSource::Books);
    // A PDF-format printer stands in for the choice of printing to a file in the print dialog.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const auto print = [&] { ui::labelRenderer(t, records, {})(&printer); };
    const QStringList homes {lib.dir.path()};
    MessageRecorder messages;

    printer.setOutputFileName(lib.path("set_ini/labels.pdf"));
    // set_ini is one of the library's own folders, so printThroughFile throws Error and creates no
    // file.
    QVERIFY_THROWS_EXCEPTION(Error, printThroughFile(&printer, homes, print, nullptr));
    QVERIFY(!QFileInfo::exists(lib.path("set_ini/labels.pdf")));

    const QString pdf = lib.path("labels.pdf");
    printer.setOutputFileName(pdf);
    QVERIFY(printThroughFile(&printer, homes, print, nullptr));
    // The output name must be the chosen path again after the print, though the write went through
    // a temporary file.
    QCOMPARE(printer.outputFileName(), pdf);
    QCOMPARE(test::decodedBarcodes(pdf), QStringList({"B0001", "B0002"}));
    QVERIFY(test::ownerOnly(pdf));
    // The file did not exist yet, so no question was asked.
    QVERIFY(messages.texts().isEmpty());

    messages.answer = false;
    // The file now exists, so the No answer to the question stops the print and leaves no
    // temporary file.
    QVERIFY(!printThroughFile(&printer, homes, print, nullptr));
    QCOMPARE(messages.texts(), QStringList {"文件已存在，是否替换？\n" + QDir::toNativeSeparators(pdf)});
    QCOMPARE(test::pdfTemporaries(lib.dir.path()), QStringList());
}

// Saves a bookCode template whose labels run past the page, then checks that both the screen and
// the preview refuse it.
void TestLabelScreens::oversizeLabelsRefused()
{
    APP_LIBRARY(lib);
    AppContext &ctx = lib.start();
    ctx.setOperator(Operator {"管理员", allRights()});
    addBooks(*lib.db, 8);
    LabelTemplate t = shippedTemplate("bookCode");
    t.columns = 2;
    t.rows = 4;
    t.labelSize = QSizeF(150, 60);
    saveTemplate(ctx.dm().library(), t);
    MessageRecorder messages;
    TfrmAllBook screen(ctx);
    screen.show();
    // QTRY_VERIFY keeps processing events until the note appears, since the screen may set it
    // after show returns.
    QTRY_VERIFY(screen.note().startsWith("标签超出了纸张：每页 2 列 4 行"));
    ui::previewLabels(ctx, "bookCode", std::make_shared<TableLabelRecords>(*lib.db, LabelSource::Books), &screen);
    // Opening the preview on the oversize template must give exactly one message.
    QCOMPARE(messages.texts().size(), 1);
    QVERIFY2(messages.texts().first().startsWith("标签超出了纸张："), qPrintable(messages.texts().first()));
}

TUSHU_SCREEN_TEST_MAIN(TestLabelScreens)
#include "tst_label_screens.moc"
