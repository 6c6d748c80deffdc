// Times what a query screen asks of the database over a large generated library:
// opening (count, first page, footer totals), a title-click sort, quick searches.
//
//   bench_query_list [ROWS] [--pg "host=H port=P user=U dbname=D"]
//
// With --pg the rows go into a fresh database on that server (dropped afterwards).

#include "bench_support.h"
#include "pinyin.h"
#include "record_query.h"
#include "schema.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

using namespace tushu;
using namespace tushu::query;
using namespace tushu::bench;

namespace {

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

void generate(Database &db, int rows)
{
    // Titles and their pinyin initials from a small stock of words, so searches hit real rows.
    const QStringList words
        = {QStringLiteral("数据"), QStringLiteral("图书"), QStringLiteral("历史"), QStringLiteral("文学"),
            QStringLiteral("管理"), QStringLiteral("科学"), QStringLiteral("中国"), QStringLiteral("世界"),
            QStringLiteral("经济"), QStringLiteral("艺术"), QStringLiteral("教育"), QStringLiteral("技术")};
    Transaction tx(db);
    PreparedStatement ins = db.prepare(
        QStringLiteral(R"(insert into "书籍资料" ("书籍编号","书籍名称","拼音","标准ISBN","作者信息","书籍价格",
        "中图分类","出版社名","藏书总量","馆内剩余","借出次数","在馆状态","入库时间") values (?,?,?,?,?,?,?,?,?,?,?,?,?))"));
    const QString classes = QStringLiteral("ABCDEFGHIKNOPQRSTUVXZ");
    for (int i = 1; i <= rows; ++i) {
        const QString title
            = words.at(i % 12) + words.at((i / 12) % 12) + words.at((i / 144) % 12) + QString::number(i % 997);
        ins.bind(0, QStringLiteral("B%1").arg(i, 8, 10, QLatin1Char('0')));
        ins.bind(1, title);
        ins.bind(2, pinyinInitials(title));
        ins.bind(3, QStringLiteral("978%1").arg(7000000000LL + i));
        ins.bind(4, QStringLiteral("作者%1").arg(i % 5000));
        ins.bind(5, QStringLiteral("%1.%2").arg(10 + i % 90).arg(i % 100, 2, 10, QLatin1Char('0')));
        ins.bind(6, QString(classes.at(i % classes.size())) + QString::number(i % 900));
        ins.bind(7, QStringLiteral("出版社%1").arg(i % 300));
        ins.bind(8, 1);
        ins.bind(9, i % 7 == 0 ? 0 : 1);
        ins.bind(10, i % 50);
        ins.bind(11, i % 7 == 0 ? QStringLiteral("借出") : QStringLiteral("在馆"));
        ins.bind(12, QDate(2020, 1, 1).addDays(i % 2000));
        ins.exec();
        if (i % 100000 == 0)
            std::fprintf(stderr, "  %d rows\n", i);
    }
    tx.commit();
    db.exec(QStringLiteral("analyze"));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const BenchArgs args = benchArgs(app.arguments());
    const int rows = args.size(0, 1000000);
    BenchDatabase bench(args.pg, QStringLiteral("tushu_bench"));
    Database *db = bench.get();
    if (!db) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(bench.error()));
        return 1;
    }
    createSchema(*db);
    std::fprintf(stderr, "generating %d books on %s ...\n", rows, db->isSqlite() ? "SQLite" : "PostgreSQL");
    const double genMs = time([&] { generate(*db, rows); });
    std::printf(
        "engine %s, %d books (generated in %.0f s)\n", db->isSqlite() ? "SQLite" : "PostgreSQL", rows, genMs / 1000);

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
        RecordQuery sorted = base;
        sorted.orderBy = QStringLiteral(R"("书籍编号" desc)");
        report("sort by 书籍编号 descending", sorted);
        sorted.orderBy = QStringLiteral(R"("书籍名称")");
        report("sort by 书籍名称", sorted);
        sorted.orderBy = QStringLiteral(R"("书籍名称" desc)");
        report("sort by 书籍名称 descending", sorted);
        RecordQuery byNumber = base;
        byNumber.where(
            matchFragment(kind, QStringLiteral(R"("书籍编号")"), QStringLiteral("b0001234"), Match::Prefix, true));
        report("number prefix b0001234 (caseless)", byNumber);
        RecordQuery byNumberExact = base;
        byNumberExact.where(
            matchFragment(kind, QStringLiteral(R"("书籍编号")"), QStringLiteral("B00012345"), Match::Exact, false));
        report("number exact B00012345", byNumberExact);
        RecordQuery byPinyin = base;
        byPinyin.where(matchFragment(kind, QStringLiteral(R"("拼音")"), QStringLiteral("sjts"), Match::Prefix, true));
        report("pinyin prefix sjts (caseless)", byPinyin);
        RecordQuery contains = base;
        contains.where(matchFragment(kind, QStringLiteral(R"("拼音")"), QStringLiteral("lsws"), Match::Contains, true));
        report("pinyin contains lsws (fuzzy)", contains);
        const SqlFragment totals = base.totalsSql({QStringLiteral(R"("书籍价格")"), QStringLiteral(R"("藏书总量")"),
            QStringLiteral(R"("馆内剩余")"), QStringLiteral(R"("借出次数")")});
        std::printf("  %-44s %8.1f ms\n", "footer totals over the whole list",
            time([&] { db->scalar(totals.sql, totals.params); }));
    }
    std::printf("peak memory %ld MB\n", peakRssKb() / 1024);
    return 0;
}
