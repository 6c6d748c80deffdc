// Times the reader catalogue's searches of tushu-web over a large generated library: the
// median of repeated runs of each kind of search, a page of 20 hits with their availability;
// then "读过这本书的读者还借过" over as many finished loans as books.
//
//   bench_web [BOOKS] [--pg "host=H port=P user=U dbname=D"]

#include "bench_support.h"
#include "schema.h"
#include "web_catalogue.h"

#include <algorithm>
#include <cstdio>

using namespace tushu;
using namespace tushu::web;

namespace {

// Titles of two words and a three-character word from a small vocabulary, every tenth one
// beginning 中国 (a common word: 10% of the titles); authors, publishers, pinyin, classes and
// ISBNs of the usual shapes; every seventh copy lent.
void generate(Database &db, int rows)
{
    const QString chars
        = QStringLiteral("天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收冬藏闰余成岁律吕调阳云腾致雨露结为霜金"
                         "生丽水玉出昆冈剑号巨阙珠称夜光果珍李柰菜重芥姜海咸河淡鳞潜羽翔龙师火帝鸟官人皇始"
                         "制文字乃服衣裳推位让国有虞陶唐吊民伐罪周发殷汤");
    const QString columns
        = QStringLiteral(R"("书籍编号","书籍名称","拼音","标准ISBN","作者信息","中图分类","出版社名",)"
                         R"("藏书总量","馆内剩余","借出次数","在馆状态","入库时间")");
    const QString title = QStringLiteral(
        "case when i %% 10 = 0 then '中国' else '' end || substr(?, 1 + i %% 97, 2) || substr(?, 1 + (i / 97) %% 89, 2)"
        " || substr(?, 1 + (i / 8633) %% 83, 3)");
    if (db.isSqlite()) {
        db.exec(QStringLiteral(R"(with recursive n(i) as (select 1 union all select i+1 from n where i<?)
            insert into "书籍资料" (%1)
            select printf('B%08d', i), %2, 'PY' || (i %% 100000), '978' || (7000000000 + i), '作者' || (i %% 50000),
                   substr('ABCDEFGHIKNOPQRSTUVXZ', 1 + i %% 21, 1) || (i %% 900), '出版社' || (i %% 300),
                   1, case when i %% 7 = 0 then 0 else 1 end, i %% 50, case when i %% 7 = 0 then '借出' else '在馆' end,
                   date('2020-01-01', '+' || (i %% 2000) || ' days') from n)")
                    .arg(columns, title)
                    .replace(QStringLiteral("%%"), QStringLiteral("%")),
            {rows, chars, chars, chars});
    } else {
        db.exec(QStringLiteral(R"(insert into "书籍资料" (%1)
            select 'B' || lpad(i::text, 8, '0'), %2, 'PY' || (i %% 100000), '978' || (7000000000 + i),
                   '作者' || (i %% 50000), substr('ABCDEFGHIKNOPQRSTUVXZ', 1 + i %% 21, 1) || (i %% 900),
                   '出版社' || (i %% 300), 1, case when i %% 7 = 0 then 0 else 1 end, i %% 50,
                   case when i %% 7 = 0 then '借出' else '在馆' end, date '2020-01-01' + (i %% 2000)
            from generate_series(1, ?) i)")
                    .arg(columns, title)
                    .replace(QStringLiteral("%%"), QStringLiteral("%")),
            {chars, chars, chars, rows});
    }
    db.exec(QStringLiteral(R"(insert into "书籍借阅清单" ("读者索引","书籍索引","借阅日期","应还日期","操作员")
        select 'R' || ("ID" % 1000), "ID", ?, ?, '管理员' from "书籍资料" where "在馆状态"='借出' and "ID"<=?)"),
        {QDate(2026, 3, 1), QDate(2026, 4, 1), qint64(rows) * 7 / 10});
    // The server's own vacuum marks the pages a while after the rows come; a library in use
    // has them marked, and the searches that read IDs from an index alone count on it.
    db.exec(db.isSqlite() ? QStringLiteral("analyze") : QStringLiteral("vacuum analyze"));
}

// As many finished loans as books: 50 000 readers of 20 loans each; the first loan of every
// fifth reader is of the first book (10 000 readers), the rest spread over the collection.
void generateFinishedLoans(Database &db, int loans, int books)
{
    const QString columns = QStringLiteral(R"("读者索引","书籍索引","借阅日期","归还日期","借出天数")");
    if (db.isSqlite()) {
        db.exec(QStringLiteral(R"(with recursive n(i) as (select 1 union all select i+1 from n where i<?)
            insert into "书籍归还清单" (%1)
            select 'R' || (i % 50000), case when i < 50000 and i % 5 = 0 then 1 else 1 + (i * 7919) % ? end,
                   date('2020-01-01', '+' || (i % 2000) || ' days'), date('2020-01-15', '+' || (i % 2000) || ' days'),
                   14 from n)")
                    .arg(columns),
            {loans, books});
    } else {
        db.exec(QStringLiteral(R"(insert into "书籍归还清单" (%1)
            select 'R' || (i % 50000), case when i < 50000 and i % 5 = 0 then 1 else 1 + (i::bigint * 7919) % ? end,
                   date '2020-01-01' + (i % 2000), date '2020-01-15' + (i % 2000), 14
            from generate_series(1, ?) i)")
                    .arg(columns),
            {books, loans});
    }
    db.exec(db.isSqlite() ? QStringLiteral("analyze") : QStringLiteral("vacuum analyze"));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::BenchArgs args = bench::benchArgs(app.arguments());
    const int rows = args.size(0, 1000000);
    bench::BenchDatabase holder(args.pg, QStringLiteral("tushu_bench_web"));
    Database *db = holder.get();
    if (!db) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(holder.error()));
        return 1;
    }
    try {
        createSchema(*db);
        std::fprintf(stderr, "generating %d books on %s ...\n", rows, holder.engine());
        const double genMs = bench::time([&] { generate(*db, rows); });
        std::printf("engine %s, %d books (generated in %.0f s)\n", holder.engine(), rows, genMs / 1000);
        struct Case {
            const char *name;
            SearchBy by;
            QString text;
            QString cls;
            int page;
        };
        const QList<Case> cases {
            {"title, common two characters (10%)", SearchBy::Title, "中国", {}, 1},
            {"title, two characters", SearchBy::Title, "玄黄", {}, 1},
            {"title, three characters", SearchBy::Title, "宇宙洪", {}, 1},
            {"title, none", SearchBy::Title, "不存在的书", {}, 1},
            {"title, one character", SearchBy::Title, "天", {}, 1},
            {"title, page 50", SearchBy::Title, "中国", {}, 50},
            {"title within a class", SearchBy::Title, "中国", "K1", 1},
            {"author", SearchBy::Author, "作者4711", {}, 1},
            {"all, common word", SearchBy::All, "中国", {}, 1},
            {"all, rare word", SearchBy::All, "宇宙洪", {}, 1},
            {"isbn with hyphens", SearchBy::Isbn, "978-7-000-12345-6", {}, 1},
            {"pinyin prefix", SearchBy::Pinyin, "py1234", {}, 1},
            {"class prefix", SearchBy::ClassCode, "K12", {}, 1},
            {"publisher", SearchBy::Publisher, "出版社12", {}, 1},
        };
        for (const Case &c : cases) {
            QList<double> times;
            int hits = 0;
            for (int i = 0; i < 15; ++i)
                times << bench::time([&] { hits = searchCatalogue(*db, c.by, c.text, c.cls, c.page).hits.size(); });
            std::sort(times.begin(), times.end());
            std::printf("%-40s median %7.2f ms  max %7.2f ms  (%d hits)\n", c.name, times.at(times.size() / 2),
                times.last(), hits);
        }
        std::fprintf(stderr, "generating %d finished loans ...\n", rows);
        const double loanMs = bench::time([&] { generateFinishedLoans(*db, rows, rows); });
        std::printf("%d finished loans (generated in %.0f s)\n", rows, loanMs / 1000);
        const QList<QPair<const char *, qint64>> books {
            {"also borrowed, popular book (10000 readers)", 1}, {"also borrowed, typical book", rows / 2 + 7}};
        for (const auto &[name, book] : books) {
            QList<double> times;
            int hits = 0;
            for (int i = 0; i < 15; ++i)
                times << bench::time([&] { hits = alsoBorrowed(*db, book, 10).size(); });
            std::sort(times.begin(), times.end());
            std::printf("%-40s median %7.2f ms  max %7.2f ms  (%d hits)\n", name, times.at(times.size() / 2),
                times.last(), hits);
        }
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
