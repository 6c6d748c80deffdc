/*
 * Inserts many rows fast by working under QSqlQuery. On PostgreSQL, rows are collected as COPY
 * text and sent through libpq in one COPY FROM STDIN per batch. On SQLite, a multi-row INSERT is
 * prepared on the raw sqlite3 handle, cached, and bound again for each batch. The constructor
 * builds the SQL once; add() buffers a row and flushes when a batch is full. The destructor does
 * not flush, so a partial last batch is written only by calling flush(). Failures of either driver
 * are thrown as DbError with the driver's code and text.
 */
#include "bulk_insert.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace tushu {

namespace {

// A value as a field of COPY's text format: \N for null, a backslash before the characters
// that would end the field or the row.
void appendCopyField(QByteArray &out, const QVariant &v)
{
    if (v.isNull()) {
        out += "\\N";
        return;
    }
    QString text;
    switch (v.typeId()) {
    case QMetaType::Bool:
        // t and f are PostgreSQL's text forms of true and false.
        out += v.toBool() ? 't' : 'f';
        return;
    case QMetaType::Double:
        // Seventeen significant digits are enough for a double to read back unchanged.
        out += QByteArray::number(v.toDouble(), 'g', 17);
        return;
    case QMetaType::QDate:
        text = v.toDate().toString(Qt::ISODate);
        break;
    case QMetaType::QDateTime:
        text = v.toDateTime().toString(Qt::ISODateWithMs);
        break;
    default:
        text = v.toString();
        break;
    }
    // Escaping works on UTF-8 bytes. Bytes of multi-byte characters have the high bit set, so they
    // never match the escaped characters.
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

[[noreturn]] void copyFailed(const QString &text, const QString &code)
{
    const DbError::Cause cause = classifyDbError(Database::Kind::PostgreSQL, code, text);
    throw DbError(cause, dbErrorMessage(cause), text, code);
}

// Throws the failure of a result that is not `expected`; clears it.
void check(PGresult *result, ExecStatusType expected, PGconn *connection)
{
    // On the expected status the result is freed and nothing is thrown.
    if (result && PQresultStatus(result) == expected) {
        PQclear(result);
        return;
    }
    // With a null result the message comes from the connection and the SQLSTATE code stays empty.
    const QString text = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(connection));
    const QString code = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    PQclear(result);
    copyFailed(text.trimmed(), code);
}

sqlite3 *sqliteOf(Database &db)
{
    const QVariant handle = db.handle().driver()->handle();
    // Returns null unless the driver exposes its handle as a sqlite3 pointer, which excludes other
    // drivers.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

// Throws the connection's last failure; a statement given is reset after it is read.
[[noreturn]] void sqliteFailed(sqlite3 *db, sqlite3_stmt *statement = nullptr)
{
    // The extended SQLite error code is passed on as decimal text.
    const QString code = db ? QString::number(sqlite3_extended_errcode(db)) : QString();
    const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no SQLite connection");
    // The message is read first, then the statement is reset so the cached statement can run
    // again.
    if (statement)
        sqlite3_reset(statement);
    const DbError::Cause cause = classifyDbError(Database::Kind::SQLite, code, text);
    throw DbError(cause, dbErrorMessage(cause), text, code);
}

// Binds a value as Qt's SQLite driver binds it, so that the rows read back the same.
int bindValue(sqlite3_stmt *statement, int position, const QVariant &v)
{
    if (v.isNull())
        return sqlite3_bind_null(statement, position);
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
        // Booleans are bound as 0 or 1.
        return sqlite3_bind_int(statement, position, v.toInt());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, position, v.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, position, v.toDouble());
    case QMetaType::QDateTime: {
        const QByteArray text = v.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because the local array is gone before the
        // statement runs.
        return sqlite3_bind_text(statement, position, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        return sqlite3_bind_blob(statement, position, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QString text = v.toString();
        // The length is in bytes of UTF-16; for example, a two-character title binds 4 bytes.
        return sqlite3_bind_text16(
            statement, position, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    }
    }
}

} // namespace

BulkInsert::~BulkInsert()
{
    // Finalizing a null statement does nothing in SQLite, so a missing full or tail statement
    // needs no check.
    sqlite3_finalize(m_statement);
    sqlite3_finalize(m_tail);
}

BulkInsert::BulkInsert(
    Database &db, const QString &table, const QStringList &columns, const QStringList &literals, int rowsPerStatement)
    : m_db(db), m_columns(int(columns.size())), m_rowsPerStatement(qMax(1, rowsPerStatement))
{
    QStringList quoted, values;
    for (int i = 0; i < columns.size(); ++i) {
        // Columns beyond the literals list, and empty literals, are bound from the row's values. A
        // non-empty literal is written into the SQL as it stands.
        const QString literal = i < literals.size() ? literals.at(i) : QString();
        quoted << quoteIdentifier(columns.at(i));
        if (!literal.isEmpty()) {
            values << literal;
            continue;
        }
        // m_bound lists the indices of bound columns in order, matching the ? placeholders.
        m_bound << i;
        values << QStringLiteral("?");
    }
    const QString head = QStringLiteral("%1 (%2)").arg(quoteIdentifier(table), quoted.join(QLatin1Char(',')));
    // On PostgreSQL the literals have no effect: COPY sends every column from the row's values.
    if (!m_db.isSqlite()) {
        m_copy = QStringLiteral("copy %1 from stdin").arg(head);
        return;
    }
    m_tuple = QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')');
    m_head = QStringLiteral("insert into %1 values ").arg(head);
    // SQLite takes at most 32766 values to a statement.
    m_rowsPerStatement = qMax(1, qMin(m_rowsPerStatement, 32766 / int(qMax<qsizetype>(1, m_bound.size()))));
}

sqlite3_stmt *BulkInsert::sqliteStatement(int rows)
{
    // Full batches reuse m_statement. A shorter last batch uses m_tail, which is prepared again
    // only when its row count differs from the previous one.
    const bool full = rows == m_rowsPerStatement;
    if (!full && m_tail && m_tailRows != rows) {
        sqlite3_finalize(m_tail);
        m_tail = nullptr;
    }
    sqlite3_stmt *&statement = full ? m_statement : m_tail;
    if (!statement) {
        sqlite3 *connection = sqliteOf(m_db);
        // For example, two bound columns and 3 rows give the head followed by (?,?),(?,?),(?,?).
        const QByteArray sql = (m_head + QStringList(rows, m_tuple).join(QLatin1Char(','))).toUtf8();
        if (!connection
            || sqlite3_prepare_v2(connection, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK)
            sqliteFailed(connection);
        if (!full)
            m_tailRows = rows;
    }
    return statement;
}

void BulkInsert::add(const QVariantList &values)
{
    if (m_db.isSqlite()) {
        // Several rows to a statement: SQLite 3.40 brings the full-text indexes the triggers
        // fill up to date at the end of every statement.
        for (const int c : std::as_const(m_bound))
            m_values << values.at(c);
    } else {
        for (int i = 0; i < m_columns; ++i) {
            if (i > 0)
                m_data += '\t';
            // Every column is written, including those given a literal, separated by tabs.
            appendCopyField(m_data, values.at(i));
        }
        m_data += '\n';
    }
    if (++m_held >= m_rowsPerStatement)
        flush();
}

void BulkInsert::flush()
{
    if (m_held == 0)
        return;
    if (m_db.isSqlite()) {
        // The batch is taken into locals before discard(), so a batch that throws is not kept for
        // another try.
        const QVariantList values = m_values;
        const int rows = m_held;
        discard();
        sqlite3_stmt *statement = sqliteStatement(rows);
        for (int i = 0; i < values.size(); ++i) {
            // SQLite parameter positions start at 1.
            if (bindValue(statement, i + 1, values.at(i)) != SQLITE_OK)
                sqliteFailed(sqlite3_db_handle(statement), statement);
        }
        if (sqlite3_step(statement) != SQLITE_DONE)
            sqliteFailed(sqlite3_db_handle(statement), statement);
        // The reset lets the cached statement run again; the next flush overwrites its bindings.
        sqlite3_reset(statement);
        return;
    }
    const QByteArray data = m_data;
    discard();
    PGconn *connection = m_db.serverConnection();
    if (!connection)
        copyFailed(QStringLiteral("no PostgreSQL connection"), QString());
    // COPY must switch the connection into COPY_IN before data is sent.
    check(PQexec(connection, m_copy.toUtf8().constData()), PGRES_COPY_IN, connection);
    if (PQputCopyData(connection, data.constData(), int(data.size())) != 1 || PQputCopyEnd(connection, nullptr) != 1)
        copyFailed(QString::fromUtf8(PQerrorMessage(connection)).trimmed(), QString());
    // The first result carries the COPY's outcome, and any later results are drained and freed.
    PGresult *result = PQgetResult(connection);
    // The connection is handed back to Qt with no result left to read.
    while (PGresult *rest = PQgetResult(connection))
        PQclear(rest);
    check(result, PGRES_COMMAND_OK, connection);
}

} // namespace tushu
