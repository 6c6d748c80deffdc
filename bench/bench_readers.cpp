// Times what the reader screens ask of the database with many readers: opening the
// reader list (count, first page, footer totals), its quick searches, the picker's
// searches, the desk lookup by number and the number proposal.
//
//   bench_readers [READERS] [--pg "host=H port=P user=U dbname=D"]
//
// With --pg the readers go into a fresh database on that server (dropped afterwards).

#include "database.h"
#include "numbering.h"
#include "pinyin.h"
#include "reader_queries.h"
#include "readers.h"
#include "schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using namespace tushu;
using namespace tushu::query;
using namespace tushu::readers;

namespace {

void generate(Database &db, int count)
{
    const QStringList family = {QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("张"), QStringLiteral("刘"),
        QStringLiteral("陈"), QStringLiteral("杨"), QStringLiteral("赵"), QStringLiteral("黄")};
    const QStringList given
        = {QStringLiteral("小明"), QStringLiteral("海燕"), QStringLiteral("建国"), QStringLiteral("丽华"),
            QStringLiteral("志强"), QStringLiteral("秀英"), QStringLiteral("伟"), QStringLiteral("静")};
    const QStringList departments = {QStringLiteral("一年级"), QStringLiteral("二年级"), QStringLiteral("教务处"),
        QStringLiteral("图书馆"), QStringLiteral("后勤处")};
    Transaction tx(db);
    PreparedStatement ins = db.prepare(QStringLiteral(
        R"(insert into "读者资料" ("读者编号","读者姓名","拼音","读者类型","读者性别","单位部门",)"
        R"("押金金额","办证日期","无限制","截止日期","读者状态","借阅次数") values (?,?,?,?,?,?,?,?,?,?,?,?))"));
    for (int i = 1; i <= count; ++i) {
        // Family name i % 8, given name (i / 8) % 8, and for every third reader a further given
        // name (i / 64) % 8. So i = 9 takes family 1, given 1, then given 0.
        const QString name
            = family.at(i % 8) + given.at((i / 8) % 8) + (i % 3 == 0 ? given.at((i / 64) % 8) : QString());
        ins.bind(0, QStringLiteral("R%1").arg(i, 7, 10, QLatin1Char('0')));
        ins.bind(1, name);
        // The pinyin initials are stored with each name so the pinyin quick search has values to
        // match.
        ins.bind(2, pinyinInitials(name));
        ins.bind(3, i % 10 == 0 ? QStringLiteral("教师读者") : QStringLiteral("普通读者"));
        ins.bind(4, i % 2 ? QStringLiteral("男") : QStringLiteral("女"));
        ins.bind(5, departments.at(i % departments.size()));
        ins.bind(6, QStringLiteral("%1.00").arg(i % 200));
        ins.bind(7, QDate(2020, 1, 1).addDays(i % 2000));
        // Every tenth reader is a teacher and every fourth unlimited. Card end dates run from
        // 2023-01-01 over 1,500 days, so some fall before the 2026-01-01 used by the expired-cards
        // search.
        ins.bind(8, i % 4 == 0 ? QStringLiteral("是") : QStringLiteral("否"));
        ins.bind(9, QDate(2023, 1, 1).addDays(i % 1500));
        ins.bind(10, QStringLiteral("正常"));
        ins.bind(11, i % 90);
        ins.exec();
    }
    tx.commit();
    db.exec(QStringLiteral("analyze"));
}

double time(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    // Milliseconds, taken from the nanosecond count for sub-millisecond precision.
    return t.nsecsElapsed() / 1e6;
}

// What a list does when it shows a query: the count, the first page and the footer totals.
qint64 open(Database &db, const RecordQuery &q)
{
    // Count, first page of 200 and totals over deposit and loan count, in that order. Only the
    // count is returned.
    const SqlFragment count = q.countSql();
    const qint64 n = db.scalar(count.sql, count.params).toLongLong();
    const SqlFragment page = q.pageSql(0, 200);
    QSqlQuery rows = db.exec(page.sql, page.params);
    // Steps through every row so that fetching the page is part of the time.
    while (rows.next()) { }
    const SqlFragment totals = q.totalsSql({QStringLiteral(R"("押金金额")"), QStringLiteral(R"("借阅次数")")});
    db.scalar(totals.sql, totals.params);
    return n;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int count = 100000;
    QString pg;
    // --pg takes the next argument as its connection; any other argument is read as the reader
    // count, the last one winning.
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--pg") && i + 1 < args.size())
            pg = args.at(++i);
        else
            count = args.at(i).toInt();
    }
    QTemporaryDir dir;
    QString error;
    std::unique_ptr<Database> admin;
    std::unique_ptr<Database> db;
    // The process id makes the database name unique to this run.
    const QString dbName = QStringLiteral("tushu_bench_readers_%1").arg(QCoreApplication::applicationPid());
    if (pg.isEmpty()) {
        // The SQLite file lives in the temporary directory and goes away with it.
        db = Database::openSqlite(dir.filePath(QStringLiteral("excel.cab")), true, &error);
    } else {
        // The admin connection creates a fresh UTF-8 database from template0. The benchmark then
        // connects to it with the same parameters, changing only the database name.
        admin = Database::openPostgres(PgParams::fromConnectionString(pg), &error);
        if (admin) {
            admin->exec(
                QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(quoteIdentifier(dbName)));
            PgParams p = PgParams::fromConnectionString(pg);
            p.database = dbName;
            db = Database::openPostgres(p, &error);
        }
    }
    if (!db) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(error));
        return 1;
    }
    createSchema(*db);
    const char *engine = db->isSqlite() ? "SQLite" : "PostgreSQL";
    const double genMs = time([&] { generate(*db, count); });
    std::printf("engine %s, %d readers (generated in %.1f s)\n", engine, count, genMs / 1000);

    const auto kind = db->kind();
    auto report = [](const char *what, double ms, qint64 rows) {
        std::printf("  %-46s %8.2f ms  (%lld rows)\n", what, ms, (long long)rows);
    };
    auto measure = [&](const char *what, const RecordQuery &q) {
        qint64 rows = 0;
        const double ms = time([&] { rows = open(*db, q); });
        report(what, ms, rows);
    };
    auto filtered = [](const SqlFragment &f) {
        RecordQuery q = readerListQuery();
        q.where(f);
        return q;
    };

    for (int round = 0; round < 2; ++round) {
        std::printf(round == 0 ? "cold:\n" : "warm:\n");
        measure("reader list (count, first page, totals)", readerListQuery());
        measure(
            "quick search: number contains 1234", filtered(quickSearchFilter(kind, QuickSearch::Number, "1234", true)));
        measure("quick search: number exact r0054321",
            filtered(quickSearchFilter(kind, QuickSearch::Number, "r0054321", false)));
        measure(
            "quick search: pinyin contains XMH", filtered(quickSearchFilter(kind, QuickSearch::Pinyin, "xmh", true)));
        measure("quick search: name contains 海燕",
            filtered(quickSearchFilter(kind, QuickSearch::Name, QStringLiteral("海燕"), true)));
        measure("quick search: name exact 王小明",
            filtered(quickSearchFilter(kind, QuickSearch::Name, QStringLiteral("王小明"), false)));
        measure("reader type 教师读者", filtered(readerTypeFilter(QStringLiteral("教师读者"))));
        measure("picker: 联系地址 contains 路",
            filtered(pickerFilter(kind, QStringLiteral("联系地址"), QStringLiteral("模糊匹配"), QStringLiteral("路"))));
        measure("expired cards", filtered(expiredCardsFilter(QDate(2026, 1, 1))));

        const int lookups = 2000;
        int found = 0;
        const double lookupMs = time([&] {
            for (int i = 0; i < lookups; ++i) {
                // Stepping by 7919 spreads the lookups across the numbers: with 100,000 readers, i
                // = 1 looks up R0007920.
                const int n = 1 + (i * 7919) % count;
                if (findReader(*db, QStringLiteral("R%1").arg(n, 7, 10, QLatin1Char('0'))))
                    ++found;
            }
        });
        report("desk lookup by number (average of 2000)", lookupMs / lookups, found);
        const double looseMs = time([&] {
            for (int i = 0; i < 200; ++i)
                findReader(*db, QStringLiteral("r%1").arg(1 + (i * 7919) % count, 7, 10, QLatin1Char('0')));
        });
        report("desk lookup, other case (average of 200)", looseMs / 200, 200);
        QString proposed;
        report("number proposal", time([&] { proposed = proposeReaderNumber(*db); }), 1);
    }
    // The benchmark's own connection is closed before the drop; "with (force)" makes PostgreSQL
    // end any connection still open to the database.
    db.reset();
    if (admin)
        admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdentifier(dbName)));
    return 0;
}
