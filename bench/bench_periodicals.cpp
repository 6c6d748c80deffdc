// Times what the periodical list and the contents catalogue ask of the database over a
// large generated library: opening the list (totals, count, first page), paging, a class
// and a quick search, and the contents catalogue's list and quick searches by title.
//
//   bench_periodicals [PERIODICALS [CONTENTS]] [--pg "host=H port=P user=U dbname=D"]
//
// Defaults: 200,000 periodicals and 1,000,000 contents rows. With --pg the rows go into a
// fresh database on that server (dropped afterwards).

#include "bench_support.h"
#include "periodical_catalogue.h"
#include "periodical_contents.h"
#include "schema.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cstdio>

using namespace tushu;
using namespace tushu::bench;
using namespace tushu::periodicals;
using catalogue::CataloguePages;
using query::RecordQuery;
using query::SqlFragment;

namespace {

// Sixty two-character words; a contents title is three of them, so a word is in about one
// title in twenty and two given words side by side in about one in 3,600.
const char *const kWords = "经济改革发展教育文化科技农业工业历史地理数学物理化学生物医学法律艺术体育"
                           "环境能源交通城市乡村市场金融管理创新研究实践探索应用分析社会政治军事外交"
                           "哲学宗教语言文学音乐美术建筑网络信息数据";

void generate(Database &db, int periodicals, int contents)
{
    // On SQLite, the recursive CTE must precede the insert, and its ? is the only parameter. On
    // PostgreSQL, the single ? sits in the trailing generate_series instead, so {periodicals}
    // binds either way.
    const QString sqlite = QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<?) ");
    const bool lite = db.isSqlite();
    const QString series = lite ? QStringLiteral(" from n") : QStringLiteral(" from generate_series(1, ?) i");
    const QString number
        = lite ? QStringLiteral("printf('QK%08d', i)") : QStringLiteral("'QK' || lpad(i::text, 8, '0')");
    const QString date = lite ? QStringLiteral("date('2020-01-01', '+' || (i % 2000) || ' days')")
                              : QStringLiteral("date '2020-01-01' + (i % 2000)");
    // 5,000 titles of twelve issues each; every ninth copy lent.
    db.exec((lite ? sqlite : QString())
            + QStringLiteral(R"(insert into "期刊资料" ("期刊编号","期刊名称","拼音","标准ISSN","主编信息",
        "期刊价格","中图分类","出版社名","期刊刊次","馆藏总量","馆内剩余","借出次数","在馆状态","入库时间")
        select %1, '期刊' || (i % 5000), 'QK' || (i % 5000), '1000-' || (i % 5000), '主编' || (i % 700),
               (5 + i % 30) + (i % 100) / 100.0, substr('ABCDEFGHIKNOPQRSTUVXZ', 1 + i % 21, 1) || (i % 900),
               '出版社' || (i % 300), '2026-' || (1 + (i / 5000) % 12), 1, case when i % 9 = 0 then 0 else 1 end, i % 40,
               case when i % 9 = 0 then '借出' else '在馆' end, %2)")
                  .arg(number, date)
            + series,
        {periodicals});
    // One open loan per lent copy, to reader R plus the row's ID % 1000, all with the same lent
    // and due dates.
    db.exec(QStringLiteral(R"(insert into "期刊借阅清单" ("读者索引","期刊索引","借阅日期","应还日期","操作员")
        select 'R' || ("ID" % 1000), "ID", ?, ?, '管理员' from "期刊资料" where "在馆状态"='借出')"),
        {QDate(2026, 3, 1), QDate(2026, 4, 1)});
    // Word k (0 to 59) is the two characters at position 1 + 2k of kWords. A title is word i % 60,
    // word (i / 60) % 60, 与, then word (i / 3600) % 60, and the keyword is the middle word. For
    // example i = 61 uses words 1, 1 and 0.
    const QString word = QStringLiteral("substr(w, 1 + 2 * (%1), 2)");
    db.exec((lite ? QStringLiteral(
                 "with recursive n(i) as (select 1 union all select i+1 from n where i<?), words(w) as (select ?) ")
                  : QStringLiteral("with words(w) as (select ?::text) "))
            + QStringLiteral(R"(insert into "期刊目录" ("期刊名称","期刊刊次","标题","关键词","作者","备注")
        select '期刊' || (i % 5000), '2026-' || (1 + (i / 5000) % 12),
               %1 || %2 || '与' || %3, %2, '作者' || (i % 20000), ''
        from words, )")
                  .arg(word.arg(QStringLiteral("i % 60")), word.arg(QStringLiteral("(i / 60) % 60")),
                      word.arg(QStringLiteral("(i / 3600) % 60")))
            + (lite ? QStringLiteral("n") : QStringLiteral("generate_series(1, ?) i")),
        lite ? QVariantList {contents, QString::fromUtf8(kWords)} : QVariantList {QString::fromUtf8(kWords), contents});
    // Refreshes the planner statistics so the timed queries see the generated sizes.
    db.exec(QStringLiteral("analyze"));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const BenchArgs args = benchArgs(app.arguments());
    const int periodicals = args.size(0, 200000);
    const int contents = args.size(1, 1000000);
    BenchDatabase bench(args.pg, QStringLiteral("tushu_bench_periodicals"));
    Database *db = bench.get();
    if (!db) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(bench.error()));
        return 1;
    }
    // An Error thrown by schema creation, generation or any timed query ends the run with exit
    // code 1.
    try {
        createSchema(*db);
        std::fprintf(stderr, "generating %d periodicals and %d contents rows on %s ...\n", periodicals, contents,
            bench.engine());
        const double genMs = time([&] { generate(*db, periodicals, contents); });
        std::printf(
            "engine %s, %d periodicals, %d contents rows, substring index on titles: %s (generated in %.0f s)\n",
            bench.engine(), periodicals, contents,
            hasSubstringSearch(*db, QStringLiteral("期刊目录"), QStringLiteral("标题")) ? "trigram FTS"
                : db->isSqlite()                                                        ? "none"
                                 : "pg_trgm if the server has it",
            genMs / 1000);
        auto line = [](const char *what, double ms, qint64 rows) {
            std::printf("  %-58s %8.1f ms  %lld rows\n", what, ms, rows);
        };
        // The first page of a query, timed, with its row count.
        auto page = [&](const char *what, const RecordQuery &q) {
            qint64 rows = 0;
            const double ms = showFirstPage(*db, q, &rows);
            line(what, ms, rows);
        };
        const int perPage = catalogue::rowsPerPage(*db);
        // The same sequence runs twice: the first pass against cold caches, the second against
        // caches the first one filled.
        for (int round = 0; round < 2; ++round) {
            std::printf(round == 0 ? "cold:\n" : "warm:\n");
            // The list opens as 显示全部 does: the totals (whose row count the pages take),
            // then the grid's count and first page.
            auto open = [&](const QList<SqlFragment> &filters, const char *what) {
                RecordQuery base = periodicalListQuery();
                for (const SqlFragment &f : filters)
                    base.where(f);
                CataloguePages pages(*db, base, perPage);
                // Only the totals query and reset are timed here, together with the first page
                // added on the next line.
                double ms = time([&] { pages.reset(periodicalTotals(*db, filters, true).rows); });
                ms += showFirstPage(*db, pages.first());
                line(what, ms, pages.total());
            };
            open({}, "periodical list: totals, count, first page");
            RecordQuery base = periodicalListQuery();
            CataloguePages pages(*db, base, perPage);
            // reset() and first() run untimed, so only the next and last pages are measured.
            pages.reset();
            pages.first();
            page("  next page", pages.next());
            page("  last page", pages.last());
            open({periodicalClassFilter(QStringLiteral("T"))}, "periodical list, class T");
            // With fuzzy matching off, the title must equal 期刊4321 exactly.
            open({periodicalSearchFilter(db->kind(), PeriodicalSearch::Title, QStringLiteral("期刊4321"), false)},
                "periodical list, title exact (模糊查询 off)");
            open({periodicalSearchFilter(db->kind(), PeriodicalSearch::Number, QStringLiteral("qk0012345"), true)},
                "periodical list, number contains");

            page("contents catalogue: count, first page in issue order", contentsQuery());
            // Issue contents are selected by both periodical title and issue.
            page("contents of one issue", issueContentsQuery(QStringLiteral("期刊1234"), QStringLiteral("2026-5")));
            struct Search {
                const char *what;
                ContentsSearch field;
                const char *text;
            };
            // 经济改革 is two words side by side; 与教育 spans the joining character and a third word; 经济
            // is a single word.
            const Search searches[] = {
                {"contents search: title 经济改革 (4 characters)", ContentsSearch::Title, "经济改革"},
                {"contents search: title 与教育 (3 characters)", ContentsSearch::Title, "与教育"},
                {"contents search: title 经济 (2 characters)", ContentsSearch::Title, "经济"},
                {"contents search: title 量子力学 (no match)", ContentsSearch::Title, "量子力学"},
                {"contents search: author 作者1234 (anywhere)", ContentsSearch::Author, "作者1234"},
            };
            for (const Search &s : searches)
                page(s.what, contentsSearch(*db, s.field, QString::fromUtf8(s.text), true));
        }
    } catch (const Error &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
