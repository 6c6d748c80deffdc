// Times the overdue lists over a generated library: 100,000 readers and books, 1,000,000
// finished loans and 100,000 open loans, a third of them overdue. What the list does on
// opening: the count and the first page, then the footer's sum of the prices.
//
//   bench_overdue [--pg "host=H port=P user=U dbname=D"] [--open N] [--past N]

#include "bench_support.h"
#include "dates.h"
#include "overdue.h"
#include "schema.h"

#include <QSqlRecord>
#include <QStringList>
#include <algorithm>
#include <cstdio>

using namespace tushu;
using namespace tushu::bench;
using namespace tushu::circulation;

namespace {

// The same day as the '2026-06-01' literals in generate. The overdue query is judged against it,
// so the two must change together.
const QDate kToday(2026, 6, 1);

void generate(Database &db, int readers, int books, int past, int open)
{
    const bool lite = db.isSqlite();
    // Runs one "insert … select … from n" over i = 1 … count. On SQLite, n is a recursive CTE; on
    // PostgreSQL it is generate_series. Either way count is bound as the only parameter.
    auto series = [&](const QString &insert, const QString &select, int count) {
        if (lite)
            db.exec(
                QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<?) %1 %2 from n")
                    .arg(insert, select),
                {count});
        else
            db.exec(QStringLiteral("%1 %2 from generate_series(1, ?::integer) as n(i)").arg(insert, select), {count});
    };
    // Zero-pads the expression put in for %1 to six digits: i = 42 gives 000042, so the reader
    // number R000042.
    const QString pad = lite ? QStringLiteral("printf('%06d', %1)") : QStringLiteral("lpad((%1)::text, 6, '0')");
    // Open loans fall due from 60 days before today to 120 days after it: a third overdue.
    const QString due = lite ? QStringLiteral("date('2026-06-01', ((i % 180) - 60) || ' days')")
                             : QStringLiteral("date '2026-06-01' + ((i % 180) - 60)");
    // Each open loan is lent 30 days before it falls due. i = 10 gives a due offset of -50 days
    // and a lent offset of -80 days from today.
    const QString lent = lite ? QStringLiteral("date('2026-06-01', ((i % 180) - 90) || ' days')")
                              : QStringLiteral("date '2026-06-01' + ((i % 180) - 90)");
    // All four bulk inserts share one transaction and commit together.
    Transaction tx(db);
    series(QStringLiteral(R"(insert into "读者资料" ("读者编号","读者姓名","读者类型","读者状态","无限制"))"),
        QStringLiteral("select 'R'||%1, '读者'||i, '普通读者', '正常', '是'").arg(pad.arg(QStringLiteral("i"))),
        readers);
    series(
        QStringLiteral(R"(insert into "书籍资料" ("书籍编号","书籍名称","书籍价格","在馆状态","藏书总量","馆内剩余"))"),
        QStringLiteral("select 'B'||%1, '书名'||i, 20, '借出', 1, 0").arg(pad.arg(QStringLiteral("i"))), books);
    // Finished loans are all returned on time. Reader (i % readers) + 1 and book (i % books) + 1
    // cycle evenly. The expressions put in by the earlier .arg contain "% " followed by a space,
    // so the later .arg(books) does not take them as placeholders.
    series(
        QStringLiteral(
            R"(insert into "书籍归还清单" ("读者索引","书籍索引","借阅日期","归还日期","借出天数","超期天数","租金金额","罚款金额","操作员"))"),
        QStringLiteral("select 'R'||%1, (i % %2)+1, '2025-01-01', '2025-01-20', 19, '未超期', 0, 0, '管理员'")
            .arg(pad.arg(QStringLiteral("(i % %1)+1").arg(readers)))
            .arg(books),
        past);
    // Open loans go to reader (i * 7 % readers) + 1, spreading them across the readers instead of
    // running in order.
    series(QStringLiteral(R"(insert into "书籍借阅清单" ("读者索引","书籍索引","借阅日期","应还日期","操作员"))"),
        QStringLiteral("select 'R'||%1, (i % %2)+1, %3, %4, '管理员'")
            .arg(pad.arg(QStringLiteral("(i * 7 % %1)+1").arg(readers)))
            .arg(books)
            .arg(lent, due),
        open);
    tx.commit();
    // Refreshes the planner statistics after the bulk load, so the timed queries are planned for
    // the real row counts.
    db.exec(QStringLiteral("analyze"));
}

// Takes the list by value and sorts it. The middle index size / 2 picks the fifth of nine times,
// and the upper middle for an even count.
double median(QList<double> times)
{
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString pg;
    int open = 100000;
    int past = 1000000;
    const QStringList args = app.arguments();
    // The loop stops at the last argument, so a flag given without a value is ignored, as are
    // unknown arguments.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--pg"))
            pg = args.at(++i);
        else if (args.at(i) == QLatin1String("--open"))
            open = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--past"))
            past = args.at(++i).toInt();
    }
    BenchDatabase bench(pg, QStringLiteral("tushu_bench_overdue"));
    Database *db = bench.get();
    if (!db) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(bench.error()));
        return 1;
    }
    createSchema(*db);
    QElapsedTimer gen;
    gen.start();
    generate(*db, 100000, 100000, past, open);
    const double made = gen.elapsed() / 1000.0;

    const query::RecordQuery q = overdueQuery(bookKind(), kToday);
    if (qEnvironmentVariableIsSet("TUSHU_BENCH_EXPLAIN")) {
        // Each fragment's plan is printed and the fragment is then timed once through scalar.
        for (const query::SqlFragment &f : {q.countSql(), q.pageSql(0, 200)}) {
            QSqlQuery plan = db->exec(
                (db->isSqlite() ? QStringLiteral("explain query plan ") : QStringLiteral("explain ")) + f.sql,
                f.params);
            while (plan.next())
                std::printf("  %s\n", qPrintable(plan.value(plan.record().count() - 1).toString()));
            std::printf("count %.1f ms\n", time([&] { db->scalar(f.sql, f.params); }));
        }
    }
    qint64 rows = 0;
    // This untimed call also fills rows with the overdue count printed at the end.
    showFirstPage(*db, q, &rows); // warm the cache once, as a second opening finds it
    QList<double> first, totals;
    // Nine timed rounds; the medians reported are taken over them.
    for (int i = 0; i < 9; ++i) {
        first << showFirstPage(*db, q);
        totals << time([&] {
            const query::SqlFragment t
                = q.totalsSql({quoteIdentifier(QStringLiteral("书籍资料"), QStringLiteral("书籍价格"))});
            db->scalar(t.sql, t.params);
        });
    }
    std::printf("%s, %d past loans, %d open loans (%lld overdue; made in %.0f s): overdue list first page (count + "
                "200 rows) median %.1f ms, footer sum median %.1f ms\n",
        bench.engine(), past, open, rows, made, median(first), median(totals));
    return 0;
}
