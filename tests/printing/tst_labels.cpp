/*
 * Tests label printing: checks and numbering of custom codes, the custom code table and who may
 * fill or clear it, template loading, saving and installing with fallback to the shipped
 * templates, the check that labels fit the page, and PDF output whose bar codes and text are read
 * back. Rows come either from memory through RowListRecords or from the library database through
 * TableLabelRecords. They are rendered by writeLabelsPdf, and the returned RenderSummary is
 * compared with what the test helpers find in the file. init runs before every test and empties
 * the book, reader and custom code tables, so rows inserted by one test never reach the next.
 */
#include "custom_barcodes.h"
#include "error.h"
#include "label_records.h"
#include "label_rendering.h"
#include "label_template.h"
#include "pdf_tools.h"
#include "test_database.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QTest>

using namespace tushu;
using namespace tushu::printing;

namespace {

// A one-label sheet with a bar code of the field "code" filling most of it.
LabelTemplate codeSheet(Symbology symbology)
{
    LabelTemplate t;
    t.name = QStringLiteral("zdy");
    t.source = LabelSource::Custom;
    t.pageSize = QSizeF(120, 50);
    t.marginLeft = 5;
    t.marginTop = 5;
    // The label fills the page apart from the margins: 5 + 110 = 115 of 120 mm wide and 5 + 40 =
    // 45 of 50 mm tall. With one column and one row, every code gets a page of its own, which
    // barcodesReadBack relies on when it counts pages.
    t.columns = 1;
    t.rows = 1;
    t.labelSize = QSizeF(110, 40);
    LabelItem bar;
    bar.kind = LabelItem::Kind::Barcode;
    bar.rect = QRectF(5, 5, 100, 30);
    // The placeholder is filled from each row's field "code", the only field codeRows puts in a
    // row.
    bar.text = QStringLiteral("{code}");
    bar.symbology = symbology;
    t.items << bar;
    return t;
}

// Builds one row per code, keyed by "code" to match codeSheet's bar code; an empty list gives no
// rows.
QList<LabelRow> codeRows(const QStringList &codes)
{
    QList<LabelRow> rows;
    for (const QString &c : codes)
        rows.append(LabelRow {{QStringLiteral("code"), c}});
    return rows;
}

// Encodes a 60×80 single-colour image as JPEG bytes, so one reader has a photo that decodes,
// unlike the null value and the plain bytes beside it in readerCardsWithoutPhoto.
QByteArray jpegPhoto()
{
    QImage image(60, 80, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

} // namespace

class TestLabels : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;

private slots:
    // When no database comes back, m_db stays empty and init skips each test.
    void initTestCase() { m_db = test::libraryDatabase(m_dir); }
    void init();

    void validation_data();
    void validation();
    void customCodes_data();
    void customCodes();
    void generateAndClear();

    void shippedTemplatesRoundTrip();
    void loadTemplateFallsBack();
    void templateFaultsInChinese_data();
    void templateFaultsInChinese();
    void labelsMustFitThePage_data();
    void labelsMustFitThePage();
    void installDefaultTemplates();

    void barcodesReadBack_data();
    void barcodesReadBack();
    void codesThatCannotBeDrawn();
    void bookSheets();
    void readerCardsWithoutPhoto();
};

void TestLabels::init()
{
    if (!m_db)
        QSKIP("no database");
    // Deletes every row of the book, reader and custom code tables; the table names go through
    // quoteIdentifier before being put into the SQL text.
    for (const char *table : {"书籍资料", "读者资料", "barcode"})
        m_db->exec(QStringLiteral("delete from %1").arg(quoteIdentifier(QString::fromUtf8(table))));
}

void TestLabels::validation_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");
    // Each box is checked in the screen's order: an error in an earlier box wins.
    QTest::newRow("all empty") << ""
                               << ""
                               << ""
                               << "请输入条码宽度！"
                               << "width";
    // A width of only spaces counts as empty, and it wins even though start and count are valid.
    QTest::newRow("width blank") << "  "
                                 << "1"
                                 << "3"
                                 << "请输入条码宽度！"
                                 << "width";
    QTest::newRow("width text") << "abc"
                                << ""
                                << ""
                                << "条码宽度输入错误！"
                                << "width";
    // Only whole numbers pass: 1.5 is refused as a wrong width, not as an empty one.
    QTest::newRow("width decimal") << "1.5"
                                   << "1"
                                   << "3"
                                   << "条码宽度输入错误！"
                                   << "width";
    QTest::newRow("width negative") << "-1"
                                    << "1"
                                    << "3"
                                    << "条码宽度输入错误！"
                                    << "width";
    // 101 is refused while the "width zero" row passes with 0, so the width must lie from 0 to
    // 100.
    QTest::newRow("width too large") << "101"
                                     << "1"
                                     << "3"
                                     << "条码宽度输入错误！"
                                     << "width";
    QTest::newRow("start empty") << "10"
                                 << ""
                                 << ""
                                 << "请输入条码起始数值！"
                                 << "start";
    QTest::newRow("start text") << "10"
                                << "x1"
                                << ""
                                << "起始数值输入错误！"
                                << "start";
    // A negative start is refused; the last row shows that 0 is accepted.
    QTest::newRow("start negative") << "10"
                                    << "-5"
                                    << "3"
                                    << "起始数值输入错误！"
                                    << "start";
    QTest::newRow("count empty") << "10"
                                 << "1"
                                 << ""
                                 << "请输入条码产生数量！"
                                 << "count";
    QTest::newRow("count text") << "10"
                                << "1"
                                << "三"
                                << "条码产生数量输入错误！"
                                << "count";
    // Together with the next two rows this fixes the count's range at 1 to 100000, both ends
    // included.
    QTest::newRow("count zero") << "10"
                                << "1"
                                << "0"
                                << "条码产生数量输入错误！"
                                << "count";
    QTest::newRow("count too many") << "10"
                                    << "1"
                                    << "100001"
                                    << "条码产生数量输入错误！"
                                    << "count";
    QTest::newRow("count at most") << "10"
                                   << "1"
                                   << "100000"
                                   << ""
                                   << "";
    // Zero for both width and start passes the checks; the test then compares run.width with 0.
    QTest::newRow("width zero") << "0"
                                << "0"
                                << "1"
                                << ""
                                << "";
}

