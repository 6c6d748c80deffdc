#pragma once

#include "database.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace tushu::test {

// The engine this run of a test uses: TUSHU_TEST_ENGINE=pg selects PostgreSQL
// (the server in TUSHU_TEST_PG), anything else SQLite.
bool onPostgres();
QString engineName();

// The server of the PostgreSQL runs; empty when TUSHU_TEST_PG is not set.
PgParams serverParams();
// The database this test process works in on the server (made on first use, dropped at exit).
PgParams testDatabaseParams();

// A fresh, empty database of the run's engine: an SQLite file in dir, or the
// process's PostgreSQL database with every table dropped. Skips the test when
// PostgreSQL is asked for but not configured (fails under TUSHU_TEST_REQUIRE_PG=1).
std::unique_ptr<Database> emptyDatabase(const QTemporaryDir &dir);
// The same with the schema and the shipped defaults of a new library.
std::unique_ptr<Database> libraryDatabase(const QTemporaryDir &dir);
// A connection of its own to the same database (a second desk); nullptr and the reason in
// `error` when none can be had.
std::unique_ptr<Database> anotherConnection(const Database &db, QString *error);

} // namespace tushu::test

namespace tushu::test {
// The message of the Error an action throws; empty when it throws none.
QString errorOf(const std::function<void()> &action);
} // namespace tushu::test

// Opens a database in a test function; returns from it (skipped) when none can be had.
#define TUSHU_OPEN_DB(var, dir, factory)                                                                               \
    auto var = tushu::test::factory(dir);                                                                              \
    if (!var)                                                                                                          \
        return;
