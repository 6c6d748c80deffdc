#pragma once

// A library folder whose configuration names a new database of the run's engine: an SQLite
// file in its excel folder, or the process's database on the PostgreSQL test server.

#include "library.h"
#include "schema.h"
#include "test_database.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace tushu::test {

// Writes set_ini/init_ini.ini of the library in dir.
inline void writeLibraryIni(const QTemporaryDir &dir, const QByteArray &text)
{
    QFile f(Library(dir.path()).iniPath());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
}

// Makes the folders and the database with the schema, and writes the configuration naming it
// followed by extraIni. Gives the test's own connection; nullptr when no database can be had.
inline std::unique_ptr<Database> makeLibraryFolder(const QTemporaryDir &dir, const QByteArray &extraIni = {})
{
    const Library library(dir.path());
    library.createFolders();
    std::unique_ptr<Database> db;
    QByteArray ini;
    if (!onPostgres()) {
        QString error;
        db = Database::openSqlite(library.databasePath(), true, &error);
        if (!db) {
            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
            return nullptr;
        }
        createSchema(*db);
        ini = "[setnet]\nnet=0\n";
    } else {
        db = libraryDatabase(dir);
        if (!db)
            return nullptr;
        const PgParams p = testDatabaseParams();
        ini = QStringLiteral("[setnet]\nnet=1\nsn=%1:%2\nsa=%3\npw=%4\ndn=%5\n")
                  .arg(p.host)
                  .arg(p.port)
                  .arg(p.user, p.password, p.database)
                  .toUtf8();
    }
    writeLibraryIni(dir, ini + extraIni);
    return db;
}

} // namespace tushu::test
