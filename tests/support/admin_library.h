#pragma once

// A library folder for the admin command's tests, on the run's engine.

#include "test_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tushu::test {

// On PostgreSQL the configuration of the library dir/lib is written first, pointing at the
// test database; on SQLite init makes everything. False when no database can be had.
inline bool libraryOnTestServer(const QTemporaryDir &dir)
{
    if (!onPostgres())
        return true;
    auto db = emptyDatabase(dir);
    if (!db)
        return false;
    const PgParams p = testDatabaseParams();
    QDir().mkpath(dir.filePath("lib/set_ini"));
    QFile f(dir.filePath("lib/set_ini/init_ini.ini"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QString("[setnet]\nnet=1\nsn=%1:%2\nsa=%3\npw=%4\ndn=%5\n")
                .arg(p.host)
                .arg(p.port)
                .arg(p.user, p.password, p.database)
                .toUtf8());
    return true;
}

// The database of a library folder that init made.
inline std::unique_ptr<Database> openLibraryDatabase(const QString &home, QString *error)
{
    return onPostgres() ? Database::openPostgres(testDatabaseParams(), error)
                        : Database::openSqlite(home + "/excel/excel.cab", false, error);
}

} // namespace tushu::test
