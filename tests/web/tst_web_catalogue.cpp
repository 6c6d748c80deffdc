// The reader catalogue's searches and record pages, on both engines.

#include "schema.h"
#include "states.h"
#include "test_database.h"
#include "web_catalogue.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace tushu;
using namespace tushu::web;

namespace {

// Inserts one row into 书籍资料 and returns its new ID. Every row gets the same fixed 入库时间 and a 借出次数
// of zero, so the newest and popular orderings change only when a test updates those columns.
// total and left fill 藏书总量 and 馆内剩余 and default to one each.
qint64 addBook(Database &db, const QString &number, const QString &title, const QString &author,
    const QString &publisher, const QString &isbn, const QString &cls, const QString &pinyin, const QString &state,
    int total = 1, int left = 1)
{
    return db.insertReturningId(
        R"(insert into "书籍资料" ("书籍编号","书籍名称","作者信息","出版社名","标准ISBN","中图分类","拼音","在馆状态",)"
        R"("藏书总量","馆内剩余","入库时间","借出次数") values (?,?,?,?,?,?,?,?,?,?,'2026-03-01',0) returning "ID")",
        {number, title, author, publisher, isbn, cls, pinyin, state, total, left});
}

// Adds a loan of the book to the reader, with a fixed loan date and operator; only the due date
// varies. Two loans of one book give two due dates, and the availability texts are expected to
// quote the earlier of them.
void lend(Database &db, qint64 book, const QString &reader, const QString &due)
{
    db.exec(
        R"(insert into "书籍借阅清单" ("读者索引","书籍索引","借阅日期","应还日期","操作员") values (?,?,?,?,'op'))",
        {reader, book, QStringLiteral("2026-10-01"), due});
}

// Sorts the hit numbers so that rows compare as sets. The expected lists are written in sorted
// order, and any ranking the search applies is ignored.
QStringList numbers(const SearchPage &page)
{
    QStringList out;
    for (const CatalogueHit &h : page.hits)
        out << h.number;
    out.sort();
    return out;
}

} // namespace

// Slots run in declaration order against one database made once. Later slots change the fixture
// books in place (availability, paging, newest and popular, phrases), so moving a slot can change
// what the slots after it see. Slots that open a Transaction without committing leave nothing
// behind.
class TestWebCatalogue : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Null when test::libraryDatabase gives no database, in which case initTestCase skips the
    // whole run.
    std::unique_ptr<Database> m_db;
    // IDs of B1, B2 and B3, kept for the slots that update or open those records.
    qint64 m_dream = 0;
    qint64 m_kingdoms = 0;
    qint64 m_letters = 0;

