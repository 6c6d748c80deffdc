/*
 * Drives the statistics screens on a started app library: ranking, grouped, class-share, today and
 * money screens, the printed chart report, and the chart's axis and bar labels. Each test fixes
 * the clock at kDay, so date fields default to it and the report's print date is known. Data is
 * written through the statistics fixture before the app starts. Results are read back through the
 * grid's visible columns and footer, the chart's categories and series, and the labelled boxes.
 */
#include "screen_test.h"
#include "app_library.h"
#include "statistics_fixture.h"

#include "class_share_screen.h"
#include "clock.h"
#include "grouped_statistics_screen.h"
#include "list_grid.h"
#include "ranking_screen.h"
#include "statistics_chart.h"
#include "summary_screens.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QBarCategoryAxis>
#include <QTableView>
#include <QValueAxis>

#include <cmath>

using namespace tushu;
using namespace tushu::query;
using namespace tushu::test;
using namespace tushu::test::statistics_fixture;
using apptest::MessageRecorder;

namespace {

// Holds only the statistics and query rights, so the screens are opened by an operator without
// other rights.
const Operator kStatistician {QStringLiteral("统计员"), {Right::Statistics, Right::SystemQuery}};

// The grid's rows as its visible columns show them, "|"-joined, and its footer likewise.
QStringList gridRows(const ListGrid &grid)
{
    QStringList out;
    const GridColumns &cols = grid.columns();
    for (qint64 r = 0; r < grid.rowCount(); ++r) {
        const GridRow row = grid.model()->row(r);
        QStringList cells;
        for (const GridColumn &c : cols)
            if (c.visible)
                cells << cellText(c, row);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QString footer(const ListGrid &grid)
{
    QStringList cells;
    const QStringList texts = grid.footerTexts();
    // Footer texts are indexed over all columns, so hidden ones are skipped by index; a missing
    // text gives an empty cell.
    for (int i = 0; i < grid.columns().size(); ++i)
        if (grid.columns().at(i).visible)
            cells << texts.value(i);
    return cells.join(QLatin1Char('|'));
}

QString box(QLineEdit *edit)
{
    return edit ? edit->text() : QStringLiteral("<none>");
}

} // namespace

class TestStatisticsScreens : public QObject {
    Q_OBJECT

private slots:
    // Fixing the clock makes the screens' default dates kDay; cleanup releases it so later tests
    // see real time.
    void init() { Clock::setFixed(QDateTime(kDay, QTime(10, 0))); }
    void cleanup() { Clock::reset(); }
    void rankingChartAndGrid();
    void rankingRefusesBadCount();
    void groupedByPlaceWithNullGroup();
    void classSharesOneToOne();
    void todayAndMoneySummary();
    void chartReportPdf();
    void countAxisIsWhole_data();
    void countAxisIsWhole();
    void barsShowWholeTicksFullLabelsAndMarks();
};

void TestStatisticsScreens::rankingChartAndGrid()
{
    APP_LIBRARY(lib);
    Database &db = *lib.db;
    // Two copies of one title (3 and 4 loans) rank as one title with 7.
    addBook(db, "B1", "围城", "20", 1, 1, state::kOnShelf, "I247", 3);
    addBook(db, "B2", "围城", "20", 1, 1, state::kOnShelf, "I247", 4);
    for (int i = 0; i < 6; ++i)
        addBook(db, QStringLiteral("C%1").arg(i), QStringLiteral("书%1").arg(i), "10", 1, 1, state::kOnShelf, "T", i);
    AppContext &ctx = lib.start();
    ctx.setOperator(kStatistician);

    ui::TfrmBookSort screen(ctx);
    screen.show();
    QCOMPARE(screen.countEdit()->text(), QString("5"));
    QCOMPARE(screen.fromEdit()->date(), kDay);
    QVERIFY(screen.run());
    QCOMPARE(screen.chart()->categories(), QStringList({"围城", "书5", "书4", "书3", "书2"}));
    QCOMPARE(screen.chart()->seriesValues().value(0).second, QList<qreal>({7, 5, 4, 3, 2}));
    QCOMPARE(screen.chart()->chart()->title(), QString("书籍借阅排行榜"));
    const QStringList rows = gridRows(*screen.grid());
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.first(), QString("围城|7|||I247||"));
    QCOMPARE(footer(*screen.grid()), QString("合计|21|||||"));
    // A title click sorts the grid in memory; the chart keeps its order.
    screen.grid()->sortByColumn(1);
    // Sorting by the count column puts the smallest count first.
    QCOMPARE(gridRows(*screen.grid()).first().section('|', 0, 1), QString("书2|2"));
    QCOMPARE(screen.chart()->categories().first(), QString("围城"));
    keepScreenshot(screen, "book_ranking");

    // Over a range the returns count; the reader rankings say they count book returns only.
    ui::TfrmReaderSort readers(ctx);
    QVERIFY(readers.findChild<QLabel *>("rangeNote"));
    QVERIFY(!screen.findChild<QLabel *>("rangeNote"));
    // With the range chosen, returns are counted instead of loans, and the one return on kDay for
    // C1 is the only row.
    screen.rangeButton()->setChecked(true);
    addReturn(db, "书籍归还清单", "R1", bookId(db, "C1"), kDay);
    QVERIFY(screen.run());
    QCOMPARE(gridRows(*screen.grid()), QStringList({"书1|1|||T||"}));
}

void TestStatisticsScreens::rankingRefusesBadCount()
{
    APP_LIBRARY(lib);
    addBook(*lib.db, "B1", "围城", "20", 1, 1, state::kOnShelf, "I247", 3);
    AppContext &ctx = lib.start();
    ctx.setOperator(kStatistician);
    ui::Tfrmqikansort screen(ctx);
    screen.show();
    MessageRecorder messages;
    // Empty, non-numeric, zero and trailing-SQL counts each fail run() and leave the chart empty.
    // Each records one message, four in all.
    for (const char *bad : {"", "abc", "0", "5;drop table 书籍资料"}) {
        screen.countEdit()->setText(QString::fromUtf8(bad));
        QVERIFY(!screen.run());
        QVERIFY(screen.chart()->seriesValues().isEmpty());
    }
    QCOMPARE(messages.texts().value(0), QString("统计数量必须是1到1000之间的整数！"));
    QCOMPARE(messages.texts().size(), 4);
}

void TestStatisticsScreens::groupedByPlaceWithNullGroup()
{
    APP_LIBRARY(lib);
    Database &db = *lib.db;
    addBook(db, "B1", "甲", "10.00", 3, 3, state::kOnShelf, "I", 1, "A");
    addBook(db, "B2", "乙", "20.00", 2, 1, state::kOnShelf, "I", 2, "A");
    addBook(db, "B3", "丙", "0.10", 3, 3, state::kOnShelf, "I", 0);
    AppContext &ctx = lib.start();
    ctx.setOperator(kStatistician);

    ui::Tfrmbookfenlei screen(ctx);
    // The setting is changed before show(); the hide and show further down pick up the new value.
    ctx.settings().oneToOne = 0;
    screen.show();
    QVERIFY(screen.runBy("存放位置"));
    keepScreenshot(screen, "grouped_statistics");
    QVERIFY(screen.button("存放位置")->isChecked());
    QCOMPARE(screen.grid()->columns().first().title, QString("存放位置"));
    const QStringList rows = gridRows(*screen.grid());
    QVERIFY2(rows.contains("A|￥70.00|5|4|1|3"), qPrintable(rows.join(" / ")));
    // In the grid the NULL group has an empty first cell.
    QVERIFY2(rows.contains("|￥0.30|3|3|0|0"), qPrintable(rows.join(" / ")));
    // The chart names the group without a place "无".
    QVERIFY(screen.chart()->categories().contains("无"));
    QCOMPARE(screen.chart()->seriesValues().size(), 2);
    // The footer shows 2 groups, 70.00 + 0.30 = 70.30, copies 5 + 3 = 8, in library 4 + 3 = 7,
    // lent 1 and loans 3.
    QCOMPARE(footer(*screen.grid()), QString("2|￥70.30|8|7|1|3"));

    // In one-to-one lending the book screen hides what is in and what is out.
    ctx.settings().oneToOne = 1;
    screen.hide();
    screen.show();
    // With the in-library and lent columns hidden, the footer keeps the count, value, copies and
    // loans.
    QCOMPARE(footer(*screen.grid()), QString("2|￥70.30|8|3"));
    ui::TfrmQikanFenLei periodicals(ctx);
    periodicals.show();
    QVERIFY(periodicals.runBy("期刊名称"));
    int shown = 0;
    for (const GridColumn &c : periodicals.grid()->columns())
        shown += c.visible ? 1 : 0;
    // The periodical screen still shows six columns in one-to-one lending.
    QCOMPARE(shown, 6);
}

void TestStatisticsScreens::classSharesOneToOne()
{
    APP_LIBRARY(lib);
    Database &db = *lib.db;
    // Only the two classes inserted here exist, so the grid and the work table have two rows.
    db.exec(R"(delete from "图书类型")");
    db.exec(R"(insert into "图书类型" ("分类号","分类名称","父号") values ('I','文学',0),('T','工业技术',0))");
    addBook(db, "B1", "红楼梦", "20.00", 1, 1, state::kOnShelf, "I247.5");
    addBook(db, "B2", "红楼梦", "20.00", 1, 0, state::kLent, "I247.5");
    addBook(db, "B3", "诗经", "35.50", 1, 1, state::kOnShelf, "I313");
    addBook(db, "B4", "C语言", "50.00", 1, 1, state::kOnShelf, "TP311");
    AppContext &ctx = lib.start();
    ctx.setOperator(kStatistician);
    ctx.settings().oneToOne = 1;
    // The title expression is the one the statistics test passes, so two copies of one title count
    // as one kind.
    ctx.settings().titleColumns = QStringLiteral("[书籍名称]");

    ui::TfrmBookZL screen(ctx);
    screen.show();
    QCOMPARE(screen.fromEdit()->date(), QDate(2010, 11, 23));
    QVERIFY(screen.run());
    QCOMPARE(
        gridRows(*screen.grid()), QStringList({"I-文学|2|3|75.00%|￥75.50|2|1", "T-工业技术|1|1|25.00%|￥50.00|1|0"}));
    // The footer sums each column: kinds 2 + 1 = 3, copies 3 + 1 = 4, value 75.50 + 50.00 =
    // 125.50, on shelf 2 + 1 = 3 and lent 1. The share column is left blank.
    QCOMPARE(footer(*screen.grid()), QString("合计|3|4||￥125.50|3|1"));
    // The chart plots copies per class.
    QCOMPARE(screen.chart()->seriesValues().value(0).second, QList<qreal>({3, 1}));
    // The work table holds the run's rows.
    QCOMPARE(db.scalar(R"(select count(*) from "书籍分类统计")").toInt(), 2);
}

void TestStatisticsScreens::todayAndMoneySummary()
{
    APP_LIBRARY(lib);
    Database &db = *lib.db;
    addBook(db, "B1", "围城", "20", 2, 2);
    addReader(db, "R1", "张三", "学生", "一班");
    addReturn(db, "书籍归还清单", "R1", bookId(db, "B1"), kDay, "2.00", "3.50");
    addReturn(db, "期刊归还清单", "R1", 1, kDay, "0.50", "1.00");
    db.exec(R"(insert into "丢失罚款" ("读者编号","罚款金额","罚款日期") values ('R1',20,?))", {dateToDb(kDay)});
    AppContext &ctx = lib.start();
    ctx.setOperator(kStatistician);

    ui::TfrmToday today(ctx);
    today.show();
    // Today's boxes show B1's two copies entered today, with the periodical box left empty. They
    // also show one new reader, no open loan, one book return, and overdue fines of 3.50 + 1.00 =
    // 4.50 over both return lists.
    QCOMPARE(box(today.box("今日入库书籍:")), QString("2"));
    QCOMPARE(box(today.box("今日入库期刊:")), QString(""));
    QCOMPARE(box(today.box("今日办证读者:")), QString("1"));
    QCOMPARE(box(today.box("今日借出书籍:")), QString("0"));
    QCOMPARE(box(today.box("今日归还书籍:")), QString("1"));
    QCOMPARE(box(today.box("今日超期罚款:")), QString("4.50"));
    QCOMPARE(box(today.box("今日丢失罚款:")), QString("20.00"));

    ui::TfrmFaKuan money(ctx);
    money.show();
    // Before the first run the total box holds a plain 0. A run writes formatted amounts, which is
    // 0.00 when nothing is in range.
    QCOMPARE(box(money.box("合计金额：")), QString("0"));
    QVERIFY(money.run());
    QCOMPARE(box(money.box("书籍超期罚款：")), QString("3.50"));
    QCOMPARE(box(money.box("期刊超期罚款：")), QString("1.00"));
    QCOMPARE(box(money.box("共计超期罚款：")), QString("4.50"));
    QCOMPARE(box(money.box("共计租金金额：")), QString("2.50"));
    QCOMPARE(box(money.box("丢失罚款金额：")), QString("20.00"));
    QCOMPARE(box(money.box("合计金额：")), QString("27.00"));
    // Each chart plots book, periodical and combined amounts: fines 3.5, 1.0 and 4.5, and rents
    // 2.0, 0.5 and 2.5.
    QCOMPARE(money.fineChart()->seriesValues().value(0).second, QList<qreal>({3.5, 1.0, 4.5}));
    QCOMPARE(money.rentChart()->seriesValues().value(0).second, QList<qreal>({2.0, 0.5, 2.5}));
    keepScreenshot(money, "money_summary");

    // A from-date after the to-date gives zeros; a new showing starts afresh.
    money.fromEdit()->setDate(kDay.addDays(1));
    QVERIFY(money.run());
    QCOMPARE(box(money.box("合计金额：")), QString("0.00"));
    // Hiding and showing again resets the total box to 0 and empties the chart.
    money.hide();
    money.show();
    QCOMPARE(box(money.box("合计金额：")), QString("0"));
    QVERIFY(money.fineChart()->seriesValues().isEmpty());
}

void TestStatisticsScreens::chartReportPdf()
{
    APP_LIBRARY(lib);
    Database &db = *lib.db;
    addBook(db, "B1", "围城", "20", 1, 1, state::kOnShelf, "I247", 3);
    addBook(db, "B2", "边城", "20", 1, 1, state::kOnShelf, "I247", 1);
    AppContext &ctx = lib.start();
    ctx.setOperator(kStatistician);
    ui::TfrmBookSort screen(ctx);
    screen.resize(900, 640);
    screen.show();
    QVERIFY(screen.run());

    const QString pdf = lib.path("ranking.pdf");
    {
        // The printer is scoped to this block so that it, and its output file, are finished before
        // the file is read below.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        ui::renderChartReport(&printer, screen.chartReport());
    }
    QProcess text;
    // The PDF is checked with the external pdftotext and pdffonts tools, each given 30 seconds.
    text.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(text.waitForFinished(30000));
    QCOMPARE(text.exitCode(), 0);
    // CJK fonts map some glyphs to their radical code points; compare in the compatible form.
    const QString out = QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // The print date comes from the fixed clock.
    for (const char *expected : {"书籍借阅排行榜", "打印日期：2026-03-09", "围城", "边城", "合计", "借出次数"})
        QVERIFY2(out.contains(QString::fromUtf8(expected).normalized(QString::NormalizationForm_KC)),
            qPrintable(expected + QStringLiteral(" in ") + out));
    // The report's Chinese is set in the Simplified Chinese face, whatever the locale.
    QProcess fonts;
    fonts.start("pdffonts", {pdf});
    QVERIFY(fonts.waitForFinished(30000));
    const QString used = QString::fromUtf8(fonts.readAllStandardOutput());
    // The face is checked by name in the font list, and a Japanese face must not appear in its
    // place.
    QVERIFY2(used.contains("NotoSansCJKsc") || used.contains("Noto Sans CJK SC"), qPrintable(used));
    QVERIFY2(!used.contains("CJKjp") && !used.contains("CJK JP"), qPrintable(used));
}

void TestStatisticsScreens::countAxisIsWhole_data()
{
    QTest::addColumn<qreal>("highest");
    QTest::addColumn<qreal>("top");
    QTest::addColumn<int>("intervals");
    QTest::newRow("nothing") << qreal(0) << qreal(1) << 1;
    QTest::newRow("one") << qreal(1) << qreal(2) << 2;
    QTest::newRow("two") << qreal(2) << qreal(3) << 3;
    // In every row the top is above the highest value with whole-number ticks. For example, 7
    // gives a top of 8 in 4 intervals, 23007 gives 30000 in 6, and 0 still gets a top of 1.
    QTest::newRow("seven") << qreal(7) << qreal(8) << 4;
    QTest::newRow("twenty thousand") << qreal(20000) << qreal(25000) << 5;
    QTest::newRow("today's books") << qreal(23007) << qreal(30000) << 6;
}

void TestStatisticsScreens::countAxisIsWhole()
{
    QFETCH(qreal, highest);
    const ui::CountAxis axis = ui::countAxis(highest);
    QTEST(axis.top, "top");
    QTEST(axis.intervals, "intervals");
    // Every tick a whole number, the highest bar below the top with room for its value.
    QCOMPARE(axis.step(), std::round(axis.step()));
    QVERIFY(axis.top > highest);
}

void TestStatisticsScreens::barsShowWholeTicksFullLabelsAndMarks()
{
    ui::StatisticsChart chart;
    chart.resize(760, 360);
    chart.show();
    const QStringList labels = {"入库书籍", "入库期刊", "办证读者", "借出书籍", "归还书籍", "借出期刊", "归还期刊"};
    chart.showBars("今日数据", labels, {2, 1, 0, 1, 2, 0, 1});
    // Processing events lets the chart lay out before its axes and mark positions are read.
    QApplication::processEvents();
    const auto *y = qobject_cast<QValueAxis *>(chart.chart()->axes(Qt::Vertical).value(0));
    QVERIFY(y);
    // The step is the gap between ticks. With values up to 2 the axis tops out at 3, matching what
    // countAxis gives for 2.
    const qreal step = (y->max() - y->min()) / (y->tickCount() - 1);
    QCOMPARE(step, std::round(step));
    QCOMPARE(y->max(), 3.0);
    auto *x = qobject_cast<QBarCategoryAxis *>(chart.chart()->axes(Qt::Horizontal).value(0));
    QVERIFY(x);
    QVERIFY(!x->truncateLabels());
    QVERIFY(!x->labelsTruncated());
    QCOMPARE(x->categories(), labels);
    // The values are written above the bars, each over its own bar.
    const QList<qreal> values = {2, 1, 0, 1, 2, 0, 1};
    const QList<QPair<QRectF, QString>> marks = chart.valueMarks();
    QCOMPARE(marks.size(), values.size());
    QAbstractSeries *bars = chart.chart()->series().value(0);
    for (int i = 0; i < values.size(); ++i) {
        QCOMPARE(marks.at(i).second, QString::number(values.at(i)));
        const QPointF top = chart.chart()->mapToPosition(QPointF(i, values.at(i)), bars);
        // Scene y grows downward, so a mark whose bottom is at or above the bar top's y sits over
        // its bar. Its centre must also be within one pixel of the bar's x.
        QVERIFY(marks.at(i).first.bottom() <= top.y());
        QVERIFY(qAbs(marks.at(i).first.center().x() - top.x()) < 1);
    }
    keepScreenshot(chart, "today_chart");
}

TUSHU_SCREEN_TEST_MAIN(TestStatisticsScreens)
#include "tst_statistics_screens.moc"
