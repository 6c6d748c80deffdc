// The reader catalogue's searches over HTTP at a large generated library: one client after
// another (median and 99th percentile per kind of search), then 50 clients at once with wrk.
//
//   bench_web_search [ROWS] --web PATH/tushu-web --admin PATH/tushu-admin [--pg "host=H port=P user=U dbname=D"]
//                    [--seconds N] [--keep DIR]
//
// The library is made by tushu-admin init (on SQLite in a temporary folder, or with --pg in a
// fresh database on that server, dropped afterwards) and filled with ROWS books (1,000,000
// unless given). With --keep DIR the library is made in DIR and kept (its database too), and a
// later run with the same DIR measures it again without filling it anew.
//
// Two load runs follow: 50 clients asking one search after another as fast as the server
// answers (what the machine can serve at most), and 50 readers who each look at a page for
// between half a second and a second and a half before the next search (a busy reading room).

#include "bench_support.h"
#include "library.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdio>

using namespace tushu;
using namespace tushu::bench;

namespace {

struct Options {
    int rows = 1000000;
    int seconds = 10;
    QString pg;
    QString web;
    QString admin;
    QString keep;
};

Options options(const QStringList &args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--pg") && hasValue)
            o.pg = args.at(++i);
        else if (a == QLatin1String("--web") && hasValue)
            o.web = args.at(++i);
        else if (a == QLatin1String("--admin") && hasValue)
            o.admin = args.at(++i);
        else if (a == QLatin1String("--keep") && hasValue)
            o.keep = args.at(++i);
        else if (a == QLatin1String("--seconds") && hasValue)
            o.seconds = args.at(++i).toInt();
        else
            o.rows = a.toInt();
    }
    return o;
}

int freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// One GET on a connection of its own; the status code, or 0 when nothing came back.
int get(int port, const QByteArray &target)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!s.waitForConnected(5000))
        return 0;
    s.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray reply;
    while (s.waitForReadyRead(10000))
        reply += s.readAll();
    reply += s.readAll();
    return reply.startsWith("HTTP/1.1 ") ? reply.mid(9, 3).toInt() : 0;
}

double percentile(QList<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(std::min<qsizetype>(v.size() - 1, qsizetype(p * v.size())));
}

