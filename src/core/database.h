#pragma once

#include "error.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

struct pg_conn; // libpq's PGconn

namespace tushu {

class Database;

// A statement prepared once and run many times with new values. Failures throw DbError.
class PreparedStatement {
public:
    PreparedStatement() = default;
    PreparedStatement(PreparedStatement &&) = default;
    PreparedStatement &operator=(PreparedStatement &&) = default;
    PreparedStatement(const PreparedStatement &) = delete;
    PreparedStatement &operator=(const PreparedStatement &) = delete;
    // Binds a value to a named placeholder (":name") or to a position (from 0).
    void bind(const QString &placeholder, const QVariant &value) { m_query.bindValue(placeholder, value); }
    void bind(int position, const QVariant &value) { m_query.bindValue(position, value); }
    // Runs the statement with the values bound; the query is positioned before the first row.
    void exec();
    bool next() { return m_query.next(); }
    QVariant value(int column) const { return m_query.value(column); }
    // Lets go of the result; the statement stays prepared.
    void finish() { m_query.finish(); }

private:
    friend class Database;
    PreparedStatement(Database *db, QSqlQuery query) : m_db(db), m_query(std::move(query)) { }
    Database *m_db = nullptr;
    QSqlQuery m_query;
};

// Where a PostgreSQL database lives. The password is only ever handed to the driver.
struct PgParams {
    QString host;
    int port = 5432;
    QString user;
    QString password;
    QString database;
    // Parses "host:port" as the configuration writes it.
    void setHostPort(const QString &hostPort);
    // Parses "host=H port=P user=U password=W dbname=D" (libpq keyword form).
    static PgParams fromConnectionString(const QString &text);
};

// One open connection to the business database (or another catalogue database).
// Every statement goes through exec() with bound values; failures throw DbError, whose
// engine text is written to the connection's log file when it has one.
//
// A server connection that was lost (the server restarted, the network dropped) fails with
// DbError Cause::Connection; the next statement outside a transaction opens it again with
// the same settings. A select outside a transaction that met the lost connection runs once
// more on the new one; anything else goes to the caller, as the server rolled back what the
// lost session had not committed. A statement that waits on a server that no longer answers
// at all (a stopped process, a cut network) is cut after a few seconds by a watchdog.
class Database {
public:
    enum class Kind { SQLite, PostgreSQL };

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens an SQLite file. With create=false a missing or empty file, or a file that is
    // not an SQLite database, is an error; a file it creates is readable by its owner only.
    // On failure errorText says why in the system's words and databaseText holds the
    // engine's own text.
    static std::unique_ptr<Database> openSqlite(
        const QString &path, bool create, QString *errorText, QString *databaseText = nullptr);
    static std::unique_ptr<Database> openPostgres(
        const PgParams &params, QString *errorText, QString *databaseText = nullptr);
    // A connection through any Qt driver, for the optional catalogue databases.
    static std::unique_ptr<Database> openGeneric(
        const QString &driver, const PgParams &params, QString *errorText, QString *databaseText = nullptr);

    Kind kind() const { return m_kind; }
    bool isSqlite() const { return m_kind == Kind::SQLite; }
    QSqlDatabase handle() const;
    // The libpq connection under a PostgreSQL database (for COPY); null for any other.
    pg_conn *serverConnection() const;
    QString connectionName() const { return m_name; }
    // The SQLite file, empty for a server database.
    QString filePath() const { return m_filePath; }
    const PgParams &pgParams() const { return m_pg; }

