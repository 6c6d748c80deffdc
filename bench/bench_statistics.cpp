// The statistics over a large generated library: every ranking (all time and over a year of
// returns), the grouped counts, the counts by top-level class in both lending modes, today's
// figures and the money summary. Usage: bench_statistics [BOOKS [READERS [RETURNS]]] [--pg CONN]
// (defaults 1,000,000 books, 100,000 readers, 1,000,000 return rows; SQLite without --pg).

#include "bench_support.h"
#include "schema.h"
#include "statistics.h"

#include <cstdio>

using namespace tushu;
using namespace tushu::bench;
using namespace tushu::statistics;

namespace {

void generate(Database &db, int books, int readers, int returns)
{
    const bool lite = db.isSqlite();
    auto series = [&](const QString &insert) {
        return lite ? QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<?) ")
                + insert + QStringLiteral(" from n")
                    : insert + QStringLiteral(" from generate_series(1, ?) i");
    };
    const QString date = lite ? QStringLiteral("date('2020-01-01', '+' || (i % 2400) || ' days')")
                              : QStringLiteral("date '2020-01-01' + (i % 2400)");
    // 200,000 titles of five copies (the copies of a title share its author, publisher and class);
    // classes from the 22 top-level letters; every seventh lent.
    db.exec(series(QStringLiteral(R"(insert into "书籍资料" ("书籍编号","书籍名称","标准ISBN","作者信息","出版社名",
        "书籍价格","中图分类","分类名称","存放位置","藏书总量","馆内剩余","借出次数","在馆状态","入库时间")
        select 'B' || i, '书名' || (i % 200000), '978' || (i % 200000), '作者' || (i % 200000 % 30000),
               '出版社' || (i % 500), (5 + i % 60) + (i % 100) / 100.0,
               substr('ABCDEFGHIJKNOPQRSTUVXZ', 1 + i % 200000 % 22, 1) || (i % 200000 % 900),
               '分类' || (i % 200000 % 22), '书库' || (i % 12), 1, case when i % 7 = 0 then 0 else 1 end, i % 50,
               case when i % 7 = 0 then '借出' else '在馆' end, %1)")
                       .arg(date)),
        {books});
    db.exec(series(QStringLiteral(R"(insert into "读者资料" ("读者编号","读者姓名","读者类型","单位部门","读者性别",
        "押金金额","借阅次数","办证日期")
        select 'R' || i, '读者' || (i % 50000), '类型' || (i % 8), '部门' || (i % 60),
               case when i % 2 = 0 then '男' else '女' end, (i % 5) * 10, i % 120, %1)")
                       .arg(date)),
        {readers});
    db.exec(series(QStringLiteral(R"(insert into "书籍归还清单" ("读者索引","书籍索引","借阅日期","归还日期","借出天数",
        "租金金额","罚款金额")
        select 'R' || (1 + i % %1), 1 + ((i % 65536) * 7919 + i / 65536) % %2, %3, %3, 10, (i % 10) / 10.0, (i % 4) / 2.0)")
                       .arg(readers)
                       .arg(books)
                       .arg(date)),
        {returns});
    // The top-level classes are the shipped class tree's. A server's tables are vacuumed by
    // autovacuum soon after a load (it counts inserts too): the statistics read the index
    // alone once the visibility map is set, as they will in a library in use.
    db.exec(lite ? QStringLiteral("analyze") : QStringLiteral("vacuum analyze"));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const BenchArgs args = benchArgs(app.arguments());
    const int books = args.size(0, 1000000);
    const int readers = args.size(1, 100000);
    const int returns = args.size(2, 1000000);
    BenchDatabase bench(args.pg, QStringLiteral("tushu_bench_statistics"));
    Database *db = bench.get();
    if (!db) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(bench.error()));
        return 1;
    }
    try {
        createSchema(*db);
        std::fprintf(
            stderr, "generating %d books, %d readers, %d returns on %s ...\n", books, readers, returns, bench.engine());
        const double genMs = time([&] { generate(*db, books, readers, returns); });
        std::printf("engine %s, %d books, %d readers, %d return rows (generated in %.0f s)\n", bench.engine(), books,
            readers, returns, genMs / 1000);
        auto line = [](const QString &what, double ms, qint64 rows) {
            std::printf("  %-52s %8.1f ms  %lld rows\n", qUtf8Printable(what), ms, rows);
        };
        const DateRange year {QDate(2024, 1, 1), QDate(2024, 12, 31)};
        for (RankingKind kind : {RankingKind::Books, RankingKind::Periodicals, RankingKind::Readers,
                 RankingKind::ReaderTypes, RankingKind::Departments}) {
            qint64 rows = 0;
            double ms = time([&] { rows = ranking(*db, kind, 10, std::nullopt).size(); });
            line(rankingDesign(kind).caption + QStringLiteral(" (all time, top 10)"), ms, rows);
            ms = time([&] { rows = ranking(*db, kind, 10, year).size(); });
            line(rankingDesign(kind).caption + QStringLiteral(" (2024, top 10)"), ms, rows);
        }
        for (GroupedKind kind : {GroupedKind::Books, GroupedKind::Readers}) {
            for (const auto &g : groupedDesign(kind).groupings) {
                qint64 rows = 0;
                const double ms = time([&] { rows = grouped(*db, kind, g.second).size(); });
                line(g.first, ms, rows);
            }
        }
        for (bool oneToOne : {true, false}) {
            qint64 rows = 0;
            double ms = time([&] {
                rows = classShares(
                    *db, oneToOne, QStringLiteral("[书籍名称],[标准ISBN],[作者信息],[出版社名]"), std::nullopt)
                           .size();
            });
            line(oneToOne ? QStringLiteral("书籍分类统计 (一对一, all)") : QStringLiteral("书籍分类统计 (一对多, all)"),
                ms, rows);
            ms = time([&] { rows = classShares(*db, oneToOne, QStringLiteral("[书籍名称]"), year).size(); });
            line(QStringLiteral("书籍分类统计 (2024 entries)"), ms, rows);
        }
        double ms = time([&] { todayFigures(*db, QDate(2024, 6, 1)); });
        line(QStringLiteral("今日数据"), ms, 1);
        ms = time([&] { moneySummary(*db, year); });
        line(QStringLiteral("租金罚款统计 (2024)"), ms, 1);
    } catch (const Error &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