void TestLabels::validation()
{
    QFETCH(QString, width);
    QFETCH(QString, start);
    QFETCH(QString, count);
    QFETCH(QString, message);
    QFETCH(QString, field);
    CustomCodeInput input;
    input.width = width;
    input.start = start;
    input.count = count;
    try {
        // A row with an empty message must pass all checks, and the run then holds width and count
        // as parsed integers; a row with a message must throw FieldError naming that message and
        // its box.
        const CustomCodeRun run = printing::checkCustomCodes(input);
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(run.width, width.toInt());
        QCOMPARE(run.count, count.toInt());
    } catch (const FieldError &e) {
        QCOMPARE(e.message(), message);
        QCOMPARE(e.field(), field);
    }
}

void TestLabels::customCodes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("codes");
    // The width covers the whole code, prefix and suffix included: B plus 1 padded to nine digits
    // is B000000001, ten characters.
    QTest::newRow("padded") << 10 << "B"
                            << "" << qint64(1) << 3 << QStringList {"B000000001", "B000000002", "B000000003"};
    // A code longer than the width is kept whole: AB + 123 + X is six characters against a width
    // of 4.
    QTest::newRow("longer than the width") << 4 << "AB"
                                           << "X" << qint64(123) << 1 << QStringList {"AB123X"};
    // 图 is two bytes in GBK: 2 + 4 digits make six.
    QTest::newRow("chinese prefix") << 6 << "图"
                                    << "" << qint64(1) << 1 << QStringList {"图0001"};
    // T + 00098 + -A is 1 + 5 + 2 = 8 characters; at 100 the number takes a third digit and the
    // zeros shrink to keep the total at 8.
    QTest::newRow("prefix and suffix") << 8 << "T"
                                       << "-A" << qint64(98) << 3 << QStringList {"T00098-A", "T00099-A", "T00100-A"};
    // Width 0 means no padding at all, and numbering may start at 0.
    QTest::newRow("no width") << 0 << ""
                              << "" << qint64(0) << 2 << QStringList {"0", "1"};
    // 999 fills the width of 3 exactly; 1000 has one digit more and is not cut.
    QTest::newRow("exact width") << 3 << ""
                                 << "" << qint64(999) << 2 << QStringList {"999", "1000"};
}

void TestLabels::customCodes()
{
    QFETCH(int, width);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QFETCH(qint64, start);
    QFETCH(int, count);
    QFETCH(QStringList, codes);
    CustomCodeRun run;
    run.width = width;
    run.prefix = prefix;
    run.suffix = suffix;
    run.start = start;
    run.count = count;
    QCOMPARE(printing::customCodes(run), codes);
}

