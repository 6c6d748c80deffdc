#pragma once

// What a benchmark needs around its measurements: a fresh database of either engine,
// dropped again at the end, and a stopwatch.

#include "database.h"
#include "record_query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace tushu::bench {

// Milliseconds a call takes.
inline double time(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// What a list does to show the first page of a query: the grid counts the rows and reads
// the first 200 of them. Gives the milliseconds and sets `rows` to the count.
inline double showFirstPage(Database &db, const query::RecordQuery &q, qint64 *rows = nullptr)
{
    return time([&] {
        const query::SqlFragment count = q.countSql();
        const qint64 n = db.scalar(count.sql, count.params).toLongLong();
        if (rows)
            *rows = n;
        const query::SqlFragment page = q.pageSql(0, 200);
        QSqlQuery r = db.exec(page.sql, page.params);
        while (r.next()) { }
    });
}

// A benchmark's command line: sizes as plain numbers in order, and "--pg CONNECTION" for a
// PostgreSQL server (SQLite without it).
struct BenchArgs {
    QList<int> sizes;
    QString pg;
    int size(int index, int fallback) const { return sizes.value(index, fallback); }
};

inline BenchArgs benchArgs(const QStringList &args)
{
    BenchArgs out;
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--pg") && i + 1 < args.size())
            out.pg = args.at(++i);
        else
            out.sizes << args.at(i).toInt();
    }
    return out;
}

// An SQLite file in a temporary folder, or a new database on the server of a libpq
// connection string (dropped when this goes away).
class BenchDatabase {
public:
    BenchDatabase(const QString &pgConnection, const QString &name)
    {
        if (pgConnection.isEmpty()) {
            m_db = Database::openSqlite(m_dir.filePath(QStringLiteral("excel.cab")), true, &m_error);
            return;
        }
        m_admin = Database::openPostgres(PgParams::fromConnectionString(pgConnection), &m_error);
        if (!m_admin)
            return;
        m_name = QStringLiteral("%1_%2").arg(name).arg(QCoreApplication::applicationPid());
        m_admin->exec(
            QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(quoteIdentifier(m_name)));
        PgParams p = PgParams::fromConnectionString(pgConnection);
        p.database = m_name;
        m_db = Database::openPostgres(p, &m_error);
    }
    ~BenchDatabase()
    {
        m_db.reset();
        if (m_admin && !m_name.isEmpty())
            m_admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdentifier(m_name)));
    }
    BenchDatabase(const BenchDatabase &) = delete;
    BenchDatabase &operator=(const BenchDatabase &) = delete;

    Database *get() const { return m_db.get(); }
    const QString &error() const { return m_error; }
    const char *engine() const { return m_db && m_db->isSqlite() ? "SQLite" : "PostgreSQL"; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_admin;
    std::unique_ptr<Database> m_db;
    QString m_name;
    QString m_error;
};

} // namespace tushu::bench
