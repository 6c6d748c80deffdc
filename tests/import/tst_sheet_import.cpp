// Spreadsheet import on both engines: the column mapping, the defaults the rows get,
// every kind of problem with its row, nothing written while a row is bad, the good-rows
// choice, cancelling, and the fixture workbooks end to end.

#include "clock.h"
#include "dates.h"
#include "error.h"
#include "money.h"
#include "numbering.h"
#include "pinyin.h"
#include "settings.h"
#include "sheet_import.h"
#include "test_database.h"

#include <QSqlQuery>
#include <QStringEncoder>
#include <QTest>

using namespace tushu;

namespace {

// Tests importSheet and its helpers directly on a temporary database. It covers how header names
// map to fields, which defaults rows get for each target, which problems are found per cell, and
// the modes CheckOnly, AllOrNothing and GoodRowsOnly. Sheets are built in memory by sheetOf, read
// from CSV bytes with readCsv, or read from fixture workbooks with readSheetFile. init fixes the
// clock before every test, so default dates compare against one known day. Several tests read the
// book number counter before and after a run, because an import that stores nothing must also
// leave the counter unchanged.
const Operator kAdmin {QStringLiteral("admin"), allRights()};

QString fixture(const QString &name)
{
    // TUSHU_TEST_DATA is a string literal, so adjacent-literal concatenation builds the sheets
    // directory path.
    return QStringLiteral(TUSHU_TEST_DATA "/sheets/") + name;
}

// A sheet from a header and rows written as "a|b|c".
Sheet sheetOf(const QStringList &header, const QStringList &rows)
{
    // Row 0 is the header. columnCount takes the widest row, and an empty string still splits into
    // one empty cell.
    Sheet s;
    s.rows << header;
    s.columnCount = int(header.size());
    for (const QString &r : rows) {
        const QStringList cells = r.split(QLatin1Char('|'));
        s.rows << cells;
        s.columnCount = qMax(s.columnCount, int(cells.size()));
    }
    return s;
}

int count(Database &db, const QString &table)
{
    // The table name is quoted because the query is built as text from a Chinese identifier.
    return db.scalar(QStringLiteral("select count(*) from %1").arg(quoteIdentifier(table))).toInt();
}

QString firstReaderType(Database &db)
{
    // min picks one reader type by name, so no type name is written into the tests.
    return db.scalar(QStringLiteral(R"(select min("类型名称") from "读者类型")")).toString();
}

} // namespace

class TestSheetImport : public QObject {
    Q_OBJECT

private slots:
    // cleanup undoes the fixed clock, so each test starts from init's time and nothing later sees
    // it.
    void init() { Clock::setFixed(QDateTime(QDate(2025, 6, 1), QTime(9, 0))); }
    void cleanup() { Clock::reset(); }

    void mapping()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        // Sheet columns 0 to 7 are: ID, 书籍编号, 书籍名称, 备注, a repeated 书籍名称, a blank, bookimage and
        // 标准isbn. Only columns 1, 2 and 7 map; 标准isbn matches the field 标准ISBN despite its case.
        const SheetMapping m = mapSheetColumns(
            *db, SheetTarget::Books, {"ID", "书籍编号", "书籍名称", "备注", "书籍名称", "", "bookimage", "标准isbn"});
        QCOMPARE(m.fields.first(), QStringLiteral("书籍编号"));
        QVERIFY(!m.fields.contains(QStringLiteral("ID")));
        QVERIFY(!m.fields.contains(QStringLiteral("bookimage")));
        QCOMPARE(m.mappedCount(), 3);
        // fieldOfColumn holds -1 for an ignored column and otherwise an index into fields.
        // ignoredReasons is indexed by sheet column.
        QCOMPARE(m.fieldOfColumn.at(0), -1);
        QCOMPARE(m.ignoredReasons.at(0), QStringLiteral("ID不导入"));
        QCOMPARE(m.fields.at(m.fieldOfColumn.at(1)), QStringLiteral("书籍编号"));
        QCOMPARE(m.ignoredReasons.at(3), QStringLiteral("数据表没有此字段"));
        QCOMPARE(m.ignoredReasons.at(4), QStringLiteral("与前面的列同名"));
        QCOMPARE(m.ignoredReasons.at(5), QStringLiteral("没有列名"));
        // bookimage is dropped with -1; its reason text is not checked here.
        QCOMPARE(m.fieldOfColumn.at(6), -1);
        QCOMPARE(m.fields.at(m.fieldOfColumn.at(7)), QStringLiteral("标准ISBN"));
        // columnOfField maps the stored field name back to sheet column 7.
        QCOMPARE(m.columnOfField(QStringLiteral("标准ISBN")), 7);