    // Runs a statement with bound values; the query is positioned before the first row.
    QSqlQuery exec(const QString &sql, const QVariantList &params = {});
    // Prepares a statement to run many times.
    PreparedStatement prepare(const QString &sql);
    // Runs a statement and returns the number of rows it changed.
    int execAffected(const QString &sql, const QVariantList &params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // Runs an insert that ends in `returning "ID"` (or another key) and gives the new key.
    qint64 insertReturningId(const QString &sql, const QVariantList &params = {});

    bool hasTable(const QString &table) const;
    // Whether the database has an index of that name (in the current schema on a server).
    bool hasIndex(const QString &index) const;
    // False for a database without a single table (one that was never set up).
    bool hasTables() const;
    // Column names of a table, in the engine's order, as stored.
    QStringList columns(const QString &table) const;
    bool hasColumn(const QString &table, const QString &column) const;

    // Holds the rows of table (a quoted name) whose keyColumn is among keys until the
    // transaction ends, taking them in key order: actions that lock what they touch this
    // way, the reader before the books, never wait for each other in a circle. Only the
    // server needs it: an SQLite write transaction holds the whole file.
    void lockRows(const QString &table, const QString &keyColumn, const QVariantList &keys);

    // Transactions nest: the outermost begins (IMMEDIATE on SQLite), inner ones are savepoints.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }

    // The file failures are logged to (log/database.log of the library); empty for none.
    void setLogFile(const QString &path) { m_logFile = path; }
    const QString &logFile() const { return m_logFile; }

    // The longest a statement may run on a server before the server cancels it
    // (statement_timeout of the sessions opened afterwards); 120 s unless set.
    static void setStatementTimeoutSeconds(int seconds);
    static int statementTimeoutSeconds();
    // Runs a setting statement on a server session now, and again on every session opened
    // after a lost one (e.g. "set max_parallel_workers_per_gather = 0"). A failure is logged
    // and left: a setting only tunes the session.
    void keepSessionSetting(const QString &statement);
    // False once a server connection was found lost, until it is opened again.
    bool isConnected() const { return !m_lost; }

private:
    friend class PreparedStatement;
    // Makes a call into the driver, watched on a server; false when it failed or the
    // watchdog cut the connection (cut says which).
    bool watched(const std::function<bool()> &call, bool *cut);
    // Runs a statement once; throws the DbError of a failure, whose log line ends in
    // outcome when the connection was lost.
    QSqlQuery runOnce(const QString &sql, const QVariantList &params, const QString &outcome);
    // The DbError of a failed query, logged; a lost connection is remembered.
    DbError failure(const QSqlQuery &query, const QString &sql, bool cut, const QString &outcome = {});
    // Opens a lost connection again before a statement outside a transaction; throws the
    // connection error when that fails, or when the connection is lost inside a transaction.
    void reopenIfLost(const QString &sql);
    bool reopen(QString *text);
    // What every new server session is given (again after a reopen).
    void setUpSession();
    [[noreturn]] void raiseLost(const QString &sql, const QString &text, const QString &outcome);

    Database(Kind kind, QString name);
    Kind m_kind;
    QString m_name;
    QString m_filePath;
    QString m_logFile;
    PgParams m_pg;
    int m_depth = 0;
    QStringList m_sessionSettings;
    bool m_lost = false;
    bool m_cut = false; // the last failure was the watchdog's cut
};

// What an engine's error code and text mean.
DbError::Cause classifyDbError(Database::Kind kind, const QString &nativeCode, const QString &databaseText);
// The librarian's words for a cause of failure.
QString dbErrorMessage(DbError::Cause cause);

// How many times in all retryOnConflict runs an action.
constexpr int kConflictAttempts = 6;

// Runs an action that holds its own Transaction, and runs it again from the start when the
// database made it give way to another desk (a deadlock, a serialization failure, a busy
// file), waiting a little longer each time; after kConflictAttempts the DbError goes to the
// caller. Inside a transaction of the caller the action runs once: only the outermost
// transaction can start again. Every desk action that writes goes through here.
void retryOnConflict(Database &db, const std::function<void()> &action);

// Rolls back unless commit() was called: every action that writes more than one
// statement holds one of these for its whole length.
class Transaction {
public:
    explicit Transaction(Database &db) : m_db(db) { m_db.begin(); }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_db.rollback();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        m_db.commit();
        m_done = true;
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Database &m_db;
    bool m_done = false;
};

// For the length of a write of many rows (an import), on SQLite: temporary storage in
// memory, so the statement journals of the import's statements and its sorts never go to a
// file, and a page cache large enough for the indexes the rows go into. Both are set back
// when it ends. Made outside a transaction (SQLite changes temporary storage only there).
class BulkWriteSettings {
public:
    explicit BulkWriteSettings(Database &db);
    ~BulkWriteSettings();
    BulkWriteSettings(const BulkWriteSettings &) = delete;
    BulkWriteSettings &operator=(const BulkWriteSettings &) = delete;

private:
    Database &m_db;
    QVariant m_cacheSize; // the setting to restore, invalid when unchanged
    QVariant m_tempStore;
};

// Escapes % _ and \ for a `like ? escape '\'` pattern.
QString likeEscape(const QString &text);

// A table or column name as SQL text: in double quotes, an embedded quote doubled. The names
// are the program's own; a value is bound, never quoted.
QString quoteIdentifier(const QString &name);
// "table"."column".
QString quoteIdentifier(const QString &table, const QString &column);

// The character pairs of a text as words a full-text index keeps whole: each pair of
// neighbouring characters (letters in lower case) as one token of hexadecimal code points,
// separated by spaces. SQLite connections of the program know it as tushu_bigrams(text).
QString bigramTokens(const QString &text);

} // namespace tushu
