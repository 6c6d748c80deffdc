// Times a lend + return cycle through the desk logic on a generated library:
// 10,000 and 1,000,000 books (and as many periodicals), 100,000 readers, 1,000,000
// finished loans; the periodical cycle beside the book cycle.
//
//   bench_circulation [--pg "host=H port=P user=U dbname=D"] [--cycles N] [--sizes 10000,1000000]

#include "loans.h"
#include "database.h"
#include "dates.h"
#include "schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace tushu;
using namespace tushu::circulation;

namespace {

// Fills books and periodicals with the same count, then readers and finished loans, and all of
// them are lent-ready ('在馆', one copy, one remaining).
void generate(Database &db, int books, int readers, int pastLoans)
{
    const bool lite = db.isSqlite();
    // Inserts count generated rows. SQLite counts with a recursive CTE; PostgreSQL uses
    // generate_series, where ?::integer fixes the parameter's type.
    auto series = [&](const QString &insert, const QString &select, int count) {
        if (lite)
            db.exec(
                QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<?) %1 %2 from n")
                    .arg(insert, select),
                {count});
        else
            db.exec(QStringLiteral("%1 %2 from generate_series(1, ?::integer) as n(i)").arg(insert, select), {count});
    };
    // The zero padding used in the generated numbers, e.g. i = 7 gives 00000007 and so B00000007.
    const QString pad8 = lite ? QStringLiteral("printf('%08d', i)") : QStringLiteral("lpad(i::text, 8, '0')");
    const QString pad6 = lite ? QStringLiteral("printf('%06d', i)") : QStringLiteral("lpad(i::text, 6, '0')");
    const QString mod = lite ? QStringLiteral("%") : QStringLiteral("%");
    // All four inserts run in one transaction, committed before analyze.
    Transaction tx(db);
    series(QStringLiteral(R"(insert into "书籍资料" ("书籍编号","书籍名称","在馆状态","藏书总量","馆内剩余"))"),
        QStringLiteral("select 'B'||%1, '书名'||i, '在馆', 1, 1").arg(pad8), books);
    series(QStringLiteral(R"(insert into "期刊资料" ("期刊编号","期刊名称","在馆状态","馆藏总量","馆内剩余"))"),
        QStringLiteral("select 'Q'||%1, '刊名'||i, '在馆', 1, 1").arg(pad8), books);
    series(QStringLiteral(R"(insert into "读者资料" ("读者编号","读者姓名","读者类型","读者状态","无限制"))"),
        QStringLiteral("select 'R'||%1, '读者'||i, '普通读者', '正常', '是'").arg(pad6), readers);
    // Loans go round-robin over readers and books. For i = 100,000 with 10,000 books, the reader
    // is R000001 and the book index is (100000 % 10000) + 1 = 1.
    series(
        QStringLiteral(
            R"(insert into "书籍归还清单" ("读者索引","书籍索引","借阅日期","归还日期","借出天数","超期天数","租金金额","罚款金额","操作员"))"),
        QStringLiteral("select 'R'||%1, (i %2 %3)+1, '2025-01-01', '2025-01-20', 19, '未超期', 0, 0, '管理员'")
            .arg(lite ? QStringLiteral("printf('%06d', (i % 100000)+1)")
                      : QStringLiteral("lpad(((i % 100000)+1)::text, 6, '0')"),
                mod, QString::number(books)),
        pastLoans);
    tx.commit();
    db.exec(QStringLiteral("analyze"));
}

// Milliseconds of one lend + return cycle.
struct Result {
    double median, p99;
};

// The fixed seed gives the same sequence of readers and books on every run and for both holding
// kinds.
Result cycles(Database &db, int books, int readers, int count, const HoldingKind &kind)
{
    const Operator desk {QStringLiteral("管理员"), allRights()};
    const QDate today(2026, 6, 1);
    QRandomGenerator rng(42);
    QList<double> times;
    for (int c = 0; c < count; ++c) {
        // Draws 1..readers, padded to six digits so it matches the generated codes (R000001…).
        const QString reader = QStringLiteral("R%1").arg(rng.bounded(readers) + 1, 6, 10, QLatin1Char('0'));
        // A random book index 1..books, which is the identifier lendBooks receives.
        const qint64 book = rng.bounded(books) + 1;
        QElapsedTimer t;
        t.start();
        // The timer covers the lend, the lookup of the reader's open loans and the return of the
        // first one. Every cycle returns what it lent.
        lendBooks(db, desk, reader, {book}, true, today, kind);
        const QList<OpenLoan> loans = openLoansOfReader(db, reader, kind);
        returnLoans(db, desk, reader, {loans.first().serial}, true, today, kind);
        times << t.nsecsElapsed() / 1e6;
    }
    // After sorting, the median is at size/2 and p99 at int(size*0.99), capped at the last index:
    // 1,000 cycles give indexes 500 and 990.
    std::sort(times.begin(), times.end());
    return {times.at(times.size() / 2), times.at(qMin(times.size() - 1, int(times.size() * 0.99)))};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString pg;
    int count = 1000;
    QList<int> sizes {10000, 1000000};
    const QStringList args = app.arguments();
    // Options are read only while a value follows them, so a lone last argument is ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--pg"))
            pg = args.at(++i);
        else if (args.at(i) == QLatin1String("--cycles"))
            count = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString &s : args.at(++i).split(QLatin1Char(',')))
                sizes << s.toInt();
        }
    }
    // Each size gets its own new database, generated from scratch.
    for (int books : sizes) {
        QTemporaryDir dir;
        QString error;
        std::unique_ptr<Database> admin, db;
        const QString name = QStringLiteral("tushu_bench_circ_%1").arg(books);
        if (pg.isEmpty()) {
            db = Database::openSqlite(dir.filePath(QStringLiteral("excel.cab")), true, &error);
        } else {
            admin = Database::openPostgres(PgParams::fromConnectionString(pg), &error);
            if (admin) {
                // Removes a leftover database of the same size first. The name is derived only
                // from the book count.
                admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdentifier(name)));
                admin->exec(
                    QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(quoteIdentifier(name)));
                PgParams p = PgParams::fromConnectionString(pg);
                p.database = name;
                db = Database::openPostgres(p, &error);
            }
        }
        if (!db) {
            std::fprintf(stderr, "no database: %s\n", qPrintable(error));
            return 1;
        }
        createSchema(*db);
        QElapsedTimer gen;
        gen.start();
        // 100,000 readers and 1,000,000 past loans at every size; only the book and periodical
        // counts vary.
        generate(*db, books, 100000, 1000000);
        const Result r = cycles(*db, books, 100000, count, bookKind());
        std::printf("%s, %d books, 100000 readers, 1000000 past loans (made in %.0f s): lend + return median %.2f ms, "
                    "p99 %.2f ms over %d cycles\n",
            db->isSqlite() ? "SQLite" : "PostgreSQL", books, gen.elapsed() / 1000.0, r.median, r.p99, count);
        // Periodicals run on the same database after the book cycles.
        const Result p = cycles(*db, books, 100000, count, periodicalKind());
        std::printf("%s, %d periodicals: periodical lend + return median %.2f ms, p99 %.2f ms over %d cycles\n",
            db->isSqlite() ? "SQLite" : "PostgreSQL", books, p.median, p.p99, count);
        // Flushes so the figures for this size appear before the next size's long generation.
        std::fflush(stdout);
        // The bench database's connection is closed before the drop.
        db.reset();
        if (admin)
            admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdentifier(name)));
    }
    return 0;
}