void TestLabels::generateAndClear()
{
    // These values give B000000001 to B000000003 with top text 图书馆 and bottom text 城南分馆, as the
    // expected rows below show.
    CustomCodeInput input {"10", "1", "B", "", "图书馆", "城南分馆", "3"};
    const CustomCodeRun run = printing::checkCustomCodes(input);
    const Operator clerk {QStringLiteral("李四"), {Right::BasicOperations}};
    // A clerk holding only BasicOperations is refused, and the table stays empty.
    QVERIFY(!test::errorOf([&] { generateCustomCodes(*m_db, clerk, run); }).isEmpty());
    QCOMPARE(customCodeCount(*m_db), 0);

    const Operator printer {QStringLiteral("张三"), {Right::ReportPrinting}};
    // ReportPrinting is enough; the call returns how many codes it added.
    QCOMPARE(generateCustomCodes(*m_db, printer, run), 3);
    input.start = QStringLiteral("1001");
    input.count = QStringLiteral("2");
    input.top = QStringLiteral("第二批");
    // The second batch keeps width, prefix and bottom text and changes start, count and top text,
    // so it continues at B000001001. It is added to the table, not put in place of the first: 3 +
    // 2 = 5 rows.
    QCOMPARE(generateCustomCodes(*m_db, printer, printing::checkCustomCodes(input)), 2);
    const QList<CustomCode> rows = customCodeRows(*m_db);
    QStringList codes;
    for (const CustomCode &c : rows)
        codes << c.code + QLatin1Char('/') + c.top + QLatin1Char('/') + c.bottom;
    QCOMPARE(codes,
        QStringList({"B000000001/图书馆/城南分馆", "B000000002/图书馆/城南分馆", "B000000003/图书馆/城南分馆",
            "B000001001/第二批/城南分馆", "B000001002/第二批/城南分馆"}));

    // The custom template over the table prints the codes the table holds.
    QTemporaryDir out;
    TableLabelRecords records(*m_db, LabelSource::Custom);
    // The shipped zdy template over the table gives one label per stored row, five in all.
    const RenderSummary s = writeLabelsPdf(shippedTemplate("zdy"), records, out.filePath("zdy.pdf"));
    QCOMPARE(s.labels, 5);
    QCOMPARE(test::decodedBarcodes(out.filePath("zdy.pdf")),
        QStringList({"B000000001", "B000000002", "B000000003", "B000001001", "B000001002"}));
    // The top text of the second batch is printed on its labels.
    QVERIFY(test::pdfText(out.filePath("zdy.pdf")).contains("第二批"));

    // Clearing is refused for the clerk as well, and all five rows remain.
    QVERIFY(!test::errorOf([&] { clearCustomCodes(*m_db, clerk); }).isEmpty());
    QCOMPARE(customCodeCount(*m_db), 5);
    clearCustomCodes(*m_db, printer);
    QCOMPARE(customCodeCount(*m_db), 0);
}

void TestLabels::shippedTemplatesRoundTrip()
{
    // Lookup ignores case: the upper-cased name returns the template under its own spelling and
    // data source.
    for (const QString &name : templateNames()) {
        const LabelTemplate t = shippedTemplate(name.toUpper());
        QCOMPARE(t.name, name);
        QCOMPARE(t.source, templateSource(name));
        QVERIFY2(!t.items.isEmpty(), qPrintable(name));
        // Every label lies on its page.
        const QRectF last = t.labelRect(t.labelsPerPage() - 1);
        QVERIFY2(last.right() <= t.pageSize.width() && last.bottom() <= t.pageSize.height(), qPrintable(name));
        // Serializing, parsing and serializing again gives the same JSON, so no field is lost on
        // the way through fromJson.
        QCOMPARE(LabelTemplate::fromJson(t.toJson()).toJson(), t.toJson());
    }
    // A name that is a path is refused with the same message as any unknown template.
    QCOMPARE(test::errorOf([] { shippedTemplate("../set_ini/init_ini"); }), "没有这个模板：../set_ini/init_ini");
}

