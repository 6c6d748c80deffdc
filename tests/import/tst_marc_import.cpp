// MARC import on both engines: file splitting, preview cells through the mapping, the
// import into 书籍资料, 书籍预编 and 期刊资料 with numbers, prices and call numbers, the
// refusals and counts, and the export back to ISO 2709.

#include "book_rules.h"
#include "clock.h"
#include "iso2709.h"
#include "marc.h"
#include "marc_export.h"
#include "marc_import.h"
#include "money.h"
#include "numbering.h"
#include "settings.h"
#include "test_database.h"

#include <QBuffer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace tushu;

namespace {

// Operator holding every right, used for every import and export that is expected to get past the
// rights check; the rights test sets a clerk with only BasicOperations against it.
const Operator kAdmin {QStringLiteral("admin"), allRights()};

// A CNMARC record: 001, then data fields given as tag and "code=value" pairs.
struct Book {
    // Written as field 001 of the record, which is what the preview's 001 "@" row and MarcID read
    // back.
    QString id;
    // Each pair is a tag and its subfields; each subfield string is its one-letter code, an '=',
    // then the value, so "a=围城" means subfield a holding 围城.
    QList<QPair<QString, QStringList>> fields;
};

// Puts field 001 with the bare id first, then each data field in the given order, and hands them
// to encodeRecord with a fixed leader and GBK unless another charset is asked for.
QByteArray record(const Book &b, MarcCharset cs = MarcCharset::Gbk)
{
    QList<marc::RawField> fields {{QStringLiteral("001"), b.id}};
    for (const auto &f : b.fields) {
        // Two spaces stand for two blank indicators; previewCells expects a 200 "@" row to read
        // these and come out empty after trimming.
        QString text = QStringLiteral("  ");
        for (const QString &sub : f.second)
            text += QLatin1Char('\x1f') + sub.left(1) + sub.mid(2);
        fields.append({f.first, text});
    }
    return marc::encodeRecord(QStringLiteral("00000nam0 2200000   450 "), fields, cs);
}

// A test book with 010 (ISBN and price), 200 (title and author), 210 (place, publisher, year) and
// 690 (class). The id is appended to the ISBN and author, so id "77" gives ISBN 97870200077 and
// author 作者77, as previewCells checks.
Book book(const QString &id, const QString &title, const QString &classCode = QStringLiteral("I247"),
    const QString &price = QStringLiteral("CNY25.00"))
{
    return {id,
        {{QStringLiteral("010"), {QStringLiteral("a=978702000") + id, QStringLiteral("d=") + price}},
            {QStringLiteral("200"), {QStringLiteral("a=") + title, QStringLiteral("f=作者") + id}},
            {QStringLiteral("210"),
                {QStringLiteral("a=北京"), QStringLiteral("c=人民文学出版社"), QStringLiteral("d=2020")}},
            {QStringLiteral("690"), {QStringLiteral("a=") + classCode}}}};
}

// Records are joined with nothing in between, so whatever splits them must rely on the bytes each
// record carries at its end; the splitting test counts three from such a file.
QByteArray file(const QList<Book> &books)
{
    QByteArray out;
    for (const Book &b : books)
        out += record(b);
    return out;
}

// The table name is pasted into the SQL in double quotes rather than bound, so it is only ever
// given the fixed table names used below.
int count(Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("select count(*) from \"%1\"").arg(table)).toInt();
}

// Collects the first column of every row, as strings, in the order the query returns them; no rows
// give an empty list, which the QCOMPARE calls below then compare against.
QStringList column(Database &db, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    QSqlQuery q = db.exec(sql, params);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Adds one mapping row: the caption goes into 图书字段 when the table is "marc" and into 期刊字段 for any
// other table, 导入标识 is written as 0 and 列宽 as 80. A null column leaves 导入数据库字段 empty, giving a row
// that only shows in the preview.
void addMappingRow(Database &db, int order, const QString &tag, const QString &code, const QString &caption,
    const QVariant &column, const char *table = "marc")
{
    db.exec(
        QStringLiteral(
            R"(insert into "%1" ("序号","marc字段","标识",%2,"导入数据库字段","导入标识","列宽") values (?,?,?,?,?,0,80))")
            .arg(QString::fromLatin1(table),
                QString::fromUtf8(qstrcmp(table, "marc") == 0 ? "\"图书字段\"" : "\"期刊字段\"")),
        {order, tag, code, caption, column});
}

// Every other option keeps its default; each test switches autoNumber, autoAccession, importPrice
// or batchSize on the copy it gets back.
MarcImportOptions options(Database &db)
{
    MarcImportOptions o;
    o.titleColumns = loadLoginSettings(db).titleColumns;
    return o;
}

// The mapping is loaded at the moment of the call, so mapping rows a test adds beforehand take
// part in the preview and the import.
MarcImportResult importBooks(
    Database &db, const QByteArray &data, MarcImportOptions o, MarcImportTarget target = MarcImportTarget::Catalogue)
{
    const MarcFile f = MarcFile::fromBytes(data);
    const MarcPreview preview(f, loadMarcMapping(db, MarcImportKind::Books));
    return importMarc(db, kAdmin, preview, target, o);
}

// The update has no where clause, so every row of 系统信息 gets the width, empty prefix and suffix,
// and counter; width 6 with counter 1 makes the next automatic number 000001.
void setBookNumbers(Database &db, int width, qint64 counter)
{
    db.exec(QStringLiteral(R"(update "系统信息" set "编号宽度"=?, "前置字符"='', "后置字符"='', "编号值"=?)"),
        {width, counter});
}

} // namespace