QByteArray searchTarget(const QString &q, const QString &by, int page = 1)
{
    return "/search?q=" + QUrl::toPercentEncoding(q) + "&by=" + QUrl::toPercentEncoding(by)
        + (page > 1 ? "&page=" + QByteArray::number(page) : QByteArray());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const Options o = options(app.arguments());
    if (o.web.isEmpty() || o.admin.isEmpty()) {
        std::fprintf(stderr, "usage: bench_web_search [ROWS] --web tushu-web --admin tushu-admin [--pg CONN]\n");
        return 2;
    }
    QTemporaryDir temporary;
    const QString homePath = o.keep.isEmpty() ? temporary.path() : QDir(o.keep).absolutePath();
    QDir().mkpath(homePath);
    Library library(homePath);
    // A kept library that is there already is measured again as it is.
    const bool reuse = !o.keep.isEmpty() && QFile::exists(library.iniPath());
    std::unique_ptr<Database> adminDb;
    std::unique_ptr<Database> db;
    QString error;
    QString database;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!o.pg.isEmpty()) {
        const PgParams p = PgParams::fromConnectionString(o.pg);
        if (!p.password.isEmpty())
            env.insert(QStringLiteral("PGPASSWORD"), p.password);
    }
    if (!reuse) {
        QProcess init;
        init.setProcessEnvironment(env);
        if (o.pg.isEmpty()) {
            init.start(o.admin, {QStringLiteral("--home"), homePath, QStringLiteral("init")});
        } else {
            const PgParams p = PgParams::fromConnectionString(o.pg);
            adminDb = Database::openPostgres(p, &error);
            if (!adminDb) {
                std::fprintf(stderr, "no server: %s\n", qPrintable(error));
                return 1;
            }
            database = QStringLiteral("tushu_bench_web_%1").arg(QCoreApplication::applicationPid());
            adminDb->exec(
                QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(quoteIdentifier(database)));
            init.start(o.admin,
                {QStringLiteral("--home"), homePath, QStringLiteral("init"), QStringLiteral("--server"),
                    QStringLiteral("%1:%2").arg(p.host).arg(p.port), QStringLiteral("--database"), database,
                    QStringLiteral("--user"), p.user});
        }
        init.closeWriteChannel();
        if (!init.waitForFinished(120000) || init.exitCode() != 0) {
            std::fprintf(stderr, "init failed: %s\n", init.readAllStandardError().constData());
            return 1;
        }
        if (o.pg.isEmpty()) {
            db = Database::openSqlite(library.databasePath(), false, &error);
        } else {
            PgParams p = PgParams::fromConnectionString(o.pg);
            p.database = database;
            db = Database::openPostgres(p, &error);
        }
        if (!db) {
            std::fprintf(stderr, "no database: %s\n", qPrintable(error));
            return 1;
        }
        const char *engine = db->isSqlite() ? "SQLite" : "PostgreSQL";
        std::fprintf(stderr, "generating %d books on %s ...\n", o.rows, engine);
        const double genMs = time([&] {
            generateBooks(*db, o.rows);
            // What the server's autovacuum does soon after a large import, done at once.
            db->exec(db->isSqlite() ? QStringLiteral("analyze") : QStringLiteral("vacuum analyze"));
        });
        std::printf("engine %s, %d books (generated in %.0f s)\n", engine, o.rows, genMs / 1000);
        db.reset();
        if (!o.keep.isEmpty())
            adminDb.reset(); // the kept library keeps its database
    } else {
        std::printf("the library kept in %s\n", qPrintable(homePath));
    }
    const int port = freePort();
    QProcess web;
    web.setProcessEnvironment(env);
    // The log of every request is left out of the figures' way.
    web.setStandardErrorFile(QDir(homePath).filePath(QStringLiteral("bench_web.log")));
    web.start(o.web,
        {QStringLiteral("--home"), homePath, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port)});
    bool up = false;
    for (int i = 0; i < 300 && !up; ++i) {
        up = get(port, "/") == 200;
        if (!up)
            web.waitForFinished(100);
    }
    if (!up) {
        std::fprintf(stderr, "tushu-web did not answer\n");
        return 1;
    }

    // Each kind of search over several texts, one request at a time.
    struct Kind {
        const char *what;
        QString by;
        QStringList texts;
    };
    const QList<Kind> kinds = {
        {"title, two characters", QStringLiteral("title"),
            {QStringLiteral("图书"), QStringLiteral("艺术"), QStringLiteral("世界")}},
        {"title, four characters", QStringLiteral("title"),
            {QStringLiteral("历史文学"), QStringLiteral("数据管理"), QStringLiteral("科学技术")}},
        {"title, rare phrase", QStringLiteral("title"),
            {QStringLiteral("文学中国经济5"), QStringLiteral("教育艺术数据99")}},
        {"ISBN with hyphens", QStringLiteral("isbn"),
            {QStringLiteral("978-7-000-12345-6"), QStringLiteral("9787000543210")}},
        {"pinyin initials", QStringLiteral("pinyin"), {QStringLiteral("sjts"), QStringLiteral("lswx")}},
        {"class code prefix", QStringLiteral("class"), {QStringLiteral("A1"), QStringLiteral("K85")}},
        {"publisher", QStringLiteral("publisher"), {QStringLiteral("出版社12"), QStringLiteral("出版社299")}},
        {"author", QStringLiteral("author"), {QStringLiteral("作者4321")}},
        {"any field", QStringLiteral("all"), {QStringLiteral("历史"), QStringLiteral("管理科学")}},
    };
    QList<double> all;
    std::printf("one client, per kind (median / p99 ms over the requests):\n");
    for (const Kind &k : kinds) {
        QList<double> ms;
        for (int round = 0; round < 20; ++round) {
            for (const QString &t : k.texts) {
                int status = 0;
                ms << time([&] { status = get(port, searchTarget(t, k.by, 1 + round % 3)); });
                if (status != 200) {
                    std::fprintf(stderr, "%s %s: status %d\n", k.what, qPrintable(t), status);
                    return 1;
                }
            }
        }
        all += ms;
        std::printf("  %-28s %7.1f / %7.1f\n", k.what, percentile(ms, 0.5), percentile(ms, 0.99));
    }
    std::printf("  %-28s %7.1f / %7.1f\n", "all searches", percentile(all, 0.5), percentile(all, 0.99));

    // 50 clients at once for a bounded time, over the same texts: flat out, then with a reader's
    // pause between searches.
    QTemporaryDir scratch;
    QByteArray paths;
    for (const Kind &k : kinds)
        for (const QString &t : k.texts)
            paths += "  \"" + searchTarget(t, k.by) + "\",\n";
    const QByteArray requests = "local paths = {\n" + paths
        + "}\nlocal i = 0\nrequest = function()\n  i = i + 1\n"
          "  return wrk.format(\"GET\", paths[(i % #paths) + 1])\nend\n";
    const auto load = [&](const char *what, const QByteArray &extra) {
        const QString script = scratch.filePath(QStringLiteral("searches%1.lua").arg(extra.size()));
        QFile lua(script);
        if (lua.open(QIODevice::WriteOnly)) {
            lua.write(requests + extra);
            lua.close();
        }
        QProcess wrk;
        wrk.setProcessChannelMode(QProcess::MergedChannels);
        wrk.start(QStringLiteral("wrk"),
            {QStringLiteral("-t2"), QStringLiteral("-c50"), QStringLiteral("-d%1s").arg(o.seconds),
                QStringLiteral("--timeout"), QStringLiteral("5s"), QStringLiteral("--latency"), QStringLiteral("-s"),
                script, QStringLiteral("http://127.0.0.1:%1").arg(port)});
        if (!wrk.waitForFinished((o.seconds + 30) * 1000)) {
            std::fprintf(stderr, "wrk did not finish\n");
            wrk.kill();
        }
        std::printf("50 %s for %d s (wrk):\n%s", what, o.seconds, wrk.readAll().constData());
        std::fflush(stdout);
    };
    load("clients flat out", QByteArray());
    load("readers pausing 0.5-1.5 s between searches", "delay = function()\n  return math.random(500, 1500)\nend\n");

    web.terminate();
    web.waitForFinished(5000);
    if (adminDb)
        adminDb->exec(QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdentifier(database)));
    return 0;
}