void TestLabels::loadTemplateFallsBack()
{
    QTemporaryDir dir;
    const Library library(dir.path());
    QVERIFY(library.createFolders());
    const QString report = library.path("report");

    QStringList warnings;
    // With no file in report, the shipped template is returned together with one warning naming
    // the file it looked for.
    QCOMPARE(loadTemplate(library, "readercode", &warnings).toJson(), shippedTemplate("readercode").toJson());
    QCOMPARE(warnings, QStringList {"模板文件 report/readercode.json 不存在，使用系统自带的模板。"});

    // The name is matched without regard to case (report\readerCode.frf is report\readercode.frf).
    LabelTemplate edited = shippedTemplate("readercode");
    edited.title = QStringLiteral("改过的读者条码");
    // The file is named ReaderCode.json and is found for the name readerCode.
    QVERIFY(test::writeFile(report + "/ReaderCode.json", QJsonDocument(edited.toJson()).toJson()));
    warnings.clear();
    QCOMPARE(loadTemplate(library, "readerCode", &warnings).title, "改过的读者条码");
    QVERIFY(warnings.isEmpty());
    // Saving writes back to the file found.
    edited.title = QStringLiteral("再改一次");
    saveTemplate(library, edited);
    // Saving writes back into the ReaderCode.json it found, so no second file under another
    // spelling appears.
    QCOMPARE(QDir(report).entryList({"*.json"}), QStringList {"ReaderCode.json"});
    QCOMPARE(loadTemplate(library, "READERCODE").title, "再改一次");

    // Unreadable: broken JSON, a template of another kind of record, an old binary file.
    QVERIFY(test::writeFile(report + "/bookCode.json", "{ not json"));
    // A qikanCode template stored under the name suoshuhao has the wrong data source. The check at
    // the load below sees source Books, which is the shipped suoshuhao coming back.
    LabelTemplate wrongSource = shippedTemplate("qikanCode");
    QVERIFY(test::writeFile(report + "/suoshuhao.json", QJsonDocument(wrongSource.toJson()).toJson()));
    // With no reader.json, the .frf file is picked up and reported as an old-format file, and the
    // shipped reader template is used.
    QVERIFY(test::writeFile(report + "/reader.frf", QByteArray("FRF\x01\x02", 5)));
    warnings.clear();
    QCOMPARE(loadTemplate(library, "bookCode", &warnings).title, shippedTemplate("bookCode").title);
    QCOMPARE(loadTemplate(library, "suoshuhao", &warnings).source, LabelSource::Books);
    QCOMPARE(loadTemplate(library, "reader", &warnings).title, shippedTemplate("reader").title);
    // One warning per failed load, in the order the loads were made.
    QCOMPARE(warnings.size(), 3);
    QVERIFY2(warnings.at(0).startsWith("模板文件格式错误："), qPrintable(warnings.at(0)));
    QVERIFY2(warnings.at(1).startsWith("模板的数据来源与模板名称不符："), qPrintable(warnings.at(1)));
    QVERIFY2(warnings.at(2).startsWith("旧格式的模板文件 ") && warnings.at(2).contains("reader.frf"),
        qPrintable(warnings.at(2)));
    for (const QString &w : warnings)
        QVERIFY(w.endsWith("使用系统自带的模板。"));
    // An unknown name with no file is an error thrown to the caller, not a warning.
    QCOMPARE(test::errorOf([&] { loadTemplate(library, "nosuch"); }), "没有这个模板：nosuch");
}

void TestLabels::templateFaultsInChinese_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("fault");
    QTest::newRow("object not ended") << QByteArray("{\n  \"name\": \"x\",\n  \"title\": \"书标\"\n")
                                      << "第 4 行第 1 列：对象未结束，此处应为逗号或 }";
    QTest::newRow("comma missing") << QByteArray("{\"title\": \"书标\" \"source\": \"books\"}")
                                   << "第 1 行第 17 列：对象未结束，此处应为逗号或 }";
    QTest::newRow("colon missing") << QByteArray("{\n\"title\" \"x\"}") << "第 2 行第 10 列：名称后缺少冒号";
    // Columns count characters, not bytes: {"title": "书 is 12 characters, so its end is column 13,
    // where UTF-8 bytes would give 15.
    QTest::newRow("string not ended") << QByteArray("{\"title\": \"书") << "第 1 行第 13 列：字符串缺少结束的引号";
    QTest::newRow("bad value") << QByteArray("{\"rows\": nope}") << "第 1 行第 12 列：无效的值";
    QTest::newRow("array not ended") << QByteArray("{\"items\": [1, 2}")
                                     << "第 1 行第 17 列：数组未结束，此处应为逗号或 ]";
    QTest::newRow("more after the end") << QByteArray("{}\n{}") << "第 2 行第 1 列：结尾有多余的内容";
    // Valid JSON that is not an object gets a message with no line and column.
    QTest::newRow("an array, not an object") << QByteArray("[1, 2]") << "内容应是以 { 开始的对象";
    QTest::newRow("empty file") << QByteArray() << "第 1 行第 1 列：无效的值";
}

