/*
 * Tests the book list grid against a temporary library database: cell and value formatting,
 * header-click sorting, footer totals, row tints, saved column layouts, export to xlsx, text, HTML
 * and RTF, PDF printing, the column chooser, print preview, wait windows and the paged model's
 * cache limit. initTestCase fills the 书籍资料 table with kBooks generated books and a separate bulk
 * table, and records the expected price and copy totals. Most tests build a fresh grid through
 * makeGrid, which applies the designed columns, the lent-row colour hook and the book query in
 * that order. A message handler installed once stores every message and answers with m_answer, so
 * tests can check dialog texts and choose Yes or No.
 */
#include "screen_test.h"
#include "clock.h"
#include "states.h"
#include "wait_window.h"
#include "database.h"
#include "grid_export.h"
#include "grid_layout.h"
#include "grid_print.h"
#include "list_grid.h"
#include "library.h"
#include "messages.h"
#include "money.h"
#include "paged_model.h"
#include "column_chooser.h"
#include "test_database.h"
#include "list_print_preview.h"
#include "print_preview.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

using namespace tushu::ui;

using namespace tushu;
using namespace tushu::query;

namespace {

// Row count of 书籍资料; the generators below are defined for 1..kBooks, and several checks expect
// exactly this many rows, header lines or pages' worth of data.
constexpr int kBooks = 300;
// Row count of the bulk table, large enough that reading it all must evict pages from the model's
// cache.
constexpr int kBulkRows = 20000;

// Background the row colour hook returns for lent books; rowColours compares against this exact
// value.
const QColor kLent(255, 202, 202);

// Book i (1-based) of the generated collection.
QString bookNo(int i)
{
    // Zero-pads to four digits, so bookNo(7) is "B0007" and text order of the keys matches numeric
    // order up to 9999 books.
    return QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0'));
}
// Titles are a permutation of 书名000..书名299, so no order of the key is the title order.
QString bookTitle(int i)
{
    // 37 shares no factor with 300, so each i in 1..300 gets a distinct number: book 1 is 书名037,
    // book 2 书名074, book 300 书名000, and book 227 is 书名299 because 227 * 37 = 8399, which leaves
    // 299 after dividing by 300.
    return QStringLiteral("书名%1").arg((i * 37) % kBooks, 3, 10, QLatin1Char('0'));
}
qint64 bookPriceFen(int i)
{
    // Prices in fen: book 1 costs 123450 (￥1,234.50, the only one needing a thousands separator),
    // book 2 costs 2 * 100 + 25 = 225 (￥2.25), and every multiple of 50 costs just 25, which is
    // the lowest price.
    return i == 1 ? 123450 : (i % 50) * 100 + 25;
}
int bookCopies(int i)
{
    // One to five copies; book 1 has 1 % 5 + 1 = 2.
    return i % 5 + 1;
}
bool bookLent(int i)
{
    // Books 3, 10, 17 and so on up to 297 are lent, 43 books in all.
    return i % 7 == 3;
}
QString bookAuthor(int i)
{
    // One author with the characters every text format has to escape.
    return i == 2 ? QStringLiteral("<C++> & \"Qt\" {x}") : QStringLiteral("作者%1").arg(i);
}

// One message caught by the handler in initTestCase, kept so tests can compare kind, title and
// text.
struct Message {
    ui::MessageKind kind;
    QString title;
    QString text;
};

QString findPythonWithOpenpyxl()
{
    // Tries the fixed system path first, then whatever python3 the search path finds.
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        // A candidate counts only if importing openpyxl exits normally with code 0 within 30
        // seconds; a crash, timeout or missing module moves on.
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return candidate;
    }
    // Empty means no usable interpreter, which makes exportXlsx skip.
    return QString();
}

} // namespace