        QVERIFY(sheetTargetByName(QStringLiteral("precatalogue")) == SheetTarget::PreCatalogue);
        QVERIFY(sheetTargetByName(QStringLiteral("期刊目录")) == SheetTarget::Contents);
        // An unknown name gives an empty result, and the target list holds five entries.
        QVERIFY(!sheetTargetByName(QStringLiteral("管理员")));
        QCOMPARE(sheetTargets().size(), 5);
    }

    // Books and periodicals without a number get the next ones in the import's
    // transaction, and what the entry screen gives a new record.
    void catalogueDefaults()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        // The next three numbers are formatted from a copy of the settings without saving
        // anything, to predict what the import will hand out.
        const NumberSettings before = readNumberSettings(*db, NumberKind::Book);
        NumberSettings s = before;
        const QString first = formatNumber(s);
        ++s.counter;
        const QString second = formatNumber(s);
        ++s.counter;
        const QString third = formatNumber(s);
        // The file's own number is not handed out again: the second automatic number is the third.
        const Sheet sheet = sheetOf({"书籍编号", "书籍名称", "标准ISBN", "书籍价格", "藏书总量"},
            {"|红楼梦|9787302123456|12|", QStringLiteral("%1|水浒传|||3").arg(second), "|西游记|||"});
        const SheetImportResult r = importSheet(*db, kAdmin, sheet, SheetTarget::Books, SheetImportMode::AllOrNothing);
        QCOMPARE(r.rows, 3);
        QCOMPARE(r.imported, 3);
        QCOMPARE(r.message(), QStringLiteral("导入数据成功！共导入3条记录。"));
        QSqlQuery q = db->exec(
            QStringLiteral(
                R"(select "书籍编号","在馆状态","藏书总量","馆内剩余","入库时间","拼音","标准ISBN","书籍价格" from "书籍资料" where "书籍名称"=?)"),
            {QStringLiteral("红楼梦")});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), first);
        QCOMPARE(q.value(1).toString(), QStringLiteral("在馆"));
        // A blank 藏书总量 gives 1 in stock and 1 remaining. 水浒传's given 3 shows that the remaining
        // count follows the total.
        QCOMPARE(q.value(2).toInt(), 1);
        QCOMPARE(q.value(3).toInt(), 1);
        // The entry date defaults to the fixed day, and the pinyin column holds the title's
        // initials.
        QCOMPARE(dateFromDb(q.value(4)), QDate(2025, 6, 1));
        QCOMPARE(q.value(5).toString(), pinyinInitials(QStringLiteral("红楼梦")));
        QCOMPARE(q.value(6).toString(), QStringLiteral("9787302123456"));
        // The cell "12" is stored as 1200 fen.
        QCOMPARE(Money::fromVariant(q.value(7)), Money::fromFen(1200));
        QCOMPARE(
            db->scalar(QStringLiteral(R"(select "馆内剩余" from "书籍资料" where "书籍名称"='水浒传')")).toInt(), 3);
        QCOMPARE(
            db->scalar(QStringLiteral(R"(select "书籍编号" from "书籍资料" where "书籍名称"='西游记')")).toString(),
            third);
        // The counter moves by 3 although only two numbers were generated, because the number
        // supplied by the file is consumed too.
        QCOMPARE(readNumberSettings(*db, NumberKind::Book).counter, before.counter + 3);

        // A periodical row gets the same kind of defaults under its own column names, including a
        // generated periodical number.
        const Sheet periodicals = sheetOf({"期刊名称", "期刊刊次"}, {"读者|2024-01"});
        QCOMPARE(
            importSheet(*db, kAdmin, periodicals, SheetTarget::Periodicals, SheetImportMode::AllOrNothing).imported, 1);
        q = db->exec(QStringLiteral(R"(select "期刊编号","在馆状态","馆藏总量","馆内剩余","拼音" from "期刊资料")"));
        QVERIFY(q.next());
        QVERIFY(!q.value(0).toString().isEmpty());
        QCOMPARE(q.value(1).toString(), QStringLiteral("在馆"));
        QCOMPARE(q.value(2).toInt(), 1);
        QCOMPARE(q.value(3).toInt(), 1);
        QCOMPARE(q.value(4).toString(), pinyinInitials(QStringLiteral("读者")));
    }

    void readerDefaults()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        // The reader type must exist, so a real one is read and put into the rows.
        const QString type = firstReaderType(*db);
        QVERIFY(!type.isEmpty());
        // R1 leaves 截止日期 and 读者状态 blank to get their defaults, while r1 supplies both and keeps
        // them.
        const Sheet sheet = sheetOf({"读者编号", "读者姓名", "读者类型", "截止日期", "读者状态"},
            {QStringLiteral("R1|张三|%1||").arg(type), QStringLiteral("r1|李四|%1|2030-01-02|挂失").arg(type)});
        const SheetImportResult r
            = importSheet(*db, kAdmin, sheet, SheetTarget::Readers, SheetImportMode::AllOrNothing);
        QCOMPARE(r.imported, 2); // reader numbers keep their case: R1 and r1 are two readers
        QSqlQuery q = db->exec(QStringLiteral(
            R"(select "读者状态","截止日期","无限制","办证日期","拼音","押金金额" from "读者资料" where "读者编号"='R1')"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("正常"));
        const int years = loadLoginSettings(*db).cardYears;
        // The default end date is the import day plus 365 days per card year from the login
        // settings; for example, 2 years gives 730 days later.
        QCOMPARE(dateFromDb(q.value(1)), QDate(2025, 6, 1).addDays(365 * years));
        QCOMPARE(q.value(2).toString(), QStringLiteral("否"));
        QCOMPARE(dateFromDb(q.value(3)), QDate(2025, 6, 1));
        QCOMPARE(q.value(4).toString(), pinyinInitials(QStringLiteral("张三")));
        // The deposit defaults to a zero Money.
        QCOMPARE(Money::fromVariant(q.value(5)), Money());
        q = db->exec(QStringLiteral(R"(select "读者状态","截止日期" from "读者资料" where "读者编号"='r1')"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("挂失"));
        QCOMPARE(dateFromDb(q.value(1)), QDate(2030, 1, 2));
    }

    // Each kind of problem names its row, column, value and reason; with one bad row
    // nothing is written, and the good-rows choice writes the others.
    void problems_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QStringList>("rows"); // the first row is good, the rest bad
        QTest::addColumn<QString>("problem"); // the first problem's text
        const int books = int(SheetTarget::Books);
        const int readers = int(SheetTarget::Readers);
        const QStringList bookHeader {"书籍编号", "书籍名称", "书籍价格", "入库时间", "藏书总量", "中图分类"};
        // Row 1 is the header, so the good first data row is row 2 and the bad second one is row
        // 3.
        QTest::newRow("price") << books << bookHeader << QStringList {"B1|甲|1.5|||", "B2|乙|abc|||"}
                               << "第3行【书籍价格】“abc”：不是正确的金额";
        // 2024-02-29 is a valid leap day, so only 2024-13-45 is reported.
        QTest::newRow("date") << books << bookHeader << QStringList {"B1|甲||2024-02-29||", "B2|乙||2024-13-45||"}
                              << "第3行【入库时间】“2024-13-45”：不是日期（应为yyyy-mm-dd）";
        QTest::newRow("count") << books << bookHeader << QStringList {"B1|甲|||2|", "B2|乙|||两本|"}
                               << "第3行【藏书总量】“两本”：不是整数";
        // The empty middle row is not counted or reported. The case-insensitive clash of b1 with
        // B1 is reported at row 4, against row 2.
        QTest::newRow("duplicate in file") << books << bookHeader << QStringList {"B1|甲||||", "", "b1|乙||||"}
                                           << "第4行【书籍编号】“b1”：与第2行的编号重复";
        // problems() seeds A001, so a001 clashes with it regardless of case.
        QTest::newRow("duplicate in table") << books << bookHeader << QStringList {"B1|甲||||", "a001|乙||||"}
                                            << "第3行【书籍编号】“a001”：数据库中已经存在此编号";
        // TQ91 passes with only class TQ9 seeded, while 123 is refused.
        QTest::newRow("class") << books << bookHeader << QStringList {"B1|甲||||TQ91", "B2|乙||||123"}
                               << "第3行【中图分类】“123”：分类号不存在";
        // %TYPE% is replaced by a real reader type before the sheet is built.
        QTest::newRow("reader type") << readers << QStringList {"读者编号", "读者姓名", "读者类型"}
                                     << QStringList {"R2|甲|%TYPE%", "R3|乙|没有这一类"}
                                     << "第3行【读者类型】“没有这一类”：读者类型不存在";
        // problems() seeds R1 as an existing reader.
        QTest::newRow("reader in table") << readers << QStringList {"读者编号", "读者姓名", "读者类型"}
                                         << QStringList {"R2|甲|%TYPE%", "R1|乙|%TYPE%"}
                                         << "第3行【读者编号】“R1”：数据库中已经存在此编号";
        // 251 characters is one over the 250 limit.
        QTest::newRow("too long")
            << int(SheetTarget::Contents) << QStringList {"期刊名称", "标题"}
            << QStringList {"读者|短", QStringLiteral("读者|") + QString(251, QLatin1Char('x'))}
            << QStringLiteral("第3行【标题】“%1”：超过250个字符的长度限制").arg(QString(251, QLatin1Char('x')));
        // The mark column takes 是 or 否.
        QTest::newRow("mark") << int(SheetTarget::PreCatalogue) << QStringList {"书籍名称", "选中"}
                              << QStringList {"甲|是", "乙|也许"} << "第3行【选中】“也许”：应为是或否";
    }
    void problems()
    {
        QFETCH(int, target);
        QFETCH(QStringList, header);
        QFETCH(QStringList, rows);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        const QString type = firstReaderType(*db);
        // These seeded rows are what the "in table" cases clash with, and the TQ9 class is what
        // the class case relies on.
        db->exec(QStringLiteral(R"(insert into "书籍资料" ("书籍编号","书籍名称") values ('A001','已有'))"));
        db->exec(QStringLiteral(R"(insert into "读者资料" ("读者编号","读者姓名","读者类型") values ('R1','已有',?))"),
            {type});
        db->exec(QStringLiteral(R"(insert into "图书类型" ("分类号","分类名称","父号") values ('TQ9','化工',0))"));
        for (QString &r : rows)
            r.replace(QStringLiteral("%TYPE%"), type);
        const Sheet sheet = sheetOf(header, rows);
        const auto t = SheetTarget(target);
        const QString table = sheetTargetTable(t);
        const int before = count(*db, table);
        const qint64 counter = readNumberSettings(*db, NumberKind::Book).counter;

        // Both modes must report the same first problem and leave the count unchanged. Running
        // CheckOnly first on the same database also shows that checking writes nothing.
        for (const SheetImportMode mode : {SheetImportMode::CheckOnly, SheetImportMode::AllOrNothing}) {
            const SheetImportResult r = importSheet(*db, kAdmin, sheet, t, mode);
            QCOMPARE(r.rows, 2);
            QCOMPARE(r.goodRows, 1);
            QCOMPARE(r.imported, 0);
            QVERIFY(!r.problems.isEmpty());
            QCOMPARE(r.problems.first().text(), problem);
            QCOMPARE(count(*db, table), before);
        }
        // GoodRowsOnly stores the one good row and reports the other as skipped.
        const SheetImportResult r = importSheet(*db, kAdmin, sheet, t, SheetImportMode::GoodRowsOnly);
        QCOMPARE(r.imported, 1);
        QCOMPARE(r.skipped, 1);
        QCOMPARE(r.message(), QStringLiteral("导入1条，跳过1条有问题的记录！"));
        QCOMPARE(count(*db, table), before + 1);
        // The good book row supplies its own number, and the other targets do not draw on the book
        // counter, so it stays put.
        QCOMPARE(readNumberSettings(*db, NumberKind::Book).counter, counter);
    }

    // Cancelled while writing: nothing stays, the counter neither. An empty sheet imports
    // nothing and succeeds; a sheet whose columns match no field is refused.
    void transactionAndEdges()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        const qint64 counter = readNumberSettings(*db, NumberKind::Book).counter;
        QStringList rows;
        // 500 rows make the writing stage report progress more than once.
        for (int i = 0; i < 500; ++i)
            rows << QStringLiteral("书%1").arg(i);
        const Sheet sheet = sheetOf({"书籍名称"}, rows);
        int calls = 0;
        const SheetImportResult r = importSheet(*db, kAdmin, sheet, SheetTarget::Books, SheetImportMode::AllOrNothing,
            [&](SheetStage stage, int done, int total) {
                ++calls;
                return stage == SheetStage::Checking || done < total / 2;
            });
        QVERIFY(r.cancelled);
        QVERIFY(calls > 2);
        QCOMPARE(r.imported, 0);
        QCOMPARE(r.message(), QStringLiteral("导入已经取消，没有导入任何数据！"));
        QCOMPARE(count(*db, QStringLiteral("书籍资料")), 0);
        QCOMPARE(readNumberSettings(*db, NumberKind::Book).counter, counter);

        // An empty sheet with known columns succeeds with the short message, since there is no
        // count to append.
        const SheetImportResult empty = importSheet(
            *db, kAdmin, sheetOf({"书籍编号", "书籍名称"}, {}), SheetTarget::Books, SheetImportMode::AllOrNothing);
        QCOMPARE(empty.rows, 0);
        QCOMPARE(empty.message(), QStringLiteral("导入数据成功！"));
        QCOMPARE(test::errorOf([&] {
            // Columns 甲 and 乙 match no field, so the call throws instead of returning a result.
            importSheet(*db, kAdmin, sheetOf({"甲", "乙"}, {"1|2"}), SheetTarget::Books, SheetImportMode::AllOrNothing);
        }),
            QStringLiteral("Excel文件的列名与数据表的字段名没有相同的！"));
        // Without the right the call throws the no-right message, and the table stays empty.
        const Operator clerk {QStringLiteral("clerk"), {Right::BasicOperations}};
        QCOMPARE(
            test::errorOf([&] { importSheet(*db, clerk, sheet, SheetTarget::Books, SheetImportMode::AllOrNothing); }),
            noRightMessage());
        QCOMPARE(count(*db, QStringLiteral("书籍资料")), 0);
    }

    // The database refuses a row the checks let through (here a unique index the program
    // does not make): the rows stored before it are rolled back, the counter stays.
    void failureHalfway()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        // The extra index makes ISBNs unique, which the import's checks do not test for.
        db->exec(QStringLiteral(R"(create unique index "one_isbn" on "书籍资料" ("标准ISBN"))"));
        const qint64 counter = readNumberSettings(*db, NumberKind::Book).counter;
        QStringList rows;
        // Row 110 gets ISBN 5, already used by row 5, so the insert fails after 110 rows have been
        // stored.
        for (int i = 0; i < 120; ++i)
            rows << QStringLiteral("书%1|%2").arg(i).arg(i == 110 ? 5 : i);
        const QString error = test::errorOf([&] {
            importSheet(*db, kAdmin, sheetOf({"书籍名称", "标准ISBN"}, rows), SheetTarget::Books,
                SheetImportMode::AllOrNothing);
        });
        // Only the ending of the thrown text is compared; the database error before it is left
        // unchecked.
        QVERIFY2(error.endsWith(QStringLiteral("导入中断，没有导入任何数据！")), qPrintable(error));
        // The 110 stored rows are rolled back, and the counter returns to its starting value
        // although each of those rows drew an automatic number.
        QCOMPARE(count(*db, QStringLiteral("书籍资料")), 0);
        QCOMPARE(readNumberSettings(*db, NumberKind::Book).counter, counter);
    }

    // The progress counts rows, never more than the sheet has: the data rows while checking,
    // then the rows written of those to write; the end says how many went in.
    void progressCountsRows()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        QStringList rows;
        // Row 7 has no title and "abc" as its count, which makes one bad row out of 450.
        for (int i = 0; i < 450; ++i)
            rows << (i == 7 ? QStringLiteral("|abc") : QStringLiteral("书%1|").arg(i));
        const Sheet sheet = sheetOf({"书籍名称", "藏书总量"}, rows);
        QList<std::tuple<SheetStage, int, int>> calls;
        const SheetImportResult r = importSheet(*db, kAdmin, sheet, SheetTarget::Books, SheetImportMode::GoodRowsOnly,
            [&](SheetStage stage, int done, int total) {
                calls.append({stage, done, total});
                return true;
            });
        QCOMPARE(r.imported, 449);
        // Progress is reported every 200 rows and once at the end. Checking counts all 450 rows,
        // and writing counts only the 449 to be written.
        const QList<std::tuple<SheetStage, int, int>> expected
            = {{SheetStage::Checking, 200, 450}, {SheetStage::Checking, 400, 450}, {SheetStage::Checking, 450, 450},
                {SheetStage::Writing, 200, 449}, {SheetStage::Writing, 400, 449}, {SheetStage::Writing, 449, 449}};
        QCOMPARE(calls, expected);
        QCOMPARE(r.message(), QStringLiteral("导入449条，跳过1条有问题的记录！"));
        // A sheet with no problems in AllOrNothing gets the long success message with its count.
        const SheetImportResult all = importSheet(
            *db, kAdmin, sheetOf({"书籍名称"}, {"甲", "乙"}), SheetTarget::Books, SheetImportMode::AllOrNothing);
        QCOMPARE(all.message(), QStringLiteral("导入数据成功！共导入2条记录。"));
    }

    void progressText_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        // The stage chooses 已检查 or 已导入, which follows "... " and the given prefix, then
        // done/total.
        QTest::newRow("checking") << int(SheetStage::Checking) << 1200 << 20000
                                  << QStringLiteral("系统正在导入到数据库... 已检查1200/20000行");
        QTest::newRow("writing") << int(SheetStage::Writing) << 19999 << 19999
                                 << QStringLiteral("系统正在导入到数据库... 已导入19999/19999行");
    }
    void progressText()
    {
        QFETCH(int, stage);
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(QString, text);
        QCOMPARE(sheetProgressText(QStringLiteral("系统正在导入到数据库"), SheetStage(stage), done, total), text);
    }

    // A NUL character in a cell is a problem of that cell, found while checking on both
    // engines (PostgreSQL would refuse the row only when writing it), in any column kind.
    void nulInCell_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        // arg puts a NUL character into the string, where a plain literal could be cut short at
        // it.
        QTest::newRow("text") << "作者信息" << QStringLiteral("张%1三").arg(QChar(u'\0'));
        QTest::newRow("number column") << "书籍编号" << QStringLiteral("B%1").arg(QChar(u'\0'));
        QTest::newRow("price") << "书籍价格" << QStringLiteral("12%1").arg(QChar(u'\0'));
    }
    void nulInCell()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        Sheet sheet = sheetOf({"书籍名称", column}, {"甲|", "乙|"});
        // rows[2] is the data row 乙, so its NUL value is reported at sheet row 3.
        sheet.rows[2].set(1, value);
        for (const SheetImportMode mode : {SheetImportMode::CheckOnly, SheetImportMode::AllOrNothing}) {
            const SheetImportResult r = importSheet(*db, kAdmin, sheet, SheetTarget::Books, mode);
            QCOMPARE(r.goodRows, 1);
            QCOMPARE(r.problems.size(), 1);
            // The message shows the NUL as U+2400, the visible symbol for null, so the cell text
            // stays readable.
            QCOMPARE(r.problems.first().text(),
                QStringLiteral("第3行【%1】“%2”：含有空字符（NUL），数据库不能保存")
                    .arg(column, QString(value).replace(QChar(u'\0'), QChar(0x2400))));
            QCOMPARE(count(*db, QStringLiteral("书籍资料")), 0);
        }
        // GoodRowsOnly stores 甲 alone.
        const SheetImportResult r = importSheet(*db, kAdmin, sheet, SheetTarget::Books, SheetImportMode::GoodRowsOnly);
        QCOMPARE(r.imported, 1);
        QCOMPARE(count(*db, QStringLiteral("书籍资料")), 1);
    }

    // The same for a CSV file whose cell holds a NUL byte, on both engines, before anything is written.
    void nulInCsv()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        // The explicit size makes QByteArray keep the bytes after the embedded NUL.
        const Sheet sheet = readCsv(QByteArray("书籍名称,作者信息\r\n甲,张三\r\n乙,李\0四\r\n", 52));
        const SheetImportResult r = importSheet(*db, kAdmin, sheet, SheetTarget::Books, SheetImportMode::AllOrNothing);
        QCOMPARE(r.imported, 0);
        QCOMPARE(r.problems.size(), 1);
        QCOMPARE(r.problems.first().text(),
            QStringLiteral("第3行【作者信息】“李%1四”：含有空字符（NUL），数据库不能保存").arg(QChar(0x2400)));
        QCOMPARE(count(*db, QStringLiteral("书籍资料")), 0);
    }

    // The workbooks of other programs end to end: ID and unknown columns left alone,
    // ISBNs as shown, date cells as dates.
    void fixtureFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("target");
        QTest::newRow("xlsx books") << "books.xlsx" << int(SheetTarget::Books);
        QTest::newRow("xls precatalogue") << "books.xls" << int(SheetTarget::PreCatalogue);
    }
    void fixtureFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, target);
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        const Sheet sheet = readSheetFile(fixture(file));
        const SheetImportResult r = importSheet(*db, kAdmin, sheet, SheetTarget(target), SheetImportMode::AllOrNothing);
        QCOMPARE(r.message(), QStringLiteral("导入数据成功！共导入3条记录。"));
        QCOMPARE(r.imported, 3);
        const QString table = sheetTargetTable(SheetTarget(target));
        QSqlQuery q = db->exec(QStringLiteral(R"(select "标准ISBN","书籍价格","作者信息" from %1 order by "书籍名称")")
                                   .arg(quoteIdentifier(table)));
        QStringList isbns;
        while (q.next())
            isbns << q.value(0).toString();
        // The ISBN list collected from both rows is printed when this check fails.
        QVERIFY2(isbns.contains(QStringLiteral("9787302123456")), qPrintable(isbns.join(',')));
        QVERIFY(isbns.contains(QStringLiteral("9787020008735")));
        if (SheetTarget(target) == SheetTarget::Books) {
            // B0001's entry date comes from a date cell in the workbook.
            QCOMPARE(
                dateFromDb(db->scalar(QStringLiteral(R"(select "入库时间" from "书籍资料" where "书籍编号"='B0001')"))),
                QDate(2024, 3, 5));
            // The row without an entry date gets today's.
            QCOMPARE(dateFromDb(
                         db->scalar(QStringLiteral(R"(select "入库时间" from "书籍资料" where "书籍名称"='水浒传')"))),
                QDate(2025, 6, 1));
            // The long digit string in 备注信息 keeps all 21 digits as text.
            QCOMPARE(
                db->scalar(QStringLiteral(R"(select "备注信息" from "书籍资料" where "书籍编号"='B0002')")).toString(),
                QStringLiteral("100000000000000000000"));
        }
        // The database assigns the IDs, so max(ID) is at least 1 even though the sheet's ID column
        // is not imported.
        QVERIFY(db->scalar(QStringLiteral("select max(\"ID\") from %1").arg(quoteIdentifier(table))).toInt() >= 1);
    }

    void gbkCsvReaders()
    {
        QTemporaryDir dir;
        TUSHU_OPEN_DB(db, dir, libraryDatabase);
        const QString type = firstReaderType(*db);
        // The CSV is encoded as GB18030, a superset of GBK, and no encoding is given to readCsv.
        QStringEncoder gbk("GB18030");
        // The empty reader number cell makes the import assign the next reader number.
        const QByteArray data
            = gbk(QStringLiteral("读者编号,读者姓名,读者类型,联系电话\n,王五,%1,13800138000\n").arg(type));
        const Sheet sheet = readCsv(data);
        const SheetImportResult r
            = importSheet(*db, kAdmin, sheet, SheetTarget::Readers, SheetImportMode::AllOrNothing);
        // One row goes in although the reader number was blank.
        QCOMPARE(r.imported, 1);
        QSqlQuery q
            = db->exec(QStringLiteral(R"(select "读者编号","联系电话" from "读者资料" where "读者姓名"='王五')"));
        QVERIFY(q.next());
        QVERIFY(!q.value(0).toString().isEmpty()); // the next reader number
        // The phone number is kept as text with all 11 digits.
        QCOMPARE(q.value(1).toString(), QStringLiteral("13800138000"));
    }
};

QTEST_GUILESS_MAIN(TestSheetImport)
#include "tst_sheet_import.moc"