void TestLabels::templateFaultsInChinese()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, fault);
    QTemporaryDir dir;
    const Library library(dir.path());
    QVERIFY(library.createFolders());
    const QString path = library.path("report/bookCode.json");
    QVERIFY(test::writeFile(path, json));
    QStringList warnings;
    QCOMPARE(loadTemplate(library, "bookCode", &warnings).title, shippedTemplate("bookCode").title);
    // The warning quotes the file's path in native separators, followed by the fault in brackets.
    QCOMPARE(warnings,
        QStringList {QStringLiteral("模板文件格式错误：%1（%2），使用系统自带的模板。")
                         .arg(QDir::toNativeSeparators(path), fault)});
}

void TestLabels::labelsMustFitThePage_data()
{
    QTest::addColumn<QSizeF>("label");
    QTest::addColumn<double>("gap");
    QTest::addColumn<bool>("fits");
    // A page of 120×50 mm, margins of 5 mm, 2 columns and 2 rows.
    QTest::newRow("room to spare") << QSizeF(50, 20) << 2.0 << true;
    // 5 + 2×56.5 + 2 = 120 and 5 + 2×21.5 + 2 = 50 both equal the page, so an exact fit passes and
    // only the left and top margins are counted.
    QTest::newRow("to the edge") << QSizeF(56.5, 21.5) << 2.0 << true;
    // 5 + 2×57 + 2 = 121, one millimetre over the 120 of the page.
    QTest::newRow("a column too wide") << QSizeF(57, 21.5) << 2.0 << false;
    // The same labels with a gap of 3: 5 + 113 + 3 = 121.
    QTest::newRow("the gap pushes it over") << QSizeF(56.5, 21.5) << 3.0 << false;
    // 5 + 2×22 + 2 = 51, one millimetre over the 50 of the page.
    QTest::newRow("a row too tall") << QSizeF(50, 22) << 2.0 << false;
    QTest::newRow("a label larger than the page") << QSizeF(130, 60) << 0.0 << false;
}

