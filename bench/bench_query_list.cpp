// Times what a query screen asks of the database over a large generated library:
// opening (count, first page, footer totals), a title-click sort, quick searches.
//
//   bench_query_list [ROWS] [--pg "host=H port=P user=U dbname=D"]
//
// With --pg the rows go into a fresh database on that server (dropped afterwards).

#include "bench_support.h"
#include "record_query.h"
#include "schema.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

using namespace tushu;
using namespace tushu::query;
using namespace tushu::bench;

namespace {

// Peak resident memory in kB from the VmHWM line of /proc/self/status, or -1 when the file cannot
// be read or has no such line.
long peakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const BenchArgs args = benchArgs(app.arguments());
    // Defaults to 1,000,000 books when no ROWS argument is given.
    const int rows = args.size(0, 1000000);
    BenchDatabase bench(args.pg, QStringLiteral("tushu_bench"));
    Database *db = bench.get();
    if (!db) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(bench.error()));
        return 1;
    }
    createSchema(*db);
    std::fprintf(stderr, "generating %d books on %s ...\n", rows, db->isSqlite() ? "SQLite" : "PostgreSQL");
    const double genMs = time([&] { generateBooks(*db, rows); });
    std::printf(
        "engine %s, %d books (generated in %.0f s)\n", db->isSqlite() ? "SQLite" : "PostgreSQL", rows, genMs / 1000);

    // The plain book list: all columns, with ID as the key from which the count, page and totals
    // SQL are built.
    RecordQuery base;
    base.columns = QStringLiteral(R"(*)");
    base.from = QStringLiteral(R"("书籍资料")");
    base.keyColumn = QStringLiteral(R"("ID")");
    const auto kind = db->kind();
    // Count plus the first page, as a list does when it shows a query.
    auto report = [&](const char *what, const RecordQuery &q) {
        qint64 count = 0;
        const double ms = showFirstPage(*db, q, &count);
        std::printf("  %-44s %8.1f ms  (%lld rows)\n", what, ms, (long long)count);
    };

    for (int round = 0; round < 2; ++round) {
        std::printf(round == 0 ? "cold:\n" : "warm:\n");
        report("open the whole list (count + first page)", base);
        // Each sort copies the unfiltered base and only replaces orderBy, so no search filter
        // carries into it.
        RecordQuery sorted = base;
        sorted.orderBy = QStringLiteral(R"("书籍编号" desc)");
        report("sort by 书籍编号 descending", sorted);
        sorted.orderBy = QStringLiteral(R"("书籍名称")");
        report("sort by 书籍名称", sorted);
        sorted.orderBy = QStringLiteral(R"("书籍名称" desc)");
        report("sort by 书籍名称 descending", sorted);
        RecordQuery byNumber = base;
        // A lowercase prefix with caseless matching on, so the upper-case B numbers still match.
        byNumber.where(
            matchFragment(kind, QStringLiteral(R"("书籍编号")"), QStringLiteral("b0001234"), Match::Prefix, true));
        report("number prefix b0001234 (caseless)", byNumber);
        RecordQuery byNumberExact = base;
        // Exact and case-sensitive, so the number is written in its stored upper case.
        byNumberExact.where(
            matchFragment(kind, QStringLiteral(R"("书籍编号")"), QStringLiteral("B00012345"), Match::Exact, false));
        report("number exact B00012345", byNumberExact);
        RecordQuery byPinyin = base;
        byPinyin.where(matchFragment(kind, QStringLiteral(R"("拼音")"), QStringLiteral("sjts"), Match::Prefix, true));
        report("pinyin prefix sjts (caseless)", byPinyin);
        RecordQuery contains = base;
        contains.where(matchFragment(kind, QStringLiteral(R"("拼音")"), QStringLiteral("lsws"), Match::Contains, true));
        report("pinyin contains lsws (fuzzy)", contains);
        // Sums four columns over the whole unfiltered list in one query, timed as a single scalar.
        const SqlFragment totals = base.totalsSql({QStringLiteral(R"("书籍价格")"), QStringLiteral(R"("藏书总量")"),
            QStringLiteral(R"("馆内剩余")"), QStringLiteral(R"("借出次数")")});
        std::printf("  %-44s %8.1f ms\n", "footer totals over the whole list",
            time([&] { db->scalar(totals.sql, totals.params); }));
    }
    // With an unreadable status file, -1 / 1024 prints as 0.
    std::printf("peak memory %ld MB\n", peakRssKb() / 1024);
    return 0;
}