private slots:
    // B2 has two copies, none of them left, and two loans with different due dates. B3 is
    // reserved. B4 has a Latin title and keeps an ISBN-10 where the others keep ISBN-13.
    void initTestCase()
    {
        m_db = test::libraryDatabase(m_dir);
        if (!m_db)
            QSKIP("no database");
        Database &db = *m_db;
        m_dream = addBook(
            db, "B1", "红楼梦", "曹雪芹", "人民文学出版社", "9787020002207", "I242.47", "HLM", state::kOnShelf);
        m_kingdoms = addBook(
            db, "B2", "三国演义", "罗贯中", "人民文学出版社", "9787020008735", "I242.43", "SGYY", state::kLent, 2, 0);
        m_letters
            = addBook(db, "B3", "红色家书", "佚名", "中华书局", "9787101000001", "K825", "HSJS", state::kReserved);
        addBook(db, "B4", "Deep Learning", "Ian Goodfellow", "MIT Press", "0262035618", "TP18", "DL", state::kOnShelf);
        lend(db, m_kingdoms, "R1", "2026-12-01");
        lend(db, m_kingdoms, "R2", "2026-11-20");
    }

    // Each row gives the field, the text, a class prefix (empty for none) and the sorted book
    // numbers expected. Only the four fixture books exist at this point, so every result fits on
    // the first page.
    void search_data()
    {
        QTest::addColumn<int>("by");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("classPrefix");
        QTest::addColumn<QStringList>("expected");
        const int all = int(SearchBy::All), title = int(SearchBy::Title), author = int(SearchBy::Author);
        const int isbn = int(SearchBy::Isbn), pinyin = int(SearchBy::Pinyin), cls = int(SearchBy::ClassCode);
        const int publisher = int(SearchBy::Publisher);
        QTest::newRow("title, three characters") << title << "三国演"
                                                 << "" << QStringList {"B2"};
        QTest::newRow("title, two characters") << title << "红楼"
                                               << "" << QStringList {"B1"};
        // "红" is in the titles of B1 and B3 and in no other title, at whatever position it stands.
        QTest::newRow("title, one character") << title << "红"
                                              << "" << QStringList {"B1", "B3"};
        QTest::newRow("title, any case") << title << "DEEP learn"
                                         << "" << QStringList {"B4"};
        QTest::newRow("title, middle") << title << "演义"
                                       << "" << QStringList {"B2"};
        QTest::newRow("title, none") << title << "水浒传"
                                     << "" << QStringList {};
        // The quote inside the text is matched as a character. No title holds one, so nothing is
        // found.
        QTest::newRow("title with a quote") << title << "红\"楼"
                                            << "" << QStringList {};
        QTest::newRow("author") << author << "雪芹"
                                << "" << QStringList {"B1"};
        QTest::newRow("author, latin") << author << "goodfellow"
                                       << "" << QStringList {"B4"};
        QTest::newRow("isbn-13") << isbn << "9787020002207"
                                 << "" << QStringList {"B1"};
        QTest::newRow("isbn-13 with hyphens") << isbn << "978-7-02-000220-7"
                                              << "" << QStringList {"B1"};
        // The ISBN-10 and ISBN-13 of one book end in different check digits, so the search
        // converts between the two forms rather than comparing digit strings. The next row goes
        // the other way, from a typed ISBN-13 to B4's stored ISBN-10, and hyphens are ignored in
        // both directions.
        QTest::newRow("isbn-10 of a stored 13") << isbn << "7-02-000220-X"
                                                << "" << QStringList {"B1"};
        QTest::newRow("isbn-13 of a stored 10") << isbn << "978-0-262-03561-3"
                                                << "" << QStringList {"B4"};
        QTest::newRow("isbn-10 as stored") << isbn << "0262035618"
                                           << "" << QStringList {"B4"};
        // Eight digits are not a whole ISBN. No prefix match is made, so nothing comes back.
        QTest::newRow("not an isbn") << isbn << "97870200"
                                     << "" << QStringList {};
        // Pinyin is matched against the stored initials without regard to case: "hl" finds HLM.
        QTest::newRow("pinyin initials") << pinyin << "hl"
                                         << "" << QStringList {"B1"};
        QTest::newRow("pinyin, upper case") << pinyin << "SG"
                                            << "" << QStringList {"B2"};
        // I242 takes both I242.47 and I242.43. The next row shows that "tp" finds TP18 in any
        // case.
        QTest::newRow("class prefix") << cls << "I242"
                                      << "" << QStringList {"B1", "B2"};
        QTest::newRow("class, lower case") << cls << "tp"
                                           << "" << QStringList {"B4"};
        QTest::newRow("publisher") << publisher << "人民"
                                   << "" << QStringList {"B1", "B2"};
        QTest::newRow("publisher, full") << publisher << "中华书局"
                                         << "" << QStringList {"B3"};
        // With SearchBy::All, one text is tried against the author, the pinyin, the ISBN and the
        // publisher as well as the title.
        QTest::newRow("all: author") << all << "曹雪芹"
                                     << "" << QStringList {"B1"};
        QTest::newRow("all: pinyin") << all << "hlm"
                                     << "" << QStringList {"B1"};
        QTest::newRow("all: isbn") << all << "978-7-02-000873-5"
                                   << "" << QStringList {"B2"};
        QTest::newRow("all: publisher") << all << "MIT"
                                        << "" << QStringList {"B4"};
        // The class prefix narrows a text search. "红" alone finds B1 and B3; the prefix I24 keeps
        // only B1, since B3's class is K825.
        QTest::newRow("title within a class") << title << "红"
                                              << "I24" << QStringList {"B1"};
        // Empty text with a class prefix still lists that class. Blank text with no class lists
        // nothing.
        QTest::newRow("class alone") << all << ""
                                     << "K8" << QStringList {"B3"};
        QTest::newRow("nothing asked") << all << "  "
                                       << "" << QStringList {};
        // "%" and "_" are searched as characters, not as LIKE wildcards, so neither matches every
        // row. The last two rows put SQL in the text and in the class and expect nothing back, so
        // both are used only as values.
        QTest::newRow("like wildcards are text") << all << "%"
                                                 << "" << QStringList {};
        QTest::newRow("underscore is text") << pinyin << "_"
                                            << "" << QStringList {};
        QTest::newRow("sql in the text") << all << "' or 1=1 --"
                                         << "" << QStringList {};
        QTest::newRow("sql in the class") << all << ""
                                          << "' or ''='" << QStringList {};
    }
    // Always asks for page 1 and checks that no further page is reported.
    void search()
    {
        QFETCH(int, by);
        QFETCH(QString, text);
        QFETCH(QString, classPrefix);
        QFETCH(QStringList, expected);
        const SearchPage page = searchCatalogue(*m_db, SearchBy(by), text, classPrefix, 1);
        QCOMPARE(numbers(page), expected);
        QVERIFY(!page.more);
    }

    // Texts anywhere in a title or an author: whatever their length and case, the same books
    // whether the substring indexes serve the search or the rows are read without them.
    void substringWithoutIndexes_data()
    {
        QTest::addColumn<int>("by");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const int all = int(SearchBy::All), title = int(SearchBy::Title), author = int(SearchBy::Author);
        // S1 to S4 are added by the slot itself, and B2 and B4 from the fixture also match some
        // rows. "国" is in 三国演义 as well as in S1 and S3, and "A" is in "Deep Learning" once case is
        // ignored.
        QTest::newRow("two characters") << title << "中国" << QStringList {"S1"};
        // 国中 occurs only in S3's title. S1's 中国 holds the same characters in the other order, so
        // pairs must match in order.
        QTest::newRow("two characters, the other order") << title << "国中" << QStringList {"S3"};
        QTest::newRow("two characters at the end") << title << "之国" << QStringList {"S3"};
        QTest::newRow("one character") << title << "国" << QStringList {"B2", "S1", "S3"};
        QTest::newRow("one letter") << title << "A" << QStringList {"B4", "S4"};
        QTest::newRow("two letters, as typed") << title << "Ab" << QStringList {"S4"};
        QTest::newRow("two letters, upper case") << title << "AB" << QStringList {"S4"};
        QTest::newRow("two letters, lower case") << title << "cd" << QStringList {"S4"};
        // A pair may span a space: "t " comes from "Qt 编程" in S2. "T 编" matches S2 too, with its
        // letter in the other case.
        QTest::newRow("two letters, across a word") << title << "t " << QStringList {"S2"};
        QTest::newRow("a letter and a character") << title << "T 编" << QStringList {"S2"};
        QTest::newRow("three letters, any case") << title << "bCD" << QStringList {"S4"};
        QTest::newRow("four characters") << title << "国中之国" << QStringList {"S3"};
        QTest::newRow("two characters, none") << title << "通国" << QStringList {};
        // "a%" finds nothing, although "a" alone finds two books, because the "%" is a character
        // and no title holds it.
        QTest::newRow("a wildcard and a letter") << title << "a%" << QStringList {};
        QTest::newRow("a quote and a character") << title << "\"国" << QStringList {};
        QTest::newRow("author, two characters") << author << "中国" << QStringList {"S3"};
        QTest::newRow("author, two letters") << author << "GO" << QStringList {"B4"};
        // For authors, "中" is in 罗贯中 (B2) and in 中国人 (S3).
        QTest::newRow("author, one character") << author << "中" << QStringList {"B2", "S3"};
        QTest::newRow("all, two characters") << all << "中国" << QStringList {"S1", "S3"};
        QTest::newRow("all, two letters") << all << "aB" << QStringList {"S4"};
    }
    // The four books are added inside a Transaction that is never committed, so they and the
    // dropped search structures disappear when tx goes out of scope. The search runs first with
    // the structures in place and again after they are removed for both columns. Both runs must
    // return the same numbers.
    void substringWithoutIndexes()
    {
        QFETCH(int, by);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        Database &db = *m_db;
        // Everything here is undone when the transaction ends unfinished.
        Transaction tx(db);
        addBook(db, "S1", "中国通史", "吕思勉", "某出版社", {}, "K20", "ZGTS", state::kOnShelf);
        addBook(db, "S2", "Qt 编程 Guide", "Jasmin Blanchette", "某出版社", {}, "TP31", "QT", state::kOnShelf);
        addBook(db, "S3", "国中之国", "中国人", "某出版社", {}, "K1", "GZZG", state::kOnShelf);
        addBook(db, "S4", "AbcD", "ab", "某出版社", {}, "H31", "ABCD", state::kOnShelf);
        // On a server, turning off sequential scans for this transaction makes the planner use the
        // indexes even on a table this small, so the first search really goes through them.
        if (!db.isSqlite())
            db.exec("set local enable_seqscan = off"); // the indexes, however few the rows
        QCOMPARE(numbers(searchCatalogue(db, SearchBy(by), text, {}, 1)), expected);
        for (const char *column : {"书籍名称", "作者信息"}) {
            // SQLite keeps the substring and pair searches in tables of their own, and the server
            // keeps them in two indexes per column. The checks that follow confirm that
            // hasSubstringSearch and hasPairSearch no longer see them before the second search
            // runs.
            if (db.isSqlite()) {
                db.exec(QStringLiteral("drop table %1").arg(quoteIdentifier(substringSearchTable("书籍资料", column))));
                db.exec(QStringLiteral("drop table %1").arg(quoteIdentifier(pairSearchTable("书籍资料", column))));
            } else {
                db.exec(QStringLiteral("drop index %1").arg(quoteIdentifier(QStringLiteral("ixs_书籍资料_") + column)));
                db.exec(
                    QStringLiteral("drop index %1").arg(quoteIdentifier(QStringLiteral("ixs2_书籍资料_") + column)));
            }
            QVERIFY(!hasSubstringSearch(db, "书籍资料", column));
            QVERIFY(!hasPairSearch(db, "书籍资料", column));
        }
        QCOMPARE(numbers(searchCatalogue(db, SearchBy(by), text, {}, 1)), expected);
    }

    // The substring indexes of a new library, and the upgrade making those a library lacks.
    void searchIndexes()
    {
        // The same count query serves both engines, reading sqlite_master or pg_indexes.
        Database &db = *m_db;
        const QString indexes = db.isSqlite() ? R"(select count(*) from sqlite_master where type='index' and name=?)"
                                              : R"(select count(*) from pg_indexes where indexname=?)";
        for (const char *column : {"书籍名称", "作者信息"}) {
            QVERIFY(hasSubstringSearch(db, "书籍资料", column));
            QVERIFY(hasPairSearch(db, "书籍资料", column));
        }
        QCOMPARE(db.scalar(indexes, {"ixc_书籍资料_出版社名_ID"}).toInt(), 1);
        // On a server, the title's pair index is a GIN index over tushu_bigrams of the column.
        if (!db.isSqlite())
            QCOMPARE(db.scalar(R"(select count(*) from pg_indexes where indexname=? and indexdef like ?)",
                           {"ixs2_书籍资料_书籍名称", "%gin (tushu_bigrams(\"书籍名称\"))%"})
                         .toInt(),
                1);
        // Never committed: the older-library state built below, and the upgrade applied to it, are
        // rolled back when tx is destroyed.
        Transaction tx(db);
        // A library of an older version: no pair search (nor its function on a server), the
        // publisher's index without the IDs.
        if (db.isSqlite()) {
            // Only the title's fts2 table and its insert, delete and update triggers are dropped,
            // while the author's pair search stays. upgradeSchema therefore has to rebuild only
            // what is missing.
            db.exec(R"(drop table "fts2_书籍资料_书籍名称")");
            for (const char *trigger : {"i", "d", "u"})
                db.exec(QStringLiteral(R"(drop trigger "fts2_书籍资料_书籍名称_%1")").arg(trigger));
        } else {
            // Dropping the function with cascade also removes the pair indexes built on it, for
            // both columns.
            db.exec("drop function tushu_bigrams(text) cascade");
        }
        // The publisher index is replaced by one without ID in its name or its column list, as an
        // older library had it.
        db.exec(R"(drop index "ixc_书籍资料_出版社名_ID")");
        db.exec(db.isSqlite()
                ? R"(create index "ixc_书籍资料_出版社名" on "书籍资料" ("出版社名" collate nocase))"
                : R"(create index "ixc_书籍资料_出版社名" on "书籍资料" (upper("出版社名") text_pattern_ops))");
        QVERIFY(!hasPairSearch(db, "书籍资料", "书籍名称"));
        // The upgrade must restore the pair search on both columns and swap the publisher index
        // for the one with ID.
        upgradeSchema(db);
        for (const char *column : {"书籍名称", "作者信息"})
            QVERIFY(hasPairSearch(db, "书籍资料", column));
        QCOMPARE(db.scalar(indexes, {"ixc_书籍资料_出版社名_ID"}).toInt(), 1);
        QCOMPARE(db.scalar(indexes, {"ixc_书籍资料_出版社名"}).toInt(), 0);
        // The pairs of the rows there were are found.
        QCOMPARE(numbers(searchCatalogue(db, SearchBy::Title, "楼梦", {}, 1)), QStringList {"B1"});
    }

    // Sets 一对一 to 1. The expected texts then show a single state per title: 在馆 for B1, and for B2
    // the earlier due date of its two loans. B3's reserved state also leaves onShelf false.
    void availabilityOneToOne()
    {
        m_db->exec(R"(update "参数设置" set "一对一"=1)");
        QCOMPARE(searchCatalogue(*m_db, SearchBy::Title, "红楼梦", {}, 1).hits.value(0).availability,
            QStringLiteral("在馆"));
        // The earliest of the copy's due dates.
        QCOMPARE(searchCatalogue(*m_db, SearchBy::Title, "三国演义", {}, 1).hits.value(0).availability,
            QStringLiteral("借出（应还 2026-11-20）"));
        const CatalogueHit reserved = searchCatalogue(*m_db, SearchBy::Title, "红色家书", {}, 1).hits.value(0);
        QCOMPARE(reserved.availability, QStringLiteral("已被预定"));
        QVERIFY(!reserved.onShelf);
    }

    // With 一对一 at 0, availability shows counts. B1, set to 3 copies with 1 left, reads "在馆 1 / 共
    // 3" and is on the shelf; B2, with 0 of 2 left, adds its earliest due date. The setting and
    // B1's counts are put back at the end, because recordPage, which runs later, expects B1 to
    // have exactly one copy.
    void availabilityOneToMany()
    {
        m_db->exec(R"(update "参数设置" set "一对一"=0)");
        m_db->exec(R"(update "书籍资料" set "藏书总量"=3,"馆内剩余"=1 where "ID"=?)", {m_dream});
        const CatalogueHit dream = searchCatalogue(*m_db, SearchBy::Title, "红楼梦", {}, 1).hits.value(0);
        QCOMPARE(dream.availability, QStringLiteral("在馆 1 / 共 3"));
        QVERIFY(dream.onShelf);
        QCOMPARE(searchCatalogue(*m_db, SearchBy::Title, "三国演义", {}, 1).hits.value(0).availability,
            QStringLiteral("在馆 0 / 共 2（最早应还 2026-11-20）"));
        m_db->exec(R"(update "参数设置" set "一对一"=1)");
        m_db->exec(R"(update "书籍资料" set "藏书总量"=1,"馆内剩余"=1 where "ID"=?)", {m_dream});
    }

    // The 45 books are committed and stay for every later slot. Their titles share 分页测试 and their
    // pinyin is FYCS, so each search below finds exactly these 45.
    void paging()
    {
        Transaction tx(*m_db);
        for (int i = 1; i <= 45; ++i)
            addBook(*m_db, QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("分页测试%1").arg(i),
                "某人", "某出版社", {}, "Z1", "FYCS", state::kOnShelf);
        tx.commit();
        QStringList seen;
        const QList<std::pair<int, bool>> pages {{1, true}, {2, true}, {3, false}};
        for (const auto &[number, more] : pages) {
            const SearchPage page = searchCatalogue(*m_db, SearchBy::Title, "分页测试", {}, number);
            QCOMPARE(page.page, number);
            QCOMPARE(page.more, more);
            // At the default size, pages one and two are full and page three holds the 5 left
            // over, which means kSearchPageSize is 20: 20 + 20 + 5 = 45.
            QCOMPARE(page.hits.size(), number < 3 ? kSearchPageSize : 5);
            for (const CatalogueHit &h : page.hits)
                seen << h.number;
        }
        // All 45 numbers remain after duplicates are dropped, so the pages neither overlap nor
        // skip a book.
        seen.removeDuplicates();
        QCOMPARE(seen.size(), 45);
        // Exactly two pages: the second says no more follow.
        const SearchPage second = searchCatalogue(*m_db, SearchBy::Pinyin, "FYCS", {}, 2, 15);
        // An explicit size of 15 splits the 45 books into three full pages, so page two reports
        // that more follow.
        QCOMPARE(second.hits.size(), 15);
        QVERIFY(second.more);
        // Page three of 15 is full, yet it reports no more, since nothing follows the 45th book. A
        // page far past the end is empty rather than an error.
        QVERIFY(!searchCatalogue(*m_db, SearchBy::Pinyin, "FYCS", {}, 3, 15).more);
        QVERIFY(searchCatalogue(*m_db, SearchBy::Pinyin, "FYCS", {}, 9, 15).hits.isEmpty());
    }

    // B3 gets a later 入库时间 than every other row, since all the others keep addBook's fixed one,
    // and 9 loans; B2 gets 4. popularBooks(5) is expected to return just those two, highest count
    // first, so books with a count of zero, the 45 paging books among them, are left out.
    void newestAndPopular()
    {
        m_db->exec(R"(update "书籍资料" set "入库时间"='2026-12-01',"借出次数"=9 where "ID"=?)", {m_letters});
        m_db->exec(R"(update "书籍资料" set "借出次数"=4 where "ID"=?)", {m_kingdoms});
        QCOMPARE(newestBooks(*m_db, 1).value(0).number, QStringLiteral("B3"));
        const QList<CatalogueHit> popular = popularBooks(*m_db, 5);
        QCOMPARE(popular.size(), 2);
        QCOMPARE(popular.at(0).number, QStringLiteral("B3"));
        QCOMPARE(popular.at(1).number, QStringLiteral("B2"));
    }

    // covers is an empty folder and B1 has no picture, so hasCover is false. The 馆藏地 set here
    // becomes the place of B1's single copy, 索书号 appears among the fields, and an ID with no
    // record gives no page. B2's copy state then quotes the earlier of R1's and R2's due dates.
    void recordPage()
    {
        QTemporaryDir covers;
        m_db->exec(R"(update "书籍资料" set "索书号"='I242.47/1',"馆藏地"='二楼',"内容简介"='贾宝玉' where "ID"=?)",
            {m_dream});
        const std::optional<BookPage> page = bookPage(*m_db, m_dream, covers.path());
        QVERIFY(page);
        QCOMPARE(page->title, QStringLiteral("红楼梦"));
        QCOMPARE(page->summary, QStringLiteral("贾宝玉"));
        QVERIFY(page->fields.contains(RecordField {"索书号", "I242.47/1"}));
        QVERIFY(page->fields.contains(RecordField {"作者", "曹雪芹"}));
        QVERIFY(!page->hasCover);
        QCOMPARE(page->copies.size(), 1);
        QCOMPARE(page->copies.at(0).place, QStringLiteral("二楼"));
        QVERIFY(!bookPage(*m_db, 987654321, covers.path()));
        // The copies of a lent title say when they are due, never who has them.
        const std::optional<BookPage> lent = bookPage(*m_db, m_kingdoms, covers.path());
        QCOMPARE(lent->copies.value(0).state, QStringLiteral("借出（应还 2026-11-20）"));
    }

    // The cover file sits in a covers subfolder and secret.txt sits one level above it, so a name
    // climbing out of the folder would reach real bytes if it were followed.
    void covers()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("covers");
        const QString folder = dir.filePath("covers");
        QFile file(folder + "/B3.jpg");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xFF\xD8\xFF file");
        file.close();
        QFile outside(dir.filePath("secret.txt"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("secret");
        outside.close();
        // 图片 holds a name relative to the folder passed to bookCover, which returns the file's
        // bytes unchanged. Once a cover is found, bookPage reports hasCover.
        m_db->exec(R"(update "书籍资料" set "图片"='B3.jpg' where "ID"=?)", {m_letters});
        QCOMPARE(bookCover(*m_db, m_letters, folder), QByteArray("\xFF\xD8\xFF file"));
        QVERIFY(bookPage(*m_db, m_letters, folder)->hasCover);
        // Stored bytes come first.
        m_db->exec(R"(update "书籍资料" set bookimage=? where "ID"=?)", {QByteArray("\x89PNG stored"), m_letters});
        QCOMPARE(bookCover(*m_db, m_letters, folder), QByteArray("\x89PNG stored"));
        // A name that leads out of the folder finds nothing.
        for (const QString &name :
            {QStringLiteral("../secret.txt"), QStringLiteral("/etc/passwd"), QStringLiteral("..")}) {
            m_db->exec(R"(update "书籍资料" set "图片"=? where "ID"=?)", {name, m_dream});
            QVERIFY(bookCover(*m_db, m_dream, folder).isEmpty());
        }
        // An ID with no record also gives an empty result.
        QVERIFY(bookCover(*m_db, 987654321, folder).isEmpty());
    }

    // Q1 and Q2 share the name 读书 and differ in 期刊刊次. The page for Q1 lists only the 期刊目录 rows of
    // its own issue, and under issues it lists only Q2, the other issue of that name, and not
    // itself.
    void periodicalRecord()
    {
        const qint64 id = m_db->insertReturningId(
            R"(insert into "期刊资料" ("期刊编号","期刊名称","期刊刊次","主编信息","在馆状态","馆藏总量","馆内剩余") )"
            R"(values ('Q1','读书','2026-01','某编','在馆',1,1) returning "ID")");
        const qint64 other = m_db->insertReturningId(
            R"(insert into "期刊资料" ("期刊编号","期刊名称","期刊刊次","在馆状态") values ('Q2','读书','2026-02','在馆') )"
            R"(returning "ID")");
        m_db->exec(
            R"(insert into "期刊目录" ("期刊名称","期刊刊次","标题","作者") values ('读书','2026-01','书与人','甲'),)"
            R"(('读书','2026-02','别的一期','乙'))");
        const std::optional<PeriodicalPage> page = periodicalPage(*m_db, id);
        QVERIFY(page);
        QCOMPARE(page->title, QStringLiteral("读书"));
        QCOMPARE(page->contents.size(), 1);
        QCOMPARE(page->contents.at(0).title, QStringLiteral("书与人"));
        QCOMPARE(page->issues.size(), 1);
        QCOMPARE(page->issues.at(0).id, other);
        QCOMPARE(page->availability, QStringLiteral("在馆"));
        QVERIFY(!periodicalPage(*m_db, 987654321));
    }

    // Each choice's key maps back to the same choice. An empty key means All, and a key that names
    // no choice gives an empty result rather than a default.
    void searchKeys()
    {
        for (SearchBy by : searchByChoices())
            QCOMPARE(searchByFromKey(searchByKey(by)), by);
        QCOMPARE(searchByFromKey({}), SearchBy::All);
        QVERIFY(!searchByFromKey("title' or 1=1"));
    }

    // Last, for the record numbers it leaves far apart: a phrase is found among the newest
    // records first, and among all the others when those hold too few.
    void phraseAmongOldAndNewRecords()
    {
        // Writes a bare record with the ID given, so the gaps between IDs can be set exactly.
        auto add = [&](qint64 id, const QString &title) {
            m_db->exec(R"(insert into "书籍资料" ("ID","书籍编号","书籍名称","在馆状态","藏书总量","馆内剩余") )"
                       R"(values (?,?,?,?,1,1))",
                {id, QStringLiteral("N%1").arg(id), title, state::kOnShelf});
        };
        // IDs of one page of a title search, in the order returned.
        auto ids = [&](int page, const QString &text = QStringLiteral("远古星图")) {
            QList<qint64> out;
            for (const CatalogueHit &h : searchCatalogue(*m_db, SearchBy::Title, text, {}, page).hits)
                out << h.id;
            return out;
        };
        // IDs from from down to to, both included, highest first.
        auto range = [](qint64 from, qint64 to) {
            QList<qint64> out;
            for (qint64 id = from; id >= to; --id)
                out << id;
            return out;
        };
        Transaction tx(*m_db);
        // Thirty matching records go in at 100001 to 100030, then one record that does not match
        // at 900000, which puts the newest IDs far above them. All are committed, so they stay.
        for (qint64 id = 100001; id <= 100030; ++id)
            add(id, QStringLiteral("远古星图 第%1卷 Galaxy").arg(id));
        add(900000, QStringLiteral("别的书"));
        tx.commit();
        // None among the newest: the older ones, newest first, over two pages.
        QCOMPARE(ids(1), range(100030, 100011));
        // No record near the top matches, so the search uses all records: 30 matches at 20 per
        // page put 100030 down to 100011 on page one and the remaining 10 here.
        QCOMPARE(ids(2), range(100010, 100001));
        Transaction more(*m_db);
        for (qint64 id = 900001; id <= 900025; ++id)
            add(id, QStringLiteral("新版远古星图%1 GALAXY").arg(id));
        more.commit();
        // With 25 more matches at 900001 to 900025, the newest come first. Page one holds 20 of
        // them; page two holds the last 5 followed by the 15 highest old ones; page three holds
        // the other 15.
        QCOMPARE(ids(1), range(900025, 900006));
        QCOMPARE(ids(2), range(900005, 900001) + range(100030, 100016));
        QCOMPARE(ids(3), range(100015, 100001));
        // Letters in any case.
        QCOMPARE(ids(2, "galaxy"), range(900005, 900001) + range(100030, 100016));
    }
};

// Runs the slots without a GUI application object. The .moc include supplies the code that
// Q_OBJECT needs in a .cpp file.
QTEST_GUILESS_MAIN(TestWebCatalogue)
#include "tst_web_catalogue.moc"
