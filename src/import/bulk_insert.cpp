#include "bulk_insert.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <libpq-fe.h>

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
        out += v.toBool() ? 't' : 'f';
        return;
    case QMetaType::Double:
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

PGconn *connectionOf(Database &db)
{
    const QVariant handle = db.handle().driver()->handle();
    // The driver hands its connection over as a PGconn* (its type named "pg_conn*" by some
    // builds of Qt).
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.data());
}

[[noreturn]] void copyFailed(const QString &text, const QString &code)
{
    const DbError::Cause cause = classifyDbError(Database::Kind::PostgreSQL, code, text);
    throw DbError(cause, dbErrorMessage(cause), text, code);
}

// Throws the failure of a result that is not `expected`; clears it.
void check(PGresult *result, ExecStatusType expected, PGconn *connection)
{
    if (result && PQresultStatus(result) == expected) {
        PQclear(result);
        return;
    }
    const QString text = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(connection));
    const QString code = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    PQclear(result);
    copyFailed(text.trimmed(), code);
}

} // namespace

BulkInsert::BulkInsert(
    Database &db, const QString &table, const QStringList &columns, const QStringList &literals, int rowsPerStatement)
    : m_db(db), m_columns(int(columns.size())), m_rowsPerStatement(qMax(1, rowsPerStatement))
{
    QStringList quoted, values;
    for (int i = 0; i < columns.size(); ++i) {
        const QString literal = i < literals.size() ? literals.at(i) : QString();
        quoted << quoteIdentifier(columns.at(i));
        if (!literal.isEmpty()) {
            values << literal;
            continue;
        }
        m_bound << i;
        // Named placeholders: Qt binds them by a lookup, positional ones cost a formatted
        // name per value.
        m_names << QStringLiteral(":v%1").arg(m_names.size());
        values << m_names.last();
    }
    const QString head = QStringLiteral("%1 (%2)").arg(quoteIdentifier(table), quoted.join(QLatin1Char(',')));
    if (m_db.isSqlite())
        m_statement
            = m_db.prepare(QStringLiteral("insert into %1 values (%2)").arg(head, values.join(QLatin1Char(','))));
    else
        m_copy = QStringLiteral("copy %1 from stdin").arg(head);
}

void BulkInsert::add(const QVariantList &values)
{
    if (m_db.isSqlite()) {
        for (int i = 0; i < m_bound.size(); ++i)
            m_statement.bind(m_names.at(i), values.at(m_bound.at(i)));
        m_statement.exec();
        return;
    }
    for (int i = 0; i < m_columns; ++i) {
        if (i > 0)
            m_data += '\t';
        appendCopyField(m_data, values.at(i));
    }
    m_data += '\n';
    if (++m_held >= m_rowsPerStatement)
        flush();
}

void BulkInsert::flush()
{
    if (m_held == 0)
        return;
    const QByteArray data = m_data;
    discard();
    PGconn *connection = connectionOf(m_db);
    if (!connection)
        copyFailed(QStringLiteral("no PostgreSQL connection (%1)")
                       .arg(QString::fromLatin1(m_db.handle().driver()->handle().typeName())),
            QString());
    check(PQexec(connection, m_copy.toUtf8().constData()), PGRES_COPY_IN, connection);
    if (PQputCopyData(connection, data.constData(), int(data.size())) != 1 || PQputCopyEnd(connection, nullptr) != 1)
        copyFailed(QString::fromUtf8(PQerrorMessage(connection)).trimmed(), QString());
    PGresult *result = PQgetResult(connection);
    // The connection is handed back to Qt with no result left to read.
    while (PGresult *rest = PQgetResult(connection))
        PQclear(rest);
    check(result, PGRES_COMMAND_OK, connection);
}

} // namespace tushu