void TestLabels::labelsMustFitThePage()
{
    QFETCH(QSizeF, label);
    QFETCH(double, gap);
    QFETCH(bool, fits);
    LabelTemplate t = codeSheet(Symbology::Code128);
    t.columns = t.rows = 2;
    t.labelSize = label;
    t.gapX = t.gapY = gap;
    // The bar code is inset 2 mm on every side, so the item stays inside whatever label size the
    // row sets.
    t.items.first().rect = QRectF(2, 2, label.width() - 4, label.height() - 4);
    t.items.first().showText = false;
    QTemporaryDir dir;
    const QString pdf = dir.filePath("labels.pdf");
    // Five rows on four labels per page make two pages: 4 on the first and 1 on the second.
    RowListRecords records(codeRows({"A1", "A2", "A3", "A4", "A5"}));
    if (fits) {
        const RenderSummary s = writeLabelsPdf(t, records, pdf);
        QCOMPARE(s.labels, 5);
        QCOMPARE(s.pages, 2);
        // Every label counted is on a page.
        QCOMPARE(test::decodedBarcodes(pdf), QStringList({"A1", "A2", "A3", "A4", "A5"}));
    } else {
        const QString error = test::errorOf([&] { writeLabelsPdf(t, records, pdf); });
        QVERIFY2(error.startsWith("标签超出了纸张：每页 2 列 2 行的标签连同边距和间距需要 "), qPrintable(error));
        QVERIFY(error.contains("纸张只有 120.0×50.0 毫米"));
        // A refused sheet writes neither the PDF nor any hidden temporary file into the folder.
        QVERIFY(!QFileInfo::exists(pdf));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

void TestLabels::installDefaultTemplates()
{
    QTemporaryDir dir;
    const Library library(dir.path());
    QVERIFY(library.createFolders());
    // A file under the upper-cased name counts as bookCode being present, so it is skipped and its
    // "{}" left untouched.
    QVERIFY(test::writeFile(library.path("report/BOOKCODE.json"), "{}"));
    QStringList expected = templateNames();
    expected.removeOne("bookCode");
    QCOMPARE(printing::installDefaultTemplates(library), expected);
    // A second call finds every template present and installs none.
    QCOMPARE(printing::installDefaultTemplates(library), QStringList());
    QFile kept(library.path("report/BOOKCODE.json"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("{}"));
    QStringList warnings;
    // The installed file loads with no warning and matches the shipped template.
    QCOMPARE(loadTemplate(library, "fenlei_name", &warnings).toJson(), shippedTemplate("fenlei_name").toJson());
    QVERIFY(warnings.isEmpty());
}

void TestLabels::barcodesReadBack_data()
{
    QTest::addColumn<Symbology>("symbology");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("read");
    CustomCodeRun run;
    run.width = 10;
    run.prefix = QStringLiteral("TS");
    run.suffix = QStringLiteral("-A");
    run.start = 7;
    run.count = 2;
    // TS + 000007 + -A is 2 + 6 + 2 = 10 characters, the run's width.
    const QStringList padded = printing::customCodes(run);
    // The read lists hold the codes in sorted order, not the order they were printed in.
    QTest::newRow("code 128") << Symbology::Code128 << QStringList {"B0001", "abc-12.3/X", "0000123"}
                              << QStringList {"0000123", "B0001", "abc-12.3/X"};
    QTest::newRow("code 128 prefix suffix") << Symbology::Code128 << padded << QStringList {"TS000007-A", "TS000008-A"};
    QTest::newRow("code 39") << Symbology::Code39 << QStringList {"B000000001", "AB123X"}
                             << QStringList {"AB123X", "B000000001"};
    QTest::newRow("code 39 prefix suffix") << Symbology::Code39 << padded << QStringList {"TS000007-A", "TS000008-A"};
    // Twelve digits get their check digit; thirteen are kept.
    QTest::newRow("ean 13") << Symbology::Ean13 << QStringList {"978711121382", "6901234567892"}
                            << QStringList {"6901234567892", "9787111213826"};
}

void TestLabels::barcodesReadBack()
{
    QFETCH(Symbology, symbology);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, read);
    QTemporaryDir dir;
    RowListRecords records(codeRows(codes));
    const RenderSummary s = writeLabelsPdf(codeSheet(symbology), records, dir.filePath("codes.pdf"));
    // Every code here must be drawable; the message lists any that were not.
    QVERIFY2(s.badCodes.isEmpty(), qPrintable(s.badCodes.join('\n')));
    // codeSheet holds one label per page, so pages equal the number of codes.
    QCOMPARE(s.pages, codes.size());
    QCOMPARE(test::decodedBarcodes(dir.filePath("codes.pdf")), read);
}

void TestLabels::codesThatCannotBeDrawn()
{
    // A label whose code its bar code kind cannot hold says so on the label and in the
    // summary; the run goes on.
    QTemporaryDir dir;
    // The test expects the Chinese character to make 图0001 undrawable in Code 128, while B0002
    // prints.
    RowListRecords records(codeRows({"图0001", "B0002"}));
    RenderSummary s = writeLabelsPdf(codeSheet(Symbology::Code128), records, dir.filePath("a.pdf"));
    QCOMPARE(s.labels, 2);
    QCOMPARE(s.badCodes.size(), 1);
    // The summary entry begins with the code and a full-width colon.
    QVERIFY2(s.badCodes.first().startsWith("图0001："), qPrintable(s.badCodes.first()));
    QCOMPARE(test::decodedBarcodes(dir.filePath("a.pdf")), QStringList {"B0002"});
    QVERIFY(test::pdfText(dir.filePath("a.pdf")).contains("条码无法生成"));
    // 11 digits are too few; 9787111213827 ends in 7 where the ean 13 row shows the check digit is
    // 6; ab is not digits. All three are refused.
    RowListRecords digits(codeRows({"97871112138", "9787111213827", "ab"}));
    s = writeLabelsPdf(codeSheet(Symbology::Ean13), digits, dir.filePath("b.pdf"));
    QCOMPARE(s.badCodes.size(), 3);
}

void TestLabels::bookSheets()
{
    // Books 1 to 20 are class TP311 and books 21 to 31 are I247; the sequence number is 100 + i
    // and the call number is class/sequence.
    for (int i = 1; i <= 31; ++i) {
        const QString classCode = i <= 20 ? QStringLiteral("TP311") : QStringLiteral("I247");
        m_db->exec(QStringLiteral(R"(insert into "书籍资料" ("书籍编号","书籍名称","中图分类","种次号","索书号")
            values (?,?,?,?,?))"),
            {QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("书名%1").arg(i), classCode,
                QString::number(100 + i), classCode + QLatin1Char('/') + QString::number(100 + i)});
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath("books.pdf");
    TableLabelRecords all(*m_db, LabelSource::Books);
    // A 3 × 10 sheet: 31 labels make two pages.
    RenderSummary s = writeLabelsPdf(shippedTemplate("bookCode"), all, pdf);
    QCOMPARE(s.labels, 31);
    QCOMPARE(s.pages, 2);
    QCOMPARE(test::pdfPages(pdf), 2);
    QString text = test::pdfText(pdf);
    // The newline after the title keeps 书名1 from matching inside 书名10 to 书名19.
    QVERIFY(text.contains("书名1\n") && text.contains("书名31\n"));
    // 查找 of the preview: the pages whose labels show a text.
    QCOMPARE(pagesWithText(shippedTemplate("bookCode"), all, "书名31"), QList<int> {2});
    // The lower-case "b00" matches the book numbers on both pages, so the search ignores case.
    QCOMPARE(pagesWithText(shippedTemplate("bookCode"), all, "b00"), (QList<int> {1, 2}));
    QCOMPARE(pagesWithText(shippedTemplate("bookCode"), all, "不在"), QList<int> {});
    QStringList numbers;
    for (int i = 1; i <= 31; ++i)
        numbers << QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0'));
    // All 31 bar codes are read back, none lost at the page break.
    QCOMPARE(test::decodedBarcodes(pdf), numbers);

    // Spine labels of a class: class number, sequence number and book number.
    TableLabelRecords novels = TableLabelRecords::ofClass(*m_db, LabelSource::Books, "I24");
    QCOMPARE(novels.count(), 11);
    s = writeLabelsPdf(shippedTemplate("fenlei_bianhao"), novels, pdf);
    QCOMPARE(s.pages, 1);
    text = test::pdfText(pdf);
    // Book 21 prints as class I247, sequence 121 and number B0021, one per line.
    QVERIFY(text.contains("I247\n121\nB0021"));
    QVERIFY(!text.contains("TP311"));

    // A condition of the query builder.
    TableLabelRecords some(
        *m_db, LabelSource::Books, query::Condition::parse("书籍资料", "种次号='105' or 书籍编号='B0030'").sql());
    s = writeLabelsPdf(shippedTemplate("fenlei_name"), some, pdf);
    QCOMPARE(s.labels, 2);
    text = test::pdfText(pdf);
    QVERIFY(text.contains("TP311\n105\n书名5") && text.contains("I247\n130\n书名30"));
}

void TestLabels::readerCardsWithoutPhoto()
{
    // Three photo cases: a JPEG that decodes, a null byte array, and bytes that are no image.
    const QList<std::pair<QString, QVariant>> readers = {
        {"R001", jpegPhoto()},
        {"R002", QVariant(QMetaType(QMetaType::QByteArray))},
        {"R003", QByteArray("not a picture")},
    };
    for (const auto &[number, photo] : readers)
        m_db->exec(
            QStringLiteral(R"(insert into "读者资料" ("读者编号","读者姓名","单位部门","image") values (?,?,?,?))"),
            {number, QStringLiteral("读者") + number, QStringLiteral("三年级"), photo});
    QTemporaryDir dir;
    const QString pdf = dir.filePath("cards.pdf");
    TableLabelRecords records(*m_db, LabelSource::Readers);
    const RenderSummary s = writeLabelsPdf(shippedTemplate("reader"), records, pdf);
    QCOMPARE(s.labels, 3);
    // R002 and R003 are reported as having no usable photo, yet the next line shows they still get
    // cards.
    QCOMPARE(s.withoutPhoto, QStringList({"R002", "R003"}));
    QCOMPARE(test::decodedBarcodes(pdf), QStringList({"R001", "R002", "R003"}));
    const QString text = test::pdfText(pdf);
    QVERIFY(text.contains("读者借阅证") && text.contains("姓名:读者R003"));
}

QTEST_MAIN(TestLabels)
#include "tst_labels.moc"
