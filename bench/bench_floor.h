#pragma once

// The floor a bulk import is measured against: the rows it wrote loaded again into a new
// database of the same schema the plainest way each engine offers.
//   - SQLite: what the sqlite3 shell's `.import` followed by `insert … select` does, on a
//     connection of the program (its triggers call the program's SQL functions): a staging
//     table filled by one prepared insert of the text values, then one insert … select into
//     the table, in one transaction, temporary storage in memory.
//   - PostgreSQL: COPY of the same rows as CSV (psql's \copy, the process timed whole).

#include "bench_support.h"
#include "database.h"

#include <QProcess>
#include <QSqlDriver>
#include <QStringList>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace tushu::bench {

// The libpq connection string of a database on the server of `server`.
inline QString pgConnection(const QString &server, const QString &database)
{
    return server + QStringLiteral(" dbname=") + database;
}

inline bool runPsql(const QString &connection, const QString &command, QString *error)
{
    QProcess p;
    p.start(QStringLiteral("psql"),
        {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
            QStringLiteral("-d"), connection, QStringLiteral("-c"), command});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}

// Milliseconds to load the rows of `columns` of `table` in `source` (in ID order) into the
// empty `table` of `target`; negative when it could not be done (the reason in *error).
inline double bulkFloor(Database &source, Database &target, const QString &table, const QStringList &columns,
    const QString &pgServer, QString *error)
{
    QStringList quoted;
    for (const QString &c : columns)
        quoted << quoteIdentifier(c);
    const QString list = quoted.join(QLatin1Char(','));
    if (!source.isSqlite()) {
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("rows.csv"));
        if (!runPsql(pgConnection(pgServer, source.pgParams().database),
                QStringLiteral(R"(\copy (select %1 from %2 order by "ID") to '%3' with (format csv))")
                    .arg(list, quoteIdentifier(table), csv),
                error))
            return -1;
        bool ok = true;
        const double ms = time([&] {
            ok = runPsql(pgConnection(pgServer, target.pgParams().database),
                QStringLiteral(R"(\copy %1 (%2) from '%3' with (format csv))").arg(quoteIdentifier(table), list, csv),
                error);
        });
        return ok ? ms : -1;
    }
    QList<QStringList> rows;
    QList<QList<bool>> nulls;
    QSqlQuery q = source.exec(QStringLiteral(R"(select %1 from %2 order by "ID")").arg(list, quoteIdentifier(table)));
    while (q.next()) {
        QStringList row;
        QList<bool> null;
        for (int i = 0; i < columns.size(); ++i) {
            row << q.value(i).toString();
            null << q.value(i).isNull();
        }
        rows << row;
        nulls << null;
    }
    const QVariant handle = target.handle().driver()->handle();
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.data());
    QStringList stageColumns, marks;
    for (int i = 0; i < columns.size(); ++i) {
        stageColumns << QStringLiteral("c%1 text").arg(i);
        marks << QStringLiteral("?");
    }
    bool ok = true;
    const auto run = [&](const QString &sql) {
        char *message = nullptr;
        if (ok && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            *error = QString::fromUtf8(message);
            ok = false;
        }
        sqlite3_free(message);
    };
    run(QStringLiteral("pragma temp_store=memory"));
    run(QStringLiteral("pragma cache_size=-65536"));
    const double ms = time([&] {
        run(QStringLiteral("begin immediate"));
        run(QStringLiteral("create table stage (%1)").arg(stageColumns.join(QLatin1Char(','))));
        sqlite3_stmt *insert = nullptr;
        const QByteArray sql
            = QStringLiteral("insert into stage values (%1)").arg(marks.join(QLatin1Char(','))).toUtf8();
        if (ok && sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr) != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errmsg(db));
            ok = false;
        }
        for (qsizetype r = 0; ok && r < rows.size(); ++r) {
            for (int i = 0; i < columns.size(); ++i) {
                if (nulls.at(r).at(i)) {
                    sqlite3_bind_null(insert, i + 1);
                } else {
                    const QByteArray text = rows.at(r).at(i).toUtf8();
                    sqlite3_bind_text(insert, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                }
            }
            if (sqlite3_step(insert) != SQLITE_DONE) {
                *error = QString::fromUtf8(sqlite3_errmsg(db));
                ok = false;
            }
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        run(QStringLiteral("insert into %1 (%2) select * from stage").arg(quoteIdentifier(table), list));
        run(QStringLiteral("commit"));
    });
    return ok ? ms : -1;
}

} // namespace tushu::bench
