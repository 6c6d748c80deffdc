/*
 * Gives tests a database of the engine chosen by environment variables: either an SQLite file in
 * the test's temporary folder, or one PostgreSQL database per test process on the server named by
 * TUSHU_TEST_PG. The first emptyDatabase call on PostgreSQL creates that database and records it
 * in a function-local static. The static's destructor drops it at process exit. Later calls reuse
 * the database and only wipe its public schema. libraryDatabase adds createSchema on top of
 * emptyDatabase, and anotherConnection opens a second connection to whichever database is in use.
 */
#include "test_database.h"

#include "schema.h"

#include <QCoreApplication>
#include <QTest>

namespace tushu::test {

bool onPostgres()
{
    return qEnvironmentVariable("TUSHU_TEST_ENGINE") == QLatin1String("pg");
}

QString engineName()
{
    return onPostgres() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
}

PgParams serverParams()
{
    return PgParams::fromConnectionString(qEnvironmentVariable("TUSHU_TEST_PG"));
}

namespace {

QString testDatabaseName()
{
    // Keyed by process id, so test processes sharing one server each get their own database; for
    // example, pid 4242 gives tushu_test_4242.
    return QStringLiteral("tushu_test_%1").arg(QCoreApplication::applicationPid());
}

// As a function-local static, it is destroyed at normal process exit; created stays false unless
// creation succeeded, so a failed run drops nothing.
struct ServerDatabase {
    bool created = false;
    ~ServerDatabase()
    {
        if (!created)
            return;
        QString error;
        PgParams p = serverParams();
        if (auto admin = Database::openPostgres(p, &error)) {
            // Errors are swallowed because this runs in a destructor during exit, where a thrown
            // exception would end the process.
            try {
                admin->exec(
                    QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdentifier(testDatabaseName())));
            } catch (const Error &) {
            }
        }
    }
};

ServerDatabase &serverDatabase()
{
    static ServerDatabase db;
    return db;
}

bool ensureServerDatabase()
{
    ServerDatabase &sd = serverDatabase();
    if (sd.created)
        return true;
    QString error;
    auto admin = Database::openPostgres(serverParams(), &error);
    if (!admin) {
        qWarning("cannot reach the PostgreSQL test server: %s", qPrintable(error));
        return false;
    }
    try {
        // Dropping first clears a database left behind by an earlier process with the same pid;
        // "with (force)" disconnects any sessions still attached to it.
        admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdentifier(testDatabaseName())));
        // template0 lets the UTF8 encoding be set whatever the server's default template uses.
        admin->exec(QStringLiteral("create database %1 template template0 encoding 'UTF8'")
                        .arg(quoteIdentifier(testDatabaseName())));
    } catch (const Error &e) {
        qWarning("cannot create the test database: %s", e.what());
        return false;
    }
    sd.created = true;
    return true;
}

} // namespace

PgParams testDatabaseParams()
{
    PgParams p = serverParams();
    p.database = testDatabaseName();
    return p;
}

std::unique_ptr<Database> emptyDatabase(const QTemporaryDir &dir)
{
    QString error;
    if (!onPostgres()) {
        auto db = Database::openSqlite(dir.filePath(QStringLiteral("test.cab")), true, &error);
        if (!db)
            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return db;
    }
    // With no server configured, the test is skipped; with TUSHU_TEST_REQUIRE_PG=1 it fails
    // instead, so such a run cannot pass by skipping.
    if (qEnvironmentVariableIsEmpty("TUSHU_TEST_PG")) {
        if (qEnvironmentVariable("TUSHU_TEST_REQUIRE_PG") == QLatin1String("1"))
            QTest::qFail("TUSHU_TEST_PG is not set", __FILE__, __LINE__);
        else
            QTest::qSkip("TUSHU_TEST_PG is not set", __FILE__, __LINE__);
        return nullptr;
    }
    if (!ensureServerDatabase()) {
        QTest::qFail("no PostgreSQL test database", __FILE__, __LINE__);
        return nullptr;
    }
    auto db = Database::openPostgres(testDatabaseParams(), &error);
    if (!db) {
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return nullptr;
    }
    try {
        // The database is shared by every test in the process, so recreating the public schema
        // removes whatever tables earlier tests left.
        db->exec(QStringLiteral("drop schema if exists public cascade"));
        db->exec(QStringLiteral("create schema public"));
    } catch (const Error &e) {
        QTest::qFail(e.what(), __FILE__, __LINE__);
        return nullptr;
    }
    return db;
}

QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Error &e) {
        return e.message();
    }
    return {};
}

std::unique_ptr<Database> libraryDatabase(const QTemporaryDir &dir)
{
    auto db = emptyDatabase(dir);
    if (!db)
        return db;
    try {
        createSchema(*db);
    } catch (const Error &e) {
        QTest::qFail(e.what(), __FILE__, __LINE__);
        return nullptr;
    }
    return db;
}

std::unique_ptr<Database> anotherConnection(const Database &db, QString *error)
{
    // For PostgreSQL this relies on the per-process database already made by emptyDatabase; for
    // SQLite it opens the same file as db.
    return onPostgres() ? Database::openPostgres(testDatabaseParams(), error)
                        : Database::openSqlite(db.filePath(), false, error);
}

} // namespace tushu::test