// Each private slot is a test case; the data slots feed the same-named test once per row.
class TestListGrid : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Null when test::libraryDatabase cannot create the database, in which case init skips every
    // test.
    std::unique_ptr<Database> m_db;
    // Sum of all generated prices in fen and of all copies, filled while inserting so footer and
    // export checks need not re-add them.
    qint64 m_priceSum = 0;
    qint64 m_copiesSum = 0;
    // Every message the handler received; init clears it before each test.
    QList<Message> m_messages;
    // What the message handler returns to the code that asked; false answers No, and init resets
    // it before each test.
    bool m_answer = false;

    static RecordQuery bookQuery()
    {
        // The order by key makes the default row order B0001..B0300, so row r of the model is book
        // r + 1 in cellText and rowColours.
        RecordQuery q;
        q.columns = QStringLiteral("*");
        q.from = QStringLiteral("\"书籍资料\"");
        q.orderBy = QStringLiteral("\"书籍编号\"");
        q.keyColumn = QStringLiteral("\"ID\"");
        return q;
    }

    static GridColumns designedColumns()
    {
        // Tests address these by position: 0 row number, 1 key, 2 title with a count footer, 3
        // author, 4 price with a money sum, 5 copies with an integer sum, 6 date, 7 status.
        return {
            GridColumn::rowNumber().withFooter(FooterKind::Text, QStringLiteral("合计")),
            GridColumn(QStringLiteral("书籍编号"), QStringLiteral("书籍编号"), 90),
            GridColumn(QStringLiteral("书籍名称"), QStringLiteral("书籍名称"), 160).withFooter(FooterKind::Count),
            GridColumn(QStringLiteral("作者信息"), QStringLiteral("作者"), 100),
            GridColumn(QStringLiteral("书籍价格"), QStringLiteral("价格"), 80, ColumnFormat::Money)
                .withFooter(FooterKind::Sum),
            GridColumn(QStringLiteral("藏书总量"), QStringLiteral("总量"), 60, ColumnFormat::Integer)
                .withFooter(FooterKind::Sum),
            GridColumn(QStringLiteral("入库时间"), QStringLiteral("入库时间"), 90, ColumnFormat::Date),
            GridColumn(QStringLiteral("在馆状态"), QStringLiteral("状态"), 60),
        };
    }

    std::unique_ptr<ListGrid> makeGrid(const Library *library = nullptr)
    {
        // Each call builds a new grid on the shared database, so sort, layout and column changes
        // in one test do not reach another.
        auto grid = std::make_unique<ListGrid>(*m_db);
        // Only layout tests pass a library; without one no layout file is read or written.
        if (library)
            grid->setLayoutFile(*library, QStringLiteral("book"));
        grid->setColumns(designedColumns());
        grid->setReportTitle(QStringLiteral("书籍资料列表"));
        // Rows whose status equals state::kLent get kLent; std::nullopt leaves the grid's own tint
        // in place.
        grid->setRowColour([](const GridRow &row) -> std::optional<QColor> {
            if (row.value(QStringLiteral("在馆状态")).toString() == state::kLent)
                return kLent;
            return std::nullopt;
        });
        // Set last, after the columns and the hook, so the first load already uses them.
        grid->setQuery(bookQuery());
        return grid;
    }

    static QStringList titlesOf(const GridColumns &columns)
    {
        QStringList out;
        for (const GridColumn &c : columns)
            out << c.title;
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A null database returns early without inserting or installing the handler; init then
        // skips each test.
        m_db = test::libraryDatabase(m_dir);
        if (!m_db)
            return;
        // All kBooks inserts and the bulk table happen in one transaction, committed once at the
        // end.
        Transaction t(*m_db);
        for (int i = 1; i <= kBooks; ++i) {
            m_db->exec(
                QStringLiteral("insert into \"书籍资料\" (\"书籍编号\", \"书籍名称\", \"作者信息\", \"书籍价格\", "
                               "\"藏书总量\", \"入库时间\", \"在馆状态\") values (?, ?, ?, ?, ?, ?, ?)"),
                {bookNo(i), bookTitle(i), bookAuthor(i), Money::fromFen(bookPriceFen(i)).toDb(), bookCopies(i),
                    QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate), bookLent(i) ? state::kLent : state::kOnShelf});
            m_priceSum += bookPriceFen(i);
            m_copiesSum += bookCopies(i);
        }
        m_db->exec(QStringLiteral("create table bulk (id integer primary key, name text)"));
        // A recursive CTE counts 1..kBulkRows, so bulk row i has id i and name "row i", which
        // pageCacheStaysBounded checks row by row.
        m_db->exec(QStringLiteral("insert into bulk (id, name) with recursive n(i) as (select 1 union all "
                                  "select i + 1 from n where i < %1) select i, 'row ' || i from n")
                       .arg(kBulkRows));
        t.commit();
        // Replaces any dialog with a record plus the current m_answer, so tests run without user
        // input.
        ui::setMessageHandler([this](ui::MessageKind kind, const QString &title, const QString &text) {
            m_messages.append({kind, title, text});
            return m_answer;
        });
    }

    // Clears the handler so nothing keeps calling a lambda that captures this after the test
    // object is gone.
    void cleanupTestCase() { ui::setMessageHandler({}); }

    void init()
    {
        if (!m_db)
            QSKIP("no database");
        m_messages.clear();
        m_answer = false;
    }

    void cellText_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("first number") << 0 << 0 << "1";
        // Row number of the last row is kBooks, so numbering covers every row and not only the
        // cached ones.
        QTest::newRow("last number") << kBooks - 1 << 0 << QString::number(kBooks);
        QTest::newRow("first key") << 0 << 1 << bookNo(1);
        QTest::newRow("last key") << kBooks - 1 << 1 << bookNo(kBooks);
        // Book 1's 123450 fen shows the currency sign, a grouping comma and two decimals.
        QTest::newRow("money with separator") << 0 << 4 << "￥1,234.50";
        QTest::newRow("money") << 1 << 4 << "￥2.25";
        QTest::newRow("integer") << 0 << 5 << "2";
        QTest::newRow("date") << 0 << 6 << "2024-01-02";
        // Row 2 is book 3, the first lent book.
        QTest::newRow("text") << 2 << 7 << state::kLent;
    }

    void cellText()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        auto grid = makeGrid();
        PagedQueryModel *model = grid->model();
        QCOMPARE(model->rowCount(), kBooks);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("序号"));
        // Column 0's header is the row number column's title; data comes through the default
        // display role.
        QCOMPARE(model->data(model->index(row, column)).toString(), text);
    }

    void valueFormats_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("text");
        // Money is accepted as text; "1234567.8" gains two groups and a second decimal.
        QTest::newRow("money millions") << QVariant(QStringLiteral("1234567.8")) << int(ColumnFormat::Money)
                                        << "￥1,234,567.80";
        // The minus sign goes before the currency sign, and a null value gives an empty string
        // rather than ￥0.00.
        QTest::newRow("money negative") << QVariant(-0.05) << int(ColumnFormat::Money) << "-￥0.05";
        QTest::newRow("money three digits") << QVariant(999) << int(ColumnFormat::Money) << "￥999.00";
        QTest::newRow("money null") << QVariant() << int(ColumnFormat::Money) << "";
        // Only the date part of a date-time string is kept.
        QTest::newRow("date text with time")
            << QVariant(QStringLiteral("2024-03-01 09:30:00")) << int(ColumnFormat::Date) << "2024-03-01";
        QTest::newRow("integer from text") << QVariant(QStringLiteral("12")) << int(ColumnFormat::Integer) << "12";
        QTest::newRow("integer from real") << QVariant(7.0) << int(ColumnFormat::Integer) << "7";
    }

    void valueFormats()
    {
        QFETCH(QVariant, value);
        QFETCH(int, format);
        QFETCH(QString, text);
        QCOMPARE(formatValue(value, ColumnFormat(format)), text);
    }

    void titleClickSortsAlternately()
    {
        auto grid = makeGrid();
        grid->resize(900, 400);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        QHeaderView *header = grid->view()->horizontalHeader();
        PagedQueryModel *model = grid->model();
        // Clicks the middle of the section in header viewport coordinates, the way a user would.
        auto click = [&](int column) {
            const QPoint at(
                header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        };
        auto first = [&](int column) { return model->data(model->index(0, column)).toString(); };
        // Lowest title belongs to book 300 and the highest, 书名299, to book 227, neither of which
        // is first by key, so the first cell shows whether sorting ran.
        const QString lowest = QStringLiteral("书名000");
        const QString highest = QStringLiteral("书名%1").arg(kBooks - 1);

        click(2);
        QCOMPARE(first(2), lowest);
        QVERIFY(model->sortAscending());
        QCOMPARE(header->sortIndicatorSection(), 2);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        click(2);
        QCOMPARE(first(2), highest);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        click(2);
        QCOMPARE(first(2), lowest);
        // Another column starts ascending; coming back goes on alternating where it was.
        click(1);
        QCOMPARE(first(1), bookNo(1));
        QCOMPARE(header->sortIndicatorSection(), 1);
        // Column 2 was last ascending, so coming back to it sorts descending.
        click(2);
        QCOMPARE(first(2), highest);
        QCOMPARE(model->rowCount(), kBooks);
        // The row numbers follow the new order.
        QCOMPARE(first(0), QStringLiteral("1"));
    }

    void footerTotals_data()
    {
        QTest::addColumn<bool>("lentOnly");
        QTest::newRow("all books") << false;
        QTest::newRow("filtered") << true;
    }

    void footerTotals()
    {
        QFETCH(bool, lentOnly);
        auto grid = makeGrid();
        RecordQuery q = bookQuery();
        // Unfiltered expectations come from the sums taken at insert time; the filtered case
        // recounts from the generators, giving 43 books.
        qint64 count = kBooks, price = m_priceSum, copies = m_copiesSum;
        if (lentOnly) {
            // The bound value goes with the clause, so the status text is not spliced into the
            // SQL.
            q.where({QStringLiteral("\"在馆状态\" = ?"), {state::kLent}});
            count = price = copies = 0;
            for (int i = 1; i <= kBooks; ++i) {
                if (bookLent(i)) {
                    ++count;
                    price += bookPriceFen(i);
                    copies += bookCopies(i);
                }
            }
        }
        // The page cache holds far fewer rows than the result: the totals come from SQL.
        grid->model()->setPageSize(20);
        grid->model()->setMaxCachedPages(2);
        grid->setQuery(q);
        // Column 0 shows its fixed text, column 6 has no footer and so shows an empty string.
        QCOMPARE(grid->footerText(0), QStringLiteral("合计"));
        QCOMPARE(grid->footerText(2), QString::number(count));
        QCOMPARE(grid->footerText(4), formatMoneyText(price));
        QCOMPARE(grid->footerText(5), QString::number(copies));
        QCOMPARE(grid->footerText(6), QString());
    }

    // A field the source does not hold by that name (an alias here, a column two tables of a
    // join hold in the lists) is sorted and summed through the query's expression of it.
    void aliasedFieldSortsAndSums()
    {
        ListGrid grid(*m_db);
        // The result holds only the aliases 书号 and 标价, neither of which is a column of the table.
        grid.setColumns({GridColumn(QStringLiteral("书号"), QStringLiteral("书号"), 90),
            GridColumn(QStringLiteral("标价"), QStringLiteral("标价"), 80, ColumnFormat::Money)
                .withFooter(FooterKind::Sum)});
        RecordQuery q = bookQuery();
        q.columns = QStringLiteral("\"书籍编号\" as \"书号\", \"书籍价格\" as \"标价\"");
        // Maps the alias back to the table column so sum and order by can use an expression the
        // database knows.
        q.fieldExpressions.insert(QStringLiteral("标价"), QStringLiteral("\"书籍价格\""));
        grid.setQuery(q);
        QCOMPARE(grid.footerText(2), formatMoneyText(m_priceSum));
        // The strict comparison keeps the first lowest price, book 50 at 25 fen; books 100, 150
        // and so on cost the same, so the ascending check expects ties to come out in key order.
        int cheapest = 1;
        for (int i = 1; i <= kBooks; ++i)
            if (bookPriceFen(i) < bookPriceFen(cheapest))
                cheapest = i;
        grid.model()->sortBy(QStringLiteral("标价"), true);
        QCOMPARE(grid.model()->row(0).value(QStringLiteral("书号")).toString(), bookNo(cheapest));
        grid.model()->sortBy(QStringLiteral("标价"), false);
        // Book 1 alone costs more than 4925 fen, so it heads the descending order.
        QCOMPARE(grid.model()->row(0).value(QStringLiteral("书号")).toString(), bookNo(1));
    }

    // Rows that cannot be read leave the reason over the grid, never an empty list that looks
    // as if the records were gone; the next read that works takes it away.
    void unreadableRowsSayWhy()
    {
        ListGrid grid(*m_db);
        RecordQuery q = bookQuery();
        // A table that does not exist makes the read fail inside setQuery.
        q.from = QStringLiteral("\"没有这张表\"");
        QString message;
        // The failure still reaches the caller as a DbError; its message is then compared with the
        // label the grid shows.
        try {
            grid.setQuery(q);
        } catch (const DbError &e) {
            message = e.message();
        }
        QVERIFY(!message.isEmpty());
        const auto *why = grid.findChild<QLabel *>(QStringLiteral("readFailure"));
        QVERIFY(why);
        QCOMPARE(why->text(), message);
        QVERIFY(!why->isHidden());
        grid.setQuery(bookQuery());
        QVERIFY(why->isHidden());
        // The successful query both hides the label and loads the full row count.
        QCOMPARE(grid.rowCount(), qint64(kBooks));
    }

    void rowColours_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QColor>("colour");
        const QColor odd = PagedQueryModel::oddRowColour();
        const QColor firstColumn = PagedQueryModel::firstColumnColour();
        QTest::newRow("odd row") << 0 << 1 << odd;
        QTest::newRow("even row") << 1 << 1 << QColor();
        // Row 2 is odd-numbered (row number 3) and lent; the hook colour wins over the odd tint.
        QTest::newRow("hook over odd tint") << 2 << 1 << kLent; // book 3, row number 3
        QTest::newRow("hook on even row") << 9 << 3 << kLent; // book 10, row number 10
        // The first column's tint wins over the hook and over the plain even row.
        QTest::newRow("first column over hook") << 2 << 0 << firstColumn;
        QTest::newRow("first column on even row") << 1 << 0 << firstColumn;
    }

    void rowColours()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QColor, colour);
        auto grid = makeGrid();
        const QVariant v = grid->model()->data(grid->model()->index(row, column), Qt::BackgroundRole);
        QCOMPARE(v.isValid() ? v.value<QColor>() : QColor(), colour);
    }

    void firstVisibleColumnIsTinted()
    {
        auto grid = makeGrid();
        GridColumns cols = grid->columns();
        // Hiding the row number column makes column 1 the first visible one, and it takes the
        // first-column tint.
        cols[0].visible = false;
        grid->applyColumns(cols);
        QCOMPARE(grid->model()->data(grid->model()->index(1, 1), Qt::BackgroundRole).value<QColor>(),
            PagedQueryModel::firstColumnColour());
        QVERIFY(grid->view()->isColumnHidden(0));
    }

    void layoutRoundTrip()
    {
        QTemporaryDir home;
        Library library(home.path());
        QVERIFY(library.createFolders());
        // The saved file and the working file are two paths for one layout name; saveLayout writes
        // only the working one.
        const QString saved = library.layoutPath(QStringLiteral("book"), false);
        const QString working = library.layoutPath(QStringLiteral("book"), true);

        auto first = makeGrid(&library);
        first->show();
        QCOMPARE(titlesOf(first->columns()), titlesOf(designedColumns()));
        GridColumns chosen = first->columns();
        chosen[2].title = QStringLiteral("题名");
        chosen[2].width = 222;
        chosen[3].visible = false;
        chosen.move(4, 1); // the price next to the row number
        first->applyColumns(chosen);
        // Writes the working file; the checks after it show the saved path is untouched until
        // promoteLayoutFiles.
        first->saveLayout();
        QVERIFY(QFileInfo::exists(working));
        QVERIFY(!QFileInfo::exists(saved));

        // Promotion moves the working file to the saved path, as the next two checks show.
        library.promoteLayoutFiles();
        QVERIFY(QFileInfo::exists(saved));
        QVERIFY(!QFileInfo::exists(working));

        // A new grid with the same library reads the promoted layout when shown.
        auto next = makeGrid(&library);
        next->show();
        const GridColumns shown = next->columns();
        QCOMPARE(titlesOf(shown), titlesOf(chosen));
        // After move(4, 1) the order is row number, price, key, title, author, copies, date,
        // status, so the renamed 222-wide title is at 3 and the hidden author at 4.
        QCOMPARE(shown.at(1).field, QStringLiteral("书籍价格"));
        QCOMPARE(shown.at(3).width, 222);
        QCOMPARE(next->view()->columnWidth(3), 222);
        QVERIFY(!shown.at(4).visible);
        QVERIFY(next->view()->isColumnHidden(4));
        // The model follows the layout too: column 1 now holds book 1's price.
        QCOMPARE(next->model()->data(next->model()->index(0, 1)).toString(), QStringLiteral("￥1,234.50"));
        // After the layout is read, the saved file is gone and a working file exists again.
        QVERIFY(!QFileInfo::exists(saved));
        QVERIFY(QFileInfo::exists(working));

        // A later showing in the same run keeps what the grid has.
        next->hide();
        // Changes made while hidden must survive the next show instead of being overwritten from
        // the file.
        GridColumns narrowed = next->columns();
        narrowed[1].width = 55;
        next->applyColumns(narrowed);
        next->show();
        QCOMPARE(next->columns().at(1).width, 55);
    }

    void layoutFitsTheQuery()
    {
        // A layout column the result lacks goes; a designed column the layout lacks comes back hidden.
        GridColumns layout = designedColumns();
        // Drops the author column (作者信息), so price moves from index 4 to 3.
        layout.removeAt(3);
        // A field the query result does not have; merge must drop it.
        layout.append(GridColumn(QStringLiteral("不存在"), QStringLiteral("旧列")));
        const QStringList fields = {QStringLiteral("书籍编号"), QStringLiteral("书籍名称"), QStringLiteral("作者信息"),
            QStringLiteral("书籍价格"), QStringLiteral("藏书总量"), QStringLiteral("入库时间"),
            QStringLiteral("在馆状态")};
        const GridColumns merged = GridLayoutFile::merge(designedColumns(), layout, fields);
        QCOMPARE(merged.size(), designedColumns().size());
        // The missing designed column comes back at the end and hidden, keeping the size at eight.
        QCOMPARE(merged.last().field, QStringLiteral("作者信息"));
        QVERIFY(!merged.last().visible);
        QCOMPARE(merged.at(3).field, QStringLiteral("书籍价格"));
    }

    void unreadableLayoutFallsBack_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray good
            = GridLayoutFile::toJson({GridColumn(QStringLiteral("书籍编号"), QStringLiteral("编号"))});
        QJsonObject root = QJsonDocument::fromJson(good).object();
        QTest::newRow("garbage") << QByteArray("\x01\x02 not a layout");
        QTest::newRow("empty") << QByteArray();
        QJsonObject v2 = root;
        v2.insert(QStringLiteral("version"), 2);
        // Same content with a different version number must be refused.
        QTest::newRow("other version") << QJsonDocument(v2).toJson();
        QByteArray unknown = good;
        // Inserts an extra key before "visible", relying on the written JSON holding that key.
        unknown.replace("\"visible\"", "\"colour\": 1, \"visible\"");
        QTest::newRow("unknown key") << unknown;
        QByteArray wrongType = good;
        // Changes the width bytes only if the JSON holds exactly "width": 80; otherwise the row
        // equals the good document and the fromJson check in the test fails.
        wrongType.replace("\"width\": 80", "\"width\": \"80\"");
        QTest::newRow("width as text") << wrongType;
        // The unaltered document parses, so each refusal in the test comes from the alteration.
        QVERIFY(GridLayoutFile::fromJson(good).has_value());
    }

    void unreadableLayoutFallsBack()
    {
        QFETCH(QByteArray, content);
        QVERIFY(!GridLayoutFile::fromJson(content).has_value());
        QTemporaryDir home;
        Library library(home.path());
        QVERIFY(library.createFolders());
        // Writes the bad bytes to the saved path, which makeGrid's layout file reads on show.
        QFile f(library.layoutPath(QStringLiteral("book"), false));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        auto grid = makeGrid(&library);
        grid->show();
        // A refused layout falls back to every designed column, in order and all visible.
        QCOMPARE(titlesOf(grid->columns()), titlesOf(designedColumns()));
        for (const GridColumn &c : grid->columns())
            QVERIFY(c.visible);
    }

    void exportExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("result");
        QTest::newRow("bare name") << "list" << int(ExportFormat::Xlsx) << "list.xlsx";
        QTest::newRow("has it") << "list.xlsx" << int(ExportFormat::Xlsx) << "list.xlsx";
        // The existing extension is matched without regard to case and kept as typed.
        QTest::newRow("has it in capitals") << "LIST.XLSX" << int(ExportFormat::Xlsx) << "LIST.XLSX";
        // A different extension is not replaced; the right one is added after it.
        QTest::newRow("another extension") << "list.txt" << int(ExportFormat::Xlsx) << "list.txt.xlsx";
        QTest::newRow("text") << "list" << int(ExportFormat::Text) << "list.txt";
        // The dot in the directory name is not taken for an extension.
        QTest::newRow("web page") << "a.b/list" << int(ExportFormat::Html) << "a.b/list.htm";
        QTest::newRow("rich text") << "list.rtf" << int(ExportFormat::Rtf) << "list.rtf";
    }

    void exportExtension()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        QFETCH(QString, result);
        QCOMPARE(withExportSuffix(name, ExportFormat(format)), result);
        // Each format's filter string maps back to the same format.
        QCOMPARE(exportFormatForFilter(exportFilter(ExportFormat(format))), ExportFormat(format));
    }

    void exportDialogFlow()
    {
        QTemporaryDir out;
        auto grid = makeGrid();
        const QString chosen = out.filePath(QStringLiteral("list"));
        // The chooser returns the name without an extension, so runExport must add .xlsx itself;
        // the previous chooser is kept and restored at the end.
        const ExportChooser previous = setExportChooser([&](QWidget *, const QString &suggested) {
            // QCOMPARE returns from the enclosing function on failure, which cannot compile in a
            // lambda returning an optional; the inner void lambda gives it a function of its own.
            [&] { QCOMPARE(suggested, QStringLiteral("书籍资料列表")); }();
            return std::optional<ExportTarget>(ExportTarget {chosen, QStringLiteral("Excel文件(*.xlsx)")});
        });
        const QString path = out.filePath(QStringLiteral("list.xlsx"));
        // Messages show the path with native separators.
        const QString shown = QDir::toNativeSeparators(path);

        // The handler answers No to the question whether to open the file.
        m_answer = false; // do not open the file
        QCOMPARE(runExport(*grid->model(), grid->columns(), grid->reportTitle(), nullptr), path);
        QVERIFY(QFileInfo(path).size() > 0);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.at(0).title, QStringLiteral("提示确认"));
        QCOMPARE(m_messages.at(0).text,
            QStringLiteral("文件导出成功！路径为【") + shown + QStringLiteral("】是否现在打开此文件？"));

        // The file is there now: a No keeps it as it is.
        m_messages.clear();
        // Shrinks the file to 5 bytes so the size afterwards shows whether it was rewritten.
        QFile::resize(path, 5);
        // With the handler still answering No to the replace question, runExport writes nothing
        // and returns an empty path.
        QCOMPARE(runExport(*grid->model(), grid->columns(), grid->reportTitle(), nullptr), QString());
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.at(0).title, QStringLiteral("确认"));
        QCOMPARE(m_messages.at(0).text, QStringLiteral("已经存在此文件【") + shown + QStringLiteral("】，是否替换？"));
        QCOMPARE(QFileInfo(path).size(), 5);
        setExportChooser(previous);
        // The check expects no file with the .part suffix next to the target.
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".part")));
    }

    void exportXlsx()
    {
        const QString python = findPythonWithOpenpyxl();
        if (python.isEmpty())
            QSKIP("no python3 with openpyxl");
        QTemporaryDir out;
        auto grid = makeGrid();
        // Only a few rows are loaded; the export still writes all of them.
        grid->model()->setPageSize(20);
        grid->model()->setMaxCachedPages(2);
        GridColumns cols = grid->columns();
        // Hides the status column; the header row must then list only the seven visible titles.
        cols[7].visible = false;
        const QString path = out.filePath(QStringLiteral("books.xlsx"));
        QVERIFY(exportGrid(*grid->model(), cols, path, ExportFormat::Xlsx));

        // Loads the workbook, prints one JSON object with the row count, header, first data row,
        // its cell types and money format, the last key and book 2's author.
        const char *script = R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
rows = [list(r) for r in ws.iter_rows(values_only=True)]
print(json.dumps({"rows": len(rows), "head": rows[0], "first": [str(v) for v in rows[1]],
                  "price": rows[1][4], "kinds": [type(v).__name__ for v in rows[1]],
                  "moneyFormat": ws.cell(row=2, column=5).number_format,
                  "last": rows[-1][1], "author": rows[2][3]}, ensure_ascii=False))
)";
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QJsonObject r = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        // One header row plus one row per book.
        QCOMPARE(r.value("rows").toInt(), kBooks + 1);
        QStringList head;
        for (const QJsonValue &v : r.value("head").toArray())
            head << v.toString();
        QCOMPARE(head, titlesOf(visibleColumns(cols)));
        // Price is stored as the number 1234.5 with a number format, not as the ￥ text shown in
        // the grid.
        QCOMPARE(r.value("price").toDouble(), 1234.5);
        QCOMPARE(r.value("moneyFormat").toString(), QStringLiteral("#,##0.00"));
        const QJsonArray kinds = r.value("kinds").toArray();
        QCOMPARE(kinds.at(0).toString(), QStringLiteral("int")); // 序号
        QCOMPARE(kinds.at(1).toString(), QStringLiteral("str")); // 书籍编号
        QCOMPARE(kinds.at(5).toString(), QStringLiteral("int")); // 藏书总量
        QCOMPARE(kinds.at(6).toString(), QStringLiteral("datetime"));
        // Book 1's date is written as a real date-time cell at midnight.
        QCOMPARE(r.value("first").toArray().at(6).toString(), QStringLiteral("2024-01-02 00:00:00"));
        QCOMPARE(r.value("last").toString(), bookNo(kBooks));
        // Row index 2 is book 2, whose author has the special characters, stored unchanged.
        QCOMPARE(r.value("author").toString(), bookAuthor(2));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".part")));
    }

    void exportTextFormats_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArrayList>("expected");
        QTest::newRow("text") << int(ExportFormat::Text)
                              << QByteArrayList {"\xEF\xBB\xBF"
                                                 "序号\t书籍编号\t书籍名称\t作者\t价格\t总量\t入库时间\r\n",
                                     "1\tB0001\t书名037\t作者1\t￥1,234.50\t2\t2024-01-02\r\n",
                                     "\t<C++> & \"Qt\" {x}\t"};
        QTest::newRow("web page") << int(ExportFormat::Html)
                                  << QByteArrayList {"<meta charset=\"utf-8\">", "<th>书籍编号</th>",
                                         "<td>&lt;C++&gt; &amp; &quot;Qt&quot; {x}</td>",
                                         "<td align=\"right\">￥1,234.50</td>"};
        QTest::newRow("rich text") << int(ExportFormat::Rtf)
                                   << QByteArrayList {"{\\rtf1", "\\u20070?\\u21517?037\\cell", // 书名037
                                          "<C++> & \"Qt\" \\{x\\}\\cell", "B0300\\cell"};
    }

    void exportTextFormats()
    {
        QFETCH(int, format);
        QFETCH(QByteArrayList, expected);
        QTemporaryDir out;
        auto grid = makeGrid();
        GridColumns cols = grid->columns();
        cols[7].visible = false;
        const QString path = out.filePath(QStringLiteral("books") + exportSuffix(ExportFormat(format)));
        QVERIFY(exportGrid(*grid->model(), cols, path, ExportFormat(format), grid->reportTitle()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        for (const QByteArray &e : expected)
            QVERIFY2(content.contains(e), e.constData());
        // With column 7 hidden, 借出 must appear neither as plain text nor in its RTF escaped form.
        QVERIFY(!content.contains("借出"));
        QVERIFY(!content.contains("\\u20511?\\u20986?")); // 借出 as RTF escapes
        if (ExportFormat(format) == ExportFormat::Text) {
            QVERIFY(content.startsWith("\xEF\xBB\xBF"));
            // 301 CR LF line ends: the header plus 300 rows.
            QCOMPARE(content.count("\r\n"), kBooks + 1);
            // First data row: seven visible columns give six tabs.
            QCOMPARE(content.split('\n').at(1).count('\t'), 6);
        }
    }

    void exportStops()
    {
        QTemporaryDir out;
        auto grid = makeGrid();
        const QString path = out.filePath(QStringLiteral("books.txt"));
        // The progress callback returns false at once, so the export stops and reports failure.
        QVERIFY(!exportGrid(*grid->model(), grid->columns(), path, ExportFormat::Text, QString(),
            [](qint64, qint64) { return false; }));
        // Stopping leaves no file at all in the output directory, not even a partial one.
        QVERIFY(QDir(out.path()).isEmpty());
    }

    void printToPdf()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("no pdftotext");
        QTemporaryDir out;
        auto grid = makeGrid();
        // Small pages and cache, so printing has to read beyond what the model holds.
        grid->model()->setPageSize(20);
        grid->model()->setMaxCachedPages(2);
        GridReport report;
        report.title = grid->reportTitle();
        report.columns = grid->columns();
        // Footer texts are taken from the grid, so the printed total matches the grid's sum.
        report.footer = grid->footerTexts();
        const QString path = out.filePath(QStringLiteral("books.pdf"));
        printGridToPdf(*grid->model(), report, path);
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        // The PDF's fonts may map a character to a compatibility form (日 to the radical ⽇);
        // compare both sides in NFKC.
        const auto nfkc = [](const QString &s) { return s.normalized(QString::NormalizationForm_KC); };
        const QString text = nfkc(QString::fromUtf8(p.readAllStandardOutput()));
        const auto has = [&](const QString &s) { return text.contains(nfkc(s)); };
        QVERIFY(has(QStringLiteral("书籍资料列表")));
        // The print date comes from Clock::today() in yyyy-MM-dd form.
        QVERIFY(has(QStringLiteral("打印日期：") + Clock::today().toString(QStringLiteral("yyyy-MM-dd"))));
        for (int i : {1, 150, kBooks})
            QVERIFY2(has(bookNo(i)), qPrintable(bookNo(i)));
        QVERIFY(has(formatMoneyText(m_priceSum)));
        // The column titles head every page, and every page has its number: 第 N 页 / 共 M 页
        // (页 comes back as a radical NFKC leaves alone, so it is not compared).
        const qsizetype pages = text.count(nfkc(QStringLiteral("打印日期：")));
        QVERIFY(pages > 1);
        // 入库时间 appears in no data, so its count equals the pages only if the column titles repeat
        // on each page.
        QCOMPARE(text.count(nfkc(QStringLiteral("入库时间"))), pages);
        // \S stands for the page character, which may come back in another form; group 1 is the
        // page number and group 2 the total.
        const QRegularExpression pageNumber(QStringLiteral("第\\s*(\\d+)\\s*\\S\\s*/\\s*共\\s*(\\d+)"));
        QList<int> numbers;
        for (auto it = pageNumber.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            numbers << m.captured(1).toInt();
            QCOMPARE(m.captured(2).toInt(), int(pages));
        }
        QCOMPARE(numbers.size(), int(pages));
        // Numbers end at the page count; the total in every match must also equal it.
        QCOMPARE(numbers.last(), int(pages));
    }

    void chooserWidth_data()
    {
        QTest::addColumn<QString>("typed");
        // Rows with 0 expect setWidthText to refuse and leave the designed width.
        QTest::addColumn<int>("width"); // 0: refused
        QTest::newRow("within") << "150" << 150;
        QTest::newRow("spaces") << " 75 " << 75;
        QTest::newRow("smallest") << "10" << 10;
        QTest::newRow("largest") << "2000" << 2000;
        // Accepted widths are whole numbers from 10 to 2000 after trimming spaces; 9, 2001,
        // fractions and non-digits are refused with one message.
        QTest::newRow("too small") << "9" << 0;
        QTest::newRow("too large") << "2001" << 0;
        QTest::newRow("fraction") << "80.5" << 0;
        QTest::newRow("not a number") << "宽" << 0;
    }

    void chooserWidth()
    {
        QFETCH(QString, typed);
        QFETCH(int, width);
        Tfmselectitem chooser(designedColumns());
        QCOMPARE(chooser.windowTitle(), QStringLiteral("选择输出列"));
        QCOMPARE(chooser.setWidthText(2, typed), width != 0);
        QCOMPARE(chooser.chosenColumns().at(2).width, width != 0 ? width : designedColumns().at(2).width);
        QCOMPARE(m_messages.size(), width != 0 ? 0 : 1);
        // Unchecks every column, then checks tree item 1, which stands for column 1, the key.
        chooser.checkAll(false);
        chooser.list()->topLevelItem(1)->setCheckState(0, Qt::Checked);
        const GridColumns chosen = chooser.chosenColumns();
        QCOMPARE(visibleColumns(chosen).size(), 1);
        QCOMPARE(visibleColumns(chosen).at(0).field, QStringLiteral("书籍编号"));
    }

    void previewShowsAndSavesPages()
    {
        auto grid = makeGrid();
        GridReport report;
        report.title = grid->reportTitle();
        report.columns = grid->columns();
        // The preview draws through this callback, which renders the whole grid into whatever
        // printer it gets.
        TfrmYulan2 preview([&](QPrinter *printer) { renderGrid(printer, *grid->model(), report); });
        preparePrinter(preview.printer(), report);
        QCOMPARE(preview.windowTitle(), QStringLiteral("预览"));
        preview.show();
        // Retried until more than one page exists or the timeout ends, since the check runs right
        // after show.
        QTRY_VERIFY(preview.pageCount() > 1);
        preview.nextPage();
        QCOMPARE(preview.currentPage(), 2);
        preview.lastPage();
        QCOMPARE(preview.currentPage(), preview.pageCount());
        // Moving past the last page stays on it.
        preview.nextPage();
        QCOMPARE(preview.currentPage(), preview.pageCount());

        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("preview.pdf"));
        preview.savePdf(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(5) == "%PDF-");
        // A path inside a folder that does not exist makes savePdf throw Error.
        QVERIFY_THROWS_EXCEPTION(Error, preview.savePdf(out.filePath(QStringLiteral("missing/preview.pdf"))));

        TfrmYulan report2([&](QPrinter *printer) { renderGrid(printer, *grid->model(), report); });
        // 50 percent becomes a zoom factor of 0.5 and the zoom action's text 50%.
        report2.setZoomPercent(50);
        QCOMPARE(report2.previewWidget()->zoomFactor(), 0.5);
        QCOMPARE(report2.action(QStringLiteral("zoom"))->text(), QStringLiteral("50%"));
        QCOMPARE(report2.action(QStringLiteral("save"))->toolTip(),
            QStringLiteral("保存报表到文本文件｜网页文件｜ＥＸＣＥＬ"));
    }

    void waitWindows()
    {
        TfrmDaoChu wait;
        QCOMPARE(wait.text(), QStringLiteral("系统正在执行操作,请稍后......"));
        wait.setCancelVisible(true);
        wait.setMaximum(10);
        wait.showCentred();
        wait.setPosition(4);
        QCOMPARE(wait.position(), 4);
        QVERIFY(!wait.cancelRequested());
        // Clicking cancel only records the request; the window stays open.
        QTest::mouseClick(wait.findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
        QVERIFY(wait.cancelRequested());
        QVERIFY(wait.isVisible());

        TfrmDaochu1 search;
        QCOMPARE(search.text(), QStringLiteral("系统正在搜索封面图片,请稍后......"));
        // The search window has no progress bar, and a click anywhere on it hides it.
        QVERIFY(!search.findChild<QProgressBar *>());
        search.showCentred();
        QTest::mouseClick(&search, Qt::LeftButton);
        QVERIFY(!search.isVisible());
    }

    void pageCacheStaysBounded()
    {
        PagedQueryModel model(*m_db);
        model.setColumns({GridColumn(QStringLiteral("name"), QStringLiteral("名称"))});
        RecordQuery q;
        q.columns = QStringLiteral("id, name");
        q.from = QStringLiteral("bulk");
        q.keyColumn = QStringLiteral("id");
        model.setQuery(q);
        QCOMPARE(model.rowCount(), kBulkRows);
        // Most rows the cache may hold: page size times the page limit.
        const qint64 bound = qint64(model.pageSize()) * model.maxCachedPages();
        qint64 most = 0;
        int wrong = 0;
        auto read = [&](int row) {
            if (model.data(model.index(row, 1)).toString() != QStringLiteral("row %1").arg(row + 1))
                ++wrong;
            // Tracks the largest cached row count seen after any read.
            most = qMax(most, model.cachedRowCount());
        };
        for (int row = 0; row < kBulkRows; ++row)
            read(row);
        // Reads backwards in steps of 997, from row 19999 down to row 59, 21 reads, so evicted
        // pages have to be loaded again.
        for (int row = kBulkRows - 1; row >= 0; row -= 997)
            read(row);
        QCOMPARE(wrong, 0);
        // Reading all 20000 rows and jumping back never raised the cache above its bound.
        QVERIFY(most <= bound);
        QVERIFY(model.cachedPageCount() <= model.maxCachedPages());
        // Column 0 is the row number, so the last row shows kBulkRows.
        QCOMPARE(model.data(model.index(kBulkRows - 1, 0)).toString(), QString::number(kBulkRows));
    }
};

// Builds the test's main function for this class; the moc include supplies the Q_OBJECT code for a
// class declared in a .cpp file.
TUSHU_SCREEN_TEST_MAIN(TestListGrid)
#include "tst_list_grid.moc"
