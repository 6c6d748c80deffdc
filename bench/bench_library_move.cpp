// Times moving an embedded library onto a server: a generated SQLite library with BOOKS
// books, READERS readers and as many past loans as books (one in twenty readers holding an
// open loan) is copied into a fresh database on the server and compared.
//
//   bench_library_move [BOOKS] [READERS] --pg "host=H port=P user=U dbname=D"

#include "bench_support.h"
#include "library_move.h"
#include "schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

using namespace tushu;

namespace {

// Runs bind and exec once for each i from 1 to count on one prepared statement, all inside a
// single transaction that commits after the last row. bind gets the 1-based row number and must
// set every placeholder of sql.
void insertRows(Database &db, const QString &sql, int count, const std::function<void(PreparedStatement &, int)> &bind)
{
    Transaction tx(db);
    PreparedStatement ins = db.prepare(sql);
    for (int i = 1; i <= count; ++i) {
        bind(ins, i);
        ins.exec();
    }
    tx.commit();
}

void generate(Database &db, int books, int readers)
{
    createSchema(db);
    // A 6,000-byte blob that only every hundredth book carries (see the bookimage binding), so the
    // copy also moves some large values.
    const QByteArray cover(6000, '\x5a');
    insertRows(db,
        QStringLiteral(R"(insert into "书籍资料" ("书籍编号","书籍名称","作者信息","书籍价格","中图分类","出版社名",)"
                       R"("入库时间","在馆状态","藏书总量","馆内剩余","内容简介","拼音","bookimage") )"
                       R"(values (?,?,?,?,?,?,?,?,1,1,?,?,?))"),
        books, [&](PreparedStatement &ins, int i) {
            ins.bind(0, QStringLiteral("B%1").arg(i, 8, 10, QLatin1Char('0')));
            ins.bind(1, QStringLiteral("红楼梦第%1卷").arg(i));
            ins.bind(2, QStringLiteral("曹雪芹"));
            // The price comes from i: i = 1234 gives 10 + 1234 % 90 = 14 and 1234 % 100 = 34,
            // zero-padded to two digits, so "14.34".
            ins.bind(3, QStringLiteral("%1.%2").arg(10 + i % 90).arg(i % 100, 2, 10, QLatin1Char('0')));
            ins.bind(4, QStringLiteral("I24%1").arg(i % 10));
            ins.bind(5, QStringLiteral("人民文学出版社"));
            ins.bind(6, QDate(2010, 1, 1).addDays(i % 5000));
            ins.bind(7, QStringLiteral("在馆"));
            ins.bind(8, QStringLiteral("清代长篇小说，讲述贾府的兴衰。"));
            ins.bind(9, QStringLiteral("HLM"));
            // Books with i % 100 == 0 get the cover; every other book gets a null typed as a byte
            // array, not an empty blob.
            ins.bind(10, i % 100 == 0 ? QVariant(cover) : QVariant(QMetaType(QMetaType::QByteArray)));
        });
    insertRows(db,
        QStringLiteral(R"(insert into "读者资料" ("读者编号","读者姓名","读者类型","押金金额","办证日期","读者状态") )"
                       R"(values (?,?,'普通读者',?,?,'正常'))"),
        readers, [&](PreparedStatement &ins, int i) {
            ins.bind(0, QStringLiteral("R%1").arg(i, 7, 10, QLatin1Char('0')));
            ins.bind(1, QStringLiteral("读者%1").arg(i));
            ins.bind(2, QStringLiteral("%1.00").arg(i % 200));
            ins.bind(3, QDate(2020, 1, 1).addDays(i % 2000));
        });
    // One past loan per book. The reader number cycles through 1 + i % readers, and the book index
    // through 1 + i % books, so i = books maps back to book 1 and each index from 1 to books
    // occurs once.
    insertRows(db,
        QStringLiteral(R"(insert into "书籍归还清单" ("读者索引","书籍索引","借阅日期","归还日期","借出天数",)"
                       R"("租金金额","罚款金额","操作员") values (?,?,?,?,30,?,?,'管理员'))"),
        books, [&](PreparedStatement &ins, int i) {
            // With i equal to a multiple of readers, i % readers is 0, so that loan goes to
            // R0000001.
            ins.bind(0, QStringLiteral("R%1").arg(1 + i % readers, 7, 10, QLatin1Char('0')));
            ins.bind(1, 1 + i % books);
            ins.bind(2, QDate(2022, 1, 1).addDays(i % 700));
            ins.bind(3, QDate(2022, 1, 31).addDays(i % 700));
            ins.bind(4, QStringLiteral("0.%1").arg(i % 10));
            ins.bind(5, QStringLiteral("%1.50").arg(i % 3));
        });
    // Open loans: readers / 20 rows, none when there are fewer than 20 readers. Row i goes to
    // reader i * 20 and book index i, e.g. R0000020 with book 1 and R0000040 with book 2.
    insertRows(db,
        QStringLiteral(R"(insert into "书籍借阅清单" ("读者索引","书籍索引","借阅日期","应还日期","操作员") )"
                       R"(values (?,?,?,?,'管理员'))"),
        readers / 20, [&](PreparedStatement &ins, int i) {
            ins.bind(0, QStringLiteral("R%1").arg(i * 20, 7, 10, QLatin1Char('0')));
            ins.bind(1, i);
            ins.bind(2, QDate(2024, 5, 1));
            ins.bind(3, QDate(2024, 6, 1));
        });
}

// Seconds of processor time this process has used.
double ownCpuSeconds()
{
    // Adds user and system time: whole seconds and microseconds are summed separately, then the
    // microseconds are scaled to seconds.
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Seconds of processor time a process of this machine has used (a server on 127.0.0.1); -1 when unknown.
double processCpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = f.readAll();
    // The command name sits in parentheses and may itself contain spaces or ')', so parsing starts
    // two characters past the last ')'. From there index 0 is the state, which puts utime and
    // stime at indices 11 and 12, both in clock ticks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    // Clock ticks are turned into seconds with the system's ticks-per-second value.
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString pg;
    // --pg may stand anywhere. It is removed together with its value, so what remains are the
    // positional BOOKS and READERS.
    const int pgAt = int(args.indexOf(QStringLiteral("--pg")));
    if (pgAt >= 0 && pgAt + 1 < args.size()) {
        pg = args.at(pgAt + 1);
        args.remove(pgAt, 2);
    }
    if (pg.isEmpty()) {
        std::fprintf(stderr, "usage: bench_library_move [BOOKS] [READERS] --pg CONNECTION\n");
        return 2;
    }
    // A non-numeric BOOKS gives 0 through toInt.
    const int books = args.size() > 0 ? args.at(0).toInt() : 100000;
    // The default is a tenth of the books, but at least 20 so that one open loan exists: 100,000
    // books give 10,000 readers.
    const int readers = args.size() > 1 ? args.at(1).toInt() : std::max(books / 10, 20);

    // The empty connection string makes the source the embedded SQLite library; the target is a
    // fresh database on the given server.
    bench::BenchDatabase source(QString(), QStringLiteral("source"));
    bench::BenchDatabase target(pg, QStringLiteral("bench_move"));
    if (!source.get() || !target.get()) {
        std::fprintf(stderr, "%s%s\n", qPrintable(source.error()), qPrintable(target.error()));
        return 1;
    }
    const double made = bench::time([&] { generate(*source.get(), books, readers); });
    std::printf(
        "generated %d books, %d readers, %d past loans in SQLite: %.1f s\n", books, readers, books, made / 1000);

    // The process id of the server process serving this connection. /proc holds it only when the
    // server runs on this machine; otherwise processCpuSeconds returns -1.
    const qint64 backend = target.get()->scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();
    const double serverBefore = processCpuSeconds(backend);
    const double clientBefore = ownCpuSeconds();
    QString current;
    QElapsedTimer tableClock;
    MoveReport report;
    const double moved = bench::time([&] {
        // The callback acts only when a table starts (done == 0) and has at least 1,000 rows. It
        // then prints the elapsed time of the previous large table and restarts the clock, so
        // small tables count toward the large table before them.
        report = copyLibrary(*source.get(), *target.get(), [&](const QString &table, qint64 done, qint64 total) {
            if (done != 0 || total < 1000)
                return;
            if (!current.isEmpty())
                std::printf("  %-12s %8.1f s\n", qPrintable(current), tableClock.elapsed() / 1000.0);
            current = table;
            tableClock.start();
        });
    });
    // The last large table has no later start to close it, so its time runs on through any
    // remaining tables and the comparison.
    std::printf(
        "  (%s and the rest up to the comparison: %.1f s)\n", qPrintable(current), tableClock.elapsed() / 1000.0);
    std::printf("moved and compared %lld rows in %zu tables onto PostgreSQL: %.1f s (%.0f rows/s)\n",
        static_cast<long long>(report.rows), report.tables.size(), moved / 1000, report.rows / (moved / 1000));
    // On a busy machine the wall time says little: the processor time of both sides does.
    const double server = processCpuSeconds(backend) - serverBefore;
    // A negative starting reading means the server's /proc entry was not readable, so the server's
    // share is reported as unknown rather than as a difference.
    std::printf("processor time: this program %.1f s, the server's connection %s\n", ownCpuSeconds() - clientBefore,
        serverBefore < 0 ? "unknown (not on this machine)" : qPrintable(QStringLiteral("%1 s").arg(server, 0, 'f', 1)));
    return 0;
}