class TestMarcImport : public QObject {
    Q_OBJECT

private slots:
    // A fixed clock gives every row written in one test the same time, which automaticNumbers
    // relies on for a single 入库时间; cleanup puts the real clock back.
    void init() { Clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(10, 0))); }
    void cleanup() { Clock::reset(); }

    // A file of records split only by 0x1D, and one with a record per line.
    void splitting()
    {
        // Three records concatenated with no line breaks are still three.
        const QByteArray joined = file({book("1", "甲"), book("2", "乙"), book("3", "丙")});
        QCOMPARE(MarcFile::fromBytes(joined).recordCount(), 3);
        // A CR LF after each record adds no record, so the line breaks are not read as records of
        // their own.
        const QByteArray lines = record(book("1", "甲")) + "\r\n" + record(book("2", "乙")) + "\r\n";
        QCOMPARE(MarcFile::fromBytes(lines).recordCount(), 2);
    }

    void previewCells()
    {
        QTemporaryDir dir;
        // Each test opens a fresh library database, so the counts and numbers below start from the
        // seeded state.
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        // Code "@" on 001 reads the control field itself; with no database column the row only
        // shows in the preview, as cell 15 ("77").
        addMappingRow(*db, 16, QStringLiteral("001"), QStringLiteral("@"), QStringLiteral("控制号"), QVariant());
        // Code "@" on 200 reads the field's indicators, the two blanks that record() writes, so
        // cell 16 is empty.
        addMappingRow(*db, 17, QStringLiteral("200"), QStringLiteral("@"), QStringLiteral("指示符"), QVariant());
        const MarcMapping mapping = loadMarcMapping(*db, MarcImportKind::Books);
        // Two added rows give 17, so the seeded books mapping has 15 rows, and order 16 places an
        // added row after all of them.
        QCOMPARE(mapping.rows.size(), 17);
        QCOMPARE(mapping.rows.at(1).caption, QStringLiteral("书籍名称"));
        // The seeded title row is 200 wide, not the 80 that addMappingRow writes.
        QCOMPARE(mapping.rows.at(1).width, 200);

        Book twoTitles = book("77", "第一题名");
        // Inserting at index 2 puts the second 200 right after the first (010 is at 0), so one
        // record holds two titles, and the title cell joins them with a comma.
        twoTitles.fields.insert(2, {QStringLiteral("200"), {QStringLiteral("a=第二题名")}});
        Book sameTwice = book("78", "同名");
        // A second 200 with the same title as the first, to check that a repeated value is not
        // joined twice.
        sameTwice.fields.insert(2, {QStringLiteral("200"), {QStringLiteral("a=同名")}});
        const MarcFile f = MarcFile::fromBytes(file({twoTitles, sameTwice}));
        const MarcPreview preview(f, mapping);
        QCOMPARE(preview.rowCount(), 2);
        const QStringList cells = preview.cells(0);
        QCOMPARE(cells.size(), 17);
        // Cells come in mapping order: 0 is 010a, 1 the title, 2 the author, 4 the price, 9 the
        // year, 14 the class, 15 and 16 the two rows added above.
        QCOMPARE(cells.at(0), QStringLiteral("97870200077"));
        QCOMPARE(cells.at(1), QStringLiteral("第一题名,第二题名"));
        QCOMPARE(cells.at(2), QStringLiteral("作者77"));
        QCOMPARE(cells.at(4), QStringLiteral("CNY25.00"));
        QCOMPARE(cells.at(9), QStringLiteral("2020"));
        QCOMPARE(cells.at(14), QStringLiteral("I247"));
        QCOMPARE(cells.at(15), QStringLiteral("77"));
        QCOMPARE(cells.at(16), QString()); // two blank indicators, trimmed
        // An element equal to all that was collected is left out.
        QCOMPARE(preview.cells(1).at(1), QStringLiteral("同名"));

        // The screen writes each row's position into 导入标识.
        storeMarcMappingPositions(*db, kAdmin, mapping);
        // Positions 0 to 16 in 序号 order replace the 0 that addMappingRow wrote into 导入标识.
        QCOMPARE(column(*db, QStringLiteral(R"(select "导入标识" from "marc" order by "序号")")).join(QLatin1Char(',')),
            QStringLiteral("0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"));
        // An operator with no rights cannot store positions; the call throws Error.
        QVERIFY_THROWS_EXCEPTION(Error, storeMarcMappingPositions(*db, Operator {QStringLiteral("x"), {}}, mapping));
    }

    // Manual numbers A001,A002 give two catalogue rows, A002 first, sharing the 种次号.
    void manualNumbers()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        // Maps 905b onto 书籍编号 so numbers typed in the record reach the catalogue.
        addMappingRow(*db, 16, QStringLiteral("905"), QStringLiteral("b"), QStringLiteral("书籍编号"),
            QStringLiteral("书籍编号"));
        Book b = book("1", "围城");
        // One record, two numbers split by a comma: each number becomes its own catalogue row.
        b.fields.append({QStringLiteral("905"), {QStringLiteral("b=A001,A002")}});
        MarcImportOptions o = options(*db);
        // With automatic numbering off, the typed numbers are used as they stand.
        o.autoNumber = false;
        const MarcImportResult r = importBooks(*db, file({b}), o);
        QCOMPARE(r.imported, 2);
        QCOMPARE(r.message(MarcImportKind::Books), QStringLiteral("导入数据成功！"));
        // Ordered by ID the second typed number comes first, so the rows are written in reverse of
        // their order in the subfield.
        QCOMPARE(column(*db, QStringLiteral(R"(select "书籍编号" from "书籍资料" order by "ID")")),
            (QStringList {"A002", "A001"}));
        QCOMPARE(column(*db, QStringLiteral(R"(select distinct "种次号" from "书籍资料")")), QStringList {"1"});
        // The call number is the class, a slash and the 种次号: I247 and 1 give I247/1; 1 is the
        // first number for I247 in an empty catalogue.
        QCOMPARE(column(*db, QStringLiteral(R"(select distinct "索书号" from "书籍资料")")), QStringList {"I247/1"});
        QCOMPARE(column(*db, QStringLiteral(R"(select distinct "在馆状态" from "书籍资料")")), QStringList {"在馆"});
        // Summing both stock columns over both rows checks the total without fixing how it is
        // split between rows and columns.
        QCOMPARE(db->scalar(QStringLiteral(R"(select sum("藏书总量") + sum("馆内剩余") from "书籍资料")")).toInt(), 4);
        // 拼音 holds the initials of the title 围城.
        QCOMPARE(column(*db, QStringLiteral(R"(select distinct "拼音" from "书籍资料")")), QStringList {"WC"});
        // The counter is not touched by typed numbers.
        QCOMPARE(readNumberSettings(*db, NumberKind::Book).counter, qint64(1));
    }

    // An import the mapping cannot carry is refused before any row is written.
    void refusedMapping_data()
    {
        // Whether the import numbers books itself; false needs a mapping row for 书籍编号.
        QTest::addColumn<bool>("autoNumber");
        // Either empty or exactly four strings, read by index below.
        QTest::addColumn<QStringList>("extraMapping"); // tag, code, caption, column; empty: none
        QTest::addColumn<QString>("message");
        // No mapping row reaches 书籍编号 and automatic numbering is off, so nothing could number the
        // books.
        QTest::newRow("no number column")
            << false << QStringList() << QStringLiteral("系统没有检测到【书籍编号】字段，请选择 书籍自动编号！");
        // A row mapped onto a column 书籍资料 does not have; the message names its order, 16, and the
        // table.
        QTest::newRow("unknown column")
            << true << QStringList {"300", "a", "附注", "附注信息"}
            << QStringLiteral("Marc对照表中序号为16的导入数据库字段【附注信息】在【书籍资料】中不存在，请修改对照表！");
    }
    void refusedMapping()
    {
        QFETCH(bool, autoNumber);
        QFETCH(QStringList, extraMapping);
        QFETCH(QString, message);
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        // Only the "unknown column" row adds a mapping row.
        if (!extraMapping.isEmpty())
            addMappingRow(*db, 16, extraMapping.at(0), extraMapping.at(1), extraMapping.at(2), extraMapping.at(3));
        MarcImportOptions o = options(*db);
        o.autoNumber = autoNumber;
        // Runs the import, catches the error it throws and compares its message.
        QCOMPARE(test::errorOf([&] { importBooks(*db, file({book("1", "甲")}), o); }), message);
        // No row in 书籍资料 after either refusal, so the mapping is checked before anything is
        // written.
        QCOMPARE(count(*db, QStringLiteral("书籍资料")), 0);
    }

    void price_data()
    {
        // Whether the import keeps the price at all; unchecked stores 0.00 whatever the record
        // says.
        QTest::addColumn<bool>("importPrice");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        // The currency letters are dropped and 25.00 kept.
        QTest::newRow("checked") << true << "CNY25.00"
                                 << "25.00";
        QTest::newRow("not checked") << false << "CNY25.00"
                                     << "0.00";
        // Text after the number, here a note in brackets, is dropped as well: 56.00.
        QTest::newRow("with words") << true << "CNY56.00(全2册)"
                                    << "56.00";
        // An empty price subfield stores 0.00.
        QTest::newRow("none") << true << ""
                              << "0.00";
    }
    void price()
    {
        QFETCH(bool, importPrice);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        MarcImportOptions o = options(*db);
        o.importPrice = importPrice;
        // The fourth argument replaces book()'s CNY25.00 price with the row's text.
        QCOMPARE(importBooks(*db, file({book("1", "甲", "I247", text)}), o).imported, 1);
        // Money::fromVariant reads the stored value back and prints it with two decimals, so each
        // engine's numeric type compares as the same text.
        QCOMPARE(
            Money::fromVariant(db->scalar(QStringLiteral(R"(select "书籍价格" from "书籍资料")"))).toString(), stored);
    }

    // Two books of class I247: the second gets the next 种次号 after the first.
    void accessionNumbers()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        // Read before the import, to ask nextAccessionNumber the same question book entry would
        // ask.
        const QString titles = loadLoginSettings(*db).titleColumns;
        // A catalogue row of class I247 already present, with no 种次号 written, so the two imported
        // I247 books get 2 and 3, while K825 starts at 1.
        db->exec(
            QStringLiteral(R"(insert into "书籍资料" ("书籍编号","书籍名称","中图分类") values ('X1','旧书','I247'))"));
        QCOMPARE(
            importBooks(*db, file({book("1", "甲"), book("2", "乙"), book("3", "丙", "K825")}), options(*db)).imported,
            3);
        QCOMPARE(column(*db, QStringLiteral(R"(select "种次号" from "书籍资料" where "书籍编号"<>'X1' order by "ID")")),
            (QStringList {"2", "3", "1"}));
        QCOMPARE(column(*db, QStringLiteral(R"(select "索书号" from "书籍资料" where "书籍编号"<>'X1' order by "ID")")),
            (QStringList {"I247/2", "I247/3", "K825/1"}));
        // The same counting as book entry uses.
        QCOMPARE(nextAccessionNumber(*db, QStringLiteral("I247"), titles), QStringLiteral("4"));
        // Unchecked: the mapped 种次号 makes the call number.
        addMappingRow(
            *db, 16, QStringLiteral("905"), QStringLiteral("e"), QStringLiteral("种次号"), QStringLiteral("种次号"));
        Book typed = book("4", "丁");
        typed.fields.append({QStringLiteral("905"), {QStringLiteral("e=88")}});
        MarcImportOptions o = options(*db);
        // With automatic accession numbers off, the mapped 88 is taken, giving I247/88.
        o.autoAccession = false;
        QCOMPARE(importBooks(*db, file({typed}), o).imported, 1);
        QCOMPARE(db->scalar(QStringLiteral(R"(select "索书号" from "书籍资料" where "种次号"='88')")).toString(),
            QStringLiteral("I247/88"));
    }

    // Automatic numbers: the next free ones, past numbers typed by hand; the counter moves on.
    void automaticNumbers()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        // Width 6 and counter 1: the first automatic number would be 000001.
        setBookNumbers(*db, 6, 1);
        // A number typed by hand that automatic numbering must step over.
        db->exec(QStringLiteral(R"(insert into "书籍资料" ("书籍编号","书籍名称") values ('000002','手工'))"));
        MarcImportOptions o = options(*db);
        // Three records in batches of two, so the numbering carries across a batch boundary.
        o.batchSize = 2;
        QCOMPARE(importBooks(*db, file({book("1", "甲"), book("2", "乙"), book("3", "丙")}), o).imported, 3);
        // 000001, then 000002 is skipped as already used, then 000003 and 000004.
        QCOMPARE(
            column(*db, QStringLiteral(R"(select "书籍编号" from "书籍资料" where "书籍名称"<>'手工' order by "ID")")),
            (QStringList {"000001", "000003", "000004"}));
        // The counter has moved past the last number given, so getNum offers 000005.
        QCOMPARE(getNum(*db, NumberKind::Book), QStringLiteral("000005"));
        // With the clock fixed by init, all three rows, from both batches, share one 入库时间.
        QCOMPARE(column(*db, QStringLiteral(R"(select distinct "入库时间" from "书籍资料" where "书籍名称"<>'手工')"))
                     .size(),
            1);
    }

    // A number that exists, in the catalogue or earlier in the file, refuses its row alone.
    // Numbers are one without regard to case: a number that exists in another case is
    // refused and counted like any duplicate. The catalogue holds B001 beforehand.
    void duplicateNumbers_data()
    {
        // Four typed numbers, one record each, imported in this order.
        QTest::addColumn<QStringList>("numbers");
        // What 书籍资料 holds afterwards, sorted by 书籍编号, including the B001 written beforehand.
        QTest::addColumn<QStringList>("catalogue");
        // B001 is refused because the catalogue has it, the second B002 because the first came
        // earlier in the file; B002 and B003 are imported.
        QTest::newRow("same case") << QStringList {"B001", "B002", "B002", "B003"}
                                   << QStringList {"B001", "B002", "B003"};
        // b001 meets B001 in the catalogue and c002 meets the C002 before it; the stored numbers
        // keep the case of the rows that got in.
        QTest::newRow("differing only in case")
            << QStringList {"b001", "C002", "c002", "C003"} << QStringList {"B001", "C002", "C003"};
    }
    void duplicateNumbers()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, catalogue);
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        addMappingRow(*db, 16, QStringLiteral("905"), QStringLiteral("b"), QStringLiteral("书籍编号"),
            QStringLiteral("书籍编号"));
        // B001 exists in both cases, so one of the four numbers always collides with the
        // catalogue.
        db->exec(QStringLiteral(R"(insert into "书籍资料" ("书籍编号","书籍名称") values ('B001','旧书'))"));
        QList<Book> books;
        for (const QString &n : std::as_const(numbers)) {
            // The id drops the first letter, so B001 gives id 001 and title 书B001.
            Book b = book(n.mid(1), QStringLiteral("书") + n);
            b.fields.append({QStringLiteral("905"), {QStringLiteral("b=") + n}});
            books << b;
        }
        MarcImportOptions o = options(*db);
        // Automatic numbering off, so 905b supplies every number.
        o.autoNumber = false;
        const MarcImportResult r = importBooks(*db, file(books), o);
        // Two imported and two refused; nothing is skipped, since each record was read.
        QCOMPARE(r.imported, 2);
        QCOMPARE(r.refused, 2);
        QCOMPARE(r.skipped, 0);
        QCOMPARE(r.message(MarcImportKind::Books),
            QStringLiteral("导入数据完成：导入2条，跳过0条（无法读取），拒绝2条（编号已经存在等）！"));
        QCOMPARE(column(*db, QStringLiteral(R"(select "书籍编号" from "书籍资料" order by "书籍编号")")), catalogue);
        // One reason for each refused row.
        QCOMPARE(r.reasons.size(), 2);
    }

    // A row the database refuses in the middle of a batch is rolled back alone.
    void refusedRowInBatch()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        // Maps 300a onto 馆藏地 so one record can carry a value too long for it.
        addMappingRow(
            *db, 16, QStringLiteral("300"), QStringLiteral("a"), QStringLiteral("馆藏地"), QStringLiteral("馆藏地"));
        QList<Book> books {book("1", "甲"), book("2", "乙"), book("3", "丙")};
        // Only the middle record gets a 60-character 馆藏地; the others have none.
        books[1].fields.append({QStringLiteral("300"), {QStringLiteral("a=") + QString(60, QLatin1Char('x'))}});
        // Counter read before the import, to see how far it moves.
        const qint64 before = readNumberSettings(*db, NumberKind::Book).counter;
        const MarcImportResult r = importBooks(*db, file(books), options(*db));
        // PostgreSQL keeps 馆藏地 to 50 characters; SQLite takes any length.
        const int refused = test::onPostgres() ? 1 : 0;
        QCOMPARE(r.refused, refused);
        // The refusal in the middle of the batch takes only its own row; the records before and
        // after it still land.
        QCOMPARE(r.imported, 3 - refused);
        QCOMPARE(count(*db, QStringLiteral("书籍资料")), 3 - refused);
        // The refused row's number went to the next record.
        QCOMPARE(readNumberSettings(*db, NumberKind::Book).counter, before + 3 - refused);
    }

    // A NUL character inside a field is dropped from its value: PostgreSQL takes no NUL in
    // text, and both engines store the same title.
    void nulInField()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        // A NUL character between 红 and 楼梦, in the middle of the second title.
        const QString title = QStringLiteral("红%1楼梦").arg(QChar(u'\0'));
        const MarcImportResult r
            = importBooks(*db, file({book("1", "甲"), book("2", title), book("3", "丙")}), options(*db));
        QCOMPARE(r.refused, 0);
        QCOMPARE(r.imported, 3);
        // The title is stored with the NUL removed, and the rows around it are untouched.
        QCOMPARE(column(*db, QStringLiteral(R"(select "书籍名称" from "书籍资料" order by "ID")")),
            (QStringList {"甲", "红楼梦", "丙"}));
    }

    // A file loaded from disk is read record by record when asked for: the same records,
    // cells and rows as the same bytes held in memory, and a file cut short afterwards
    // gives empty cells rather than failing.
    void loadedFileReadsFromDisk()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        QList<Book> books;
        // 300 records, enough that a file read record by record on demand differs from one held
        // whole in memory.
        for (int i = 1; i <= 300; ++i)
            books << book(QString::number(i), QStringLiteral("书%1").arg(i));
        // A 301st record after a CR LF and a trailing LF, so the file mixes joined records with
        // line-broken ones.
        const QByteArray data = file(books) + "\r\n" + record(book("301", "末")) + "\n";
        const QString path = dir.filePath(QStringLiteral("books.iso"));
        {
            // The inner scope closes the QFile, so the bytes are on disk before MarcFile::load
            // reads the path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(data);
        }
        const MarcMapping mapping = loadMarcMapping(*db, MarcImportKind::Books);
        const MarcFile loaded = MarcFile::load(path);
        const MarcFile held = MarcFile::fromBytes(data);
        QCOMPARE(loaded.recordCount(), 301);
        // Every record read from disk is byte for byte the same as the one parsed from memory.
        for (int i = 0; i < held.recordCount(); ++i)
            QCOMPARE(loaded.record(i), held.record(i));
        const MarcPreview preview(loaded, mapping);
        QCOMPARE(preview.rowCount(), 301);
        // The last row's cells match between the two previews, so the file ending a record with a
        // line break reads alike both ways.
        QCOMPARE(preview.cells(300), MarcPreview(held, mapping).cells(300));
        const MarcImportResult r = importMarc(*db, kAdmin, preview, MarcImportTarget::Catalogue, options(*db));
        QCOMPARE(r.imported, 301);
        // The row with the highest ID is the last record, so all 301 went in, in file order.
        QCOMPARE(
            column(*db,
                QStringLiteral(R"(select "书籍名称" from "书籍资料" where "ID"=(select max("ID") from "书籍资料"))")),
            QStringList {"末"});
        // The file is cut to 100 bytes after the preview was built, so later reads find no record
        // data.
        QVERIFY(QFile::resize(path, 100));
        // Reading a row past the cut gives cells that are all empty rather than an exception.
        QCOMPARE(preview.cells(5).join(QString()), QString());
    }

    void unreadableRecords()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        QByteArray data = file({book("1", "甲"), book("2", "乙")});
        // A hand-written third record with letters where the other leaders have digits and a body
        // that is no field; it ends with 0x1E and 0x1D like a record.
        data += QByteArray("00050nam0 22abcde   450 broken\x1e\x1d");
        const MarcImportResult r = importBooks(*db, data, options(*db));
        QCOMPARE(r.imported, 2);
        // The unreadable record counts as skipped, not refused, and the two good ones still go in.
        QCOMPARE(r.skipped, 1);
        QCOMPARE(r.message(MarcImportKind::Books),
            QStringLiteral("导入数据完成：导入2条，跳过1条（无法读取），拒绝0条（编号已经存在等）！"));
    }

    // Records whose fields do not end where the directory says: one a few bytes off is
    // repaired and imported whole, one whose terminators do not tell is refused; both are
    // counted, and no separator reaches the catalogue.
    void malformedRecords()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        // A well-formed record, imported both times.
        const QByteArray good = record(book("1", "甲"));
        // The title field one byte longer than its directory entry says, the later
        // fields one byte further on.
        QByteArray longer = record(book("2", "乙"));
        // The bytes of subfield a holding 乙 as GBK encodes them, to find where the title ends.
        const QByteArray titleBytes
            = QByteArray(1, '\x1f') + 'a' + marc::encodeText(QStringLiteral("乙"), MarcCharset::Gbk);
        // An 'X' straight after the title makes the field one byte longer than its directory entry
        // and moves every later field on by one; repairing by terminators keeps the 'X', so the
        // title becomes 乙X.
        longer.insert(longer.indexOf(titleBytes) + titleBytes.size(), 'X');
        // A field terminator inside the title: two pieces where the directory has one field.
        QByteArray split = record(book("3", "丙丙丙"));
        // GBK gives each of these characters two bytes, so offset 2 is the first byte of the
        // second 丙; a 0x1E there splits the title field into two pieces, and this record is
        // refused.
        split[split.indexOf(marc::encodeText(QStringLiteral("丙丙丙"), MarcCharset::Gbk)) + 2] = '\x1e';
        // The same three records go to each target in turn, so each table ends up with the two
        // rows that could be read.
        for (const MarcImportTarget target : {MarcImportTarget::Catalogue, MarcImportTarget::PreCatalogue}) {
            const MarcImportResult r = importBooks(*db, good + longer + split, options(*db), target);
            // Imported counts the good and repaired records, repaired and malformed one each, and
            // nothing is skipped.
            QCOMPARE(r.imported, 2);
            QCOMPARE(r.repaired, 1);
            QCOMPARE(r.malformed, 1);
            QCOMPARE(r.skipped, 0);
            QCOMPARE(r.message(MarcImportKind::Books),
                QStringLiteral("导入数据完成：导入2条，跳过0条（无法读取），拒绝0条（编号已经存在等）！\n"
                               "字段长度与目录不符的记录：按分隔符修复1条，无法修复而拒绝1条。"));
        }
        QCOMPARE(column(*db, QStringLiteral(R"(select "书籍名称" from "书籍资料" order by "ID")")),
            (QStringList {"甲", "乙X"}));
        // The publisher after the lengthened title is read whole, so the fields after it are found
        // at their moved positions.
        QCOMPARE(column(*db, QStringLiteral(R"(select "出版社名" from "书籍资料" order by "ID")")),
            (QStringList {"人民文学出版社", "人民文学出版社"}));
        QCOMPARE(column(*db, QStringLiteral(R"(select "书籍名称" from "书籍预编" order by "ID")")),
            (QStringList {"甲", "乙X"}));
        // Not a separator in any text of either table.
        for (const QString &table : {QStringLiteral("书籍资料"), QStringLiteral("书籍预编")}) {
            // Every column of every row of both tables, checked for the record, field and subfield
            // separators; a failure names the column.
            QSqlQuery rows = db->exec(QStringLiteral("select * from \"%1\"").arg(table));
            while (rows.next()) {
                for (int i = 0; i < rows.record().count(); ++i) {
                    const QString text = rows.value(i).toString();
                    for (const char separator : {'\x1d', '\x1e', '\x1f'})
                        QVERIFY2(!text.contains(QLatin1Char(separator)), qPrintable(rows.record().fieldName(i)));
                }
            }
        }
    }

    void preCatalogue()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        // The same records into the pre-cataloguing table instead of the catalogue.
        const MarcImportResult r
            = importBooks(*db, file({book("1", "甲"), book("2", "乙")}), options(*db), MarcImportTarget::PreCatalogue);
        QCOMPARE(r.imported, 2);
        QCOMPARE(count(*db, QStringLiteral("书籍预编")), 2);
        QCOMPARE(count(*db, QStringLiteral("书籍资料")), 0);
        QCOMPARE(column(*db, QStringLiteral(R"(select "书籍名称" from "书籍预编" order by "ID")")),
            (QStringList {"甲", "乙"}));
        // Two books at CNY25.00 each sum to 50.00.
        QCOMPARE(Money::fromVariant(db->scalar(QStringLiteral(R"(select sum("书籍价格") from "书籍预编")"))).toString(),
            QStringLiteral("50.00"));
        // A pre-catalogue row gets no 书籍编号.
        QVERIFY(db->scalar(QStringLiteral(R"(select "书籍编号" from "书籍预编" where "书籍名称"='甲')")).isNull());
    }

    void periodicals()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        // A periodical record: 011 with ISSN and price, 200 with title and publisher, 207 with the
        // issue text.
        const Book magazine {QStringLiteral("m1"),
            {{QStringLiteral("011"), {QStringLiteral("a=1000-0000"), QStringLiteral("d=CNY12.50")}},
                {QStringLiteral("200"), {QStringLiteral("a=读者"), QStringLiteral("f=读者杂志社")}},
                {QStringLiteral("207"), {QStringLiteral("a=2024,5")}}}};
        // The same record twice, giving two rows with distinct numbers.
        const MarcFile f = MarcFile::fromBytes(record(magazine) + record(magazine));
        // The periodicals mapping, so the rows go into 期刊资料.
        const MarcPreview preview(f, loadMarcMapping(*db, MarcImportKind::Periodicals));
        const MarcImportResult r = importMarc(*db, kAdmin, preview, MarcImportTarget::Catalogue, options(*db));
        QCOMPARE(r.imported, 2);
        QCOMPARE(column(*db, QStringLiteral(R"(select "期刊名称" from "期刊资料")")), (QStringList {"读者", "读者"}));
        QCOMPARE(column(*db, QStringLiteral(R"(select distinct "期刊刊次" from "期刊资料")")), QStringList {"2024,5"});
        // The two rows' 馆藏总量 sum to 2.
        QCOMPARE(db->scalar(QStringLiteral(R"(select sum("馆藏总量") from "期刊资料")")).toInt(), 2);
        QCOMPARE(Money::fromVariant(db->scalar(QStringLiteral(R"(select max("期刊价格") from "期刊资料")"))).toString(),
            QStringLiteral("12.50"));
        QCOMPARE(
            column(*db, QStringLiteral(R"(select count(distinct "期刊编号") from "期刊资料")")), QStringList {"2"});
        // Two numbers given, leaving the periodical counter at 3.
        QCOMPARE(readNumberSettings(*db, NumberKind::Periodical).counter, qint64(3));
        MarcImportOptions o = options(*db);
        o.autoNumber = false;
        // Without automatic numbering and with no mapping row for 期刊编号, the import is refused with
        // the periodical form of the message.
        QCOMPARE(test::errorOf([&] { importMarc(*db, kAdmin, preview, MarcImportTarget::Catalogue, o); }),
            QStringLiteral("系统没有检测到【期刊编号】字段，请选择 期刊自动编号！"));
    }

    void cancelBetweenBatches()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        QList<Book> books;
        for (int i = 0; i < 5; ++i)
            books << book(QString::number(i), QStringLiteral("书%1").arg(i));
        const MarcFile f = MarcFile::fromBytes(file(books));
        const MarcPreview preview(f, loadMarcMapping(*db, MarcImportKind::Books));
        MarcImportOptions o = options(*db);
        // Batches of two, so cancelling can fall between batches.
        o.batchSize = 2;
        const MarcImportResult r
            = importMarc(*db, kAdmin, preview, MarcImportTarget::Catalogue, o, [](int done, int) { return done < 2; });
        QVERIFY(r.cancelled);
        QCOMPARE(r.imported, 2);
        QCOMPARE(r.notReached, 3);
        // Only the first batch is in the table; nothing of the rest was written.
        QCOMPARE(count(*db, QStringLiteral("书籍资料")), 2);
        QVERIFY(r.message(MarcImportKind::Books).startsWith(QStringLiteral("导入已取消")));
    }

    void rights()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        const MarcFile f = MarcFile::fromBytes(file({book("1", "甲")}));
        const MarcPreview preview(f, loadMarcMapping(*db, MarcImportKind::Books));
        // An operator with only BasicOperations is below what importing needs.
        const Operator clerk {QStringLiteral("clerk"), {Right::BasicOperations}};
        QCOMPARE(test::errorOf([&] { importMarc(*db, clerk, preview, MarcImportTarget::Catalogue, options(*db)); }),
            noRightMessage());
        // A refused operator leaves the catalogue empty.
        QCOMPARE(count(*db, QStringLiteral("书籍资料")), 0);
        // A default-constructed preview has no records, and the import refuses it with a request
        // to preview first.
        QCOMPARE(
            test::errorOf([&] { importMarc(*db, kAdmin, MarcPreview(), MarcImportTarget::Catalogue, options(*db)); }),
            QStringLiteral("请先预览Marc数据！"));
    }

    // Catalogue rows written out through the mapping read back with the same values.
    void exportRoundTrip()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        // Two books, so both exported records and their order can be checked.
        QCOMPARE(importBooks(*db, file({book("1", "傲慢与偏见"), book("2", "围城")}), options(*db)).imported, 2);
        const MarcMapping mapping = loadMarcMapping(*db, MarcImportKind::Books);
        // The export runs once per charset into a memory buffer, and each reading checks the
        // charset it was written in.
        for (const MarcCharset cs : {MarcCharset::Gbk, MarcCharset::Utf8}) {
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            const MarcExportResult r = exportMarc(*db, kAdmin, mapping, MarcImportTarget::Catalogue, cs, out);
            QCOMPARE(r.written, 2);
            const MarcFile back = MarcFile::fromBytes(out.data());
            QCOMPARE(back.recordCount(), 2);
            // The first exported record is parsed on its own to read its type, charset, 001 and
            // subfields.
            TMarc m;
            QVERIFY(m.setRecordBytes(back.record(0)));
            QCOMPARE(m.MarcType(), mcCNMarc);
            QCOMPARE(m.charset(), cs);
            // The first record written holds the lowest 书籍编号 in the catalogue.
            QCOMPARE(m.MarcID(), db->scalar(QStringLiteral(R"(select min("书籍编号") from "书籍资料")")).toString());
            QCOMPARE(m.GetSubFieldData(QStringLiteral("200"), QLatin1Char('a')).first(), QStringLiteral("傲慢与偏见"));
            // The price goes out as the same CNY25.00 text it came in as.
            QCOMPARE(m.GetSubFieldData(QStringLiteral("010"), QLatin1Char('d')).first(), QStringLiteral("CNY25.00"));
            QCOMPARE(m.GetSubFieldData(QStringLiteral("690"), QLatin1Char('a')).first(), QStringLiteral("I247"));
            // And into the pre-cataloguing table through the same mapping.
            const MarcPreview preview(back, mapping);
            QCOMPARE(preview.cells(1).at(1), QStringLiteral("围城"));
        }
    }
};

// Runs the tests with no GUI application; the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestMarcImport)
#include "tst_marc_import.moc"
