// Times what the catalogue list asks of the database over a large generated library:
// a page (count, page bounds, rows), paging on, the totals panel (with the title count by
// the 种类条件 columns), quick searches, saving a new book and deleting one.
//
//   bench_catalogue [ROWS] [--pg "host=H port=P user=U dbname=D"]
//
// With --pg the rows go into a fresh database on that server (dropped afterwards).

#include "book_catalogue.h"
#include "book_rules.h"
#include "book_records.h"
#include "database.h"
#include "schema.h"
#include "settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace tushu;
using namespace tushu::catalogue;
using namespace tushu::query;

namespace {

// Runs f once and returns the wall-clock time in milliseconds, kept fractional: 2,500,000 ns gives
// 2.5.
double time(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

void generate(Database &db, int rows)
{
    // 300,000 titles, each a name, ISBN, author and publisher together; every seventh copy lent.
    const QString columns
        = QStringLiteral(R"("书籍编号","书籍名称","拼音","标准ISBN","作者信息","书籍价格","中图分类","出版社名",
        "藏书总量","馆内剩余","借出次数","在馆状态","入库时间")");
    // The two branches fill the same columns with the same expressions; only the row source
    // differs: a recursive CTE counting 1..rows on SQLite, generate_series on PostgreSQL.
    // printf('B%08d') and lpad give the same number, e.g. i = 42 becomes B00000042.
    if (db.isSqlite()) {
        db.exec(QStringLiteral(R"(with recursive n(i) as (select 1 union all select i+1 from n where i<?)
            insert into "书籍资料" (%1)
            select printf('B%08d', i), '书名' || (i % 300000), 'SM' || (i % 300000), '978' || (7000000000 + i % 300000),
                   '作者' || (i % 300000 % 5000), (10 + i % 90) + (i % 100) / 100.0,
                   substr('ABCDEFGHIKNOPQRSTUVXZ', 1 + i % 21, 1) || (i % 900), '出版社' || (i % 300000 % 300),
                   1, case when i % 7 = 0 then 0 else 1 end, i % 50, case when i % 7 = 0 then '借出' else '在馆' end,
                   date('2020-01-01', '+' || (i % 2000) || ' days') from n)")
                    .arg(columns),
            {rows});
    } else {
        db.exec(QStringLiteral(R"(insert into "书籍资料" (%1)
            select 'B' || lpad(i::text, 8, '0'), '书名' || (i % 300000), 'SM' || (i % 300000), '978' || (7000000000 + i % 300000),
                   '作者' || (i % 300000 % 5000), (10 + i % 90) + (i % 100) / 100.0,
                   substr('ABCDEFGHIKNOPQRSTUVXZ', 1 + i % 21, 1) || (i % 900), '出版社' || (i % 300000 % 300),
                   1, case when i % 7 = 0 then 0 else 1 end, i % 50, case when i % 7 = 0 then '借出' else '在馆' end,
                   date '2020-01-01' + (i % 2000) from generate_series(1, ?) i)")
                    .arg(columns),
            {rows});
    }
    // Open loans of the lent copies, up to 100,000.
    db.exec(QStringLiteral(R"(insert into "书籍借阅清单" ("读者索引","书籍索引","借阅日期","应还日期","操作员")
        select 'R' || ("ID" % 1000), "ID", ?, ?, '管理员' from "书籍资料" where "在馆状态"='借出' and "ID"<=?)"),
        {QDate(2026, 3, 1), QDate(2026, 4, 1), qint64(rows) * 7 / 10});
    // Refreshes the planner statistics after the bulk inserts, so the timed queries are planned
    // for the generated sizes and not for empty tables.
    db.exec(QStringLiteral("analyze"));
}

// What the list does to show a page: the grid counts the page's rows and reads them.
double showPage(Database &db, const std::function<RecordQuery()> &page)
{
    // page() is called inside the timed lambda, so building the query also counts. For the pager
    // calls this includes moving to the page.
    return time([&] {
        const RecordQuery q = page();
        // The count comes first and is timed with the read, as the grid does both for every page
        // shown.
        const SqlFragment count = q.countSql();
        db.scalar(count.sql, count.params);
        // Asks for the page at 0 with 200 rows.
        const SqlFragment rows = q.pageSql(0, 200);
        QSqlQuery r = db.exec(rows.sql, rows.params);
        // Steps through every row so the figure includes fetching the results, not just starting
        // the query.
        while (r.next()) { }
    });
}

// A template so the caller's lambda, with its defaulted third argument, can be passed without
// wrapping it in a std::function.
template<class Line> void totals(Database &db, const QString &titleColumns, const Line &line)
{
    CatalogueTotals t;
    // The result is assigned inside the lambda so its figures can be printed after the timing.
    // Only this call and the class T call keep their results; the one-to-many call's result is not
    // printed.
    double ms = time([&] { t = catalogueTotals(db, {}, true, titleColumns); });
    line("totals, whole catalogue (one-to-one)", ms,
        QStringLiteral("%1 copies, %2 lent, %3 titles, ￥ %4")
            .arg(t.copies)
            .arg(t.lent)
            .arg(t.titles)
            .arg(amountText(t.value)));
    line("totals, whole catalogue (one-to-many)", time([&] { t = catalogueTotals(db, {}, false, titleColumns); }));
    ms = time([&] { t = catalogueTotals(db, {classFilter("T")}, true, titleColumns); });
    line("totals, class T", ms, QStringLiteral("%1 rows").arg(t.rows));
    // Counts the distinct combinations of the title-count columns directly, grouping in a
    // subquery. This separates the cost of that grouping from the rest of the totals.
    line("title count alone (4 columns)", time([&] {
        db.scalar(QStringLiteral(R"(select count(*) from (select 1 as one from "书籍资料" group by %1) t)")
                      .arg(titleColumnsSql(titleColumns)));
    }));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Default size. Any argument other than --pg and its value is read with toInt, so a
    // non-numeric argument gives 0 rows.
    int rows = 1000000;
    QString pg;
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--pg") && i + 1 < args.size())
            pg = args.at(++i);
        else
            rows = args.at(i).toInt();
    }
    QTemporaryDir dir;
    QString error;
    std::unique_ptr<Database> server;
    std::unique_ptr<Database> db;
    // The process id in the name keeps runs that share one server from using the same database.
    const QString dbName = QStringLiteral("tushu_bench_cat_%1").arg(QCoreApplication::applicationPid());
    if (pg.isEmpty()) {
        // The SQLite file lives in the temporary directory and is removed with it when main
        // returns.
        db = Database::openSqlite(dir.filePath(QStringLiteral("excel.cab")), true, &error);
    } else {
        // This connection goes to the database named in the connection string. It is used only to
        // create the bench database and to drop it at the end.
        server = Database::openPostgres(PgParams::fromConnectionString(pg), &error);
        if (server) {
            server->exec(
                QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(quoteIdentifier(dbName)));
            // The connection string is parsed again and only the database name is replaced, so
            // host, port and user stay as given.
            PgParams p = PgParams::fromConnectionString(pg);
            p.database = dbName;
            db = Database::openPostgres(p, &error);
        }
    }
    // Covers both a failed SQLite open and a failed server or bench-database connection. In every
    // case error holds the reason.
    if (!db) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(error));
        return 1;
    }
    try {
        createSchema(*db);
        std::fprintf(stderr, "generating %d books on %s ...\n", rows, db->isSqlite() ? "SQLite" : "PostgreSQL");
        const double genMs = time([&] { generate(*db, rows); });
        std::printf("engine %s, %d books, %lld open loans (generated in %.0f s)\n",
            db->isSqlite() ? "SQLite" : "PostgreSQL", rows,
            db->scalar(QStringLiteral(R"(select count(*) from "书籍借阅清单")")).toLongLong(), genMs / 1000);

        const Operator librarian {QStringLiteral("管理员"), allRights()};
        const QString titleColumns = LoginSettings().titleColumns;
        const int perPage = rowsPerPage(*db);
        auto line = [](const char *what, double ms, const QString &extra = QString()) {
            std::printf("  %-52s %8.1f ms  %s\n", what, ms, qPrintable(extra));
        };
        // The engine kind that the search fragments below are built for.
        const auto kind = db->kind();

        // Round 0 is the first pass after generation, and round 1 repeats the same work. The 20
        // saves and one delete of round 0 change the data round 1 sees. The index is added only
        // late in round 1.
        for (int round = 0; round < 2; ++round) {
            std::printf(round == 0 ? "cold:\n" : "warm:\n");
            for (bool light : {false, true}) {
                RecordQuery base = catalogueQuery(light);
                CataloguePages pages(*db, base, perPage);
                // The pager's reset is timed together with the first page, as opening the list
                // does both.
                const double ms = time([&] { pages.reset(); }) + showPage(*db, [&] { return pages.first(); });
                line(light ? "light list: count + first page" : "full list: count + first page", ms,
                    QStringLiteral("%1 rows, %2 pages").arg(pages.total()).arg(pages.pageCount()));
            }
            // A fresh pager on the full list. Its reset and first page run untimed, so the paging
            // steps below start from page one.
            RecordQuery base = catalogueQuery(false);
            CataloguePages pages(*db, base, perPage);
            pages.reset();
            showPage(*db, [&] { return pages.first(); });
            // The steps depend on their order. next goes from page 1, previous goes from the last
            // page, and goTo uses pageCount / 2 (5,000 pages gives page 2,500).
            line("next page", showPage(*db, [&] { return pages.next(); }));
            line("last page", showPage(*db, [&] { return pages.last(); }));
            line("page before the last", showPage(*db, [&] { return pages.previous(); }));
            line("jump to the middle page", showPage(*db, [&] { return pages.goTo(pages.pageCount() / 2); }));

            totals(*db, titleColumns, line);

            struct Search {
                const char *what;
                SqlFragment filter;
            };
            const QList<Search> searches = {
                {"search: number prefix b0001234",
                    matchFragment(kind, QStringLiteral(R"("书籍资料"."书籍编号")"), "b0001234", Match::Prefix, true)},
                {"search: number exact (模糊查询 off)", searchFilter(kind, SearchField::Number, "B00123456", false)},
                {"search: pinyin prefix sm12345",
                    matchFragment(kind, QStringLiteral(R"("书籍资料"."拼音")"), "sm12345", Match::Prefix, true)},
                {"search: pinyin exact (模糊查询 off)", searchFilter(kind, SearchField::Pinyin, "sm12345", false)},
                {"search: title contains (模糊查询 on)", searchFilter(kind, SearchField::Title, "名12345", true)},
                {"class T (tree click)", classFilter("T")},
            };
            // Each search gets a new query and pager with the filter added. Its reset, first page
            // and totals under the same filter are summed into one figure.
            for (const Search &s : searches) {
                RecordQuery q = catalogueQuery(false);
                q.where(s.filter);
                CataloguePages found(*db, q, perPage);
                double ms = time([&] { found.reset(); });
                ms += showPage(*db, [&] { return found.first(); });
                ms += time([&] { catalogueTotals(*db, {s.filter}, true, titleColumns); });
                line(s.what, ms, QStringLiteral("%1 rows, with totals").arg(found.total()));
            }

            // Built only in the second round, after that round's unindexed totals, so the two
            // totals runs can be compared on warm caches. The index stays in place for the saves
            // and delete that follow.
            if (round == 1) {
                // What an index on the default title-count columns would give.
                db->exec(QStringLiteral(R"(create index "bench_title_columns" on "书籍资料" (%1))")
                             .arg(titleColumnsSql(titleColumns)));
                // New statistics so the planner knows about the index.
                db->exec(QStringLiteral("analyze"));
                std::printf("  with an index on the title-count columns:\n");
                totals(*db, titleColumns, line);
            }
            // The number is proposed outside the timer, so the average covers only saveBook, over
            // 20 saves per round.
            const int saves = 20;
            double saveMs = 0;
            for (int i = 0; i < saves; ++i) {
                BookRecord r = newBookRecord();
                r.set(QStringLiteral("书籍名称"), QStringLiteral("新书%1").arg(i));
                r.set(QStringLiteral("中图分类"), QStringLiteral("TP312"));
                r.set(QStringLiteral("书籍价格"), QStringLiteral("45.00"));
                r.set(QStringLiteral("书籍编号"), proposeBookNumber(*db));
                saveMs += time([&] { saveBook(*db, librarian, true, r, true); });
            }
            line("save a new book (automatic number), average", saveMs / saves);
            line("accession number for a class (nextAccessionNumber)",
                time([&] { nextAccessionNumber(*db, QStringLiteral("T123"), titleColumns); }));
            // The victim is looked up outside the timer, so only deleteBook is measured.
            const qint64 victim = db->scalar(QStringLiteral(R"(select max("ID") from "书籍资料")")).toLongLong();
            line("delete a book with write-off", time([&] { deleteBook(*db, librarian, victim); }));
        }
    } catch (const Error &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    // The bench database's connection is closed before the server connection drops that database.
    db.reset();
    // Only the PostgreSQL path has a server connection. The SQLite file goes with the temporary
    // directory.
    if (server)
        server->exec(QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdentifier(dbName)));
    return 0;
}
