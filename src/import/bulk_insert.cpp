#include "bulk_insert.h"

#include <QDate>
#include <QDateTime>

namespace tushu {

namespace {

void appendJsonString(QString &out, const QString &text)
{
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u < 0x20) {
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
}

void appendJsonValue(QString &out, const QVariant &v)
{
    if (v.isNull()) {
        out += QLatin1String("null");
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        out += v.toBool() ? QLatin1String("true") : QLatin1String("false");
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        out += v.toString();
        return;
    case QMetaType::Double:
        out += QString::number(v.toDouble(), 'g', 17);
        return;
    case QMetaType::QDate:
        appendJsonString(out, v.toDate().toString(Qt::ISODate));
        return;
    case QMetaType::QDateTime:
        appendJsonString(out, v.toDateTime().toString(Qt::ISODateWithMs));
        return;
    default:
        appendJsonString(out, v.toString());
        return;
    }
}

} // namespace

BulkInsert::BulkInsert(
    Database &db, const QString &table, const QStringList &columns, const QStringList &literals, int rowsPerStatement)
    : m_db(db), m_rowsPerStatement(qMax(1, rowsPerStatement))
{
    QStringList quoted, values, selected;
    for (int i = 0; i < columns.size(); ++i) {
        const QString literal = i < literals.size() ? literals.at(i) : QString();
        const QString column = quoteIdentifier(columns.at(i));
        quoted << column;
        if (!literal.isEmpty()) {
            values << literal;
            selected << literal;
            continue;
        }
        m_bound << i;
        // Named placeholders: Qt binds them by a lookup, positional ones cost a formatted
        // name per value.
        m_names << QStringLiteral(":v%1").arg(m_names.size());
        values << m_names.last();
        selected << QStringLiteral("r.") + column;
        QString key;
        appendJsonString(key, columns.at(i));
        m_keys << key + QLatin1Char(':');
    }
    const QString head
        = QStringLiteral("insert into %1 (%2) ").arg(quoteIdentifier(table), quoted.join(QLatin1Char(',')));
    if (m_db.isSqlite()) {
        m_statement = m_db.prepare(head + QStringLiteral("values (%1)").arg(values.join(QLatin1Char(','))));
    } else {
        m_statement = m_db.prepare(head
            + QStringLiteral("select %1 from json_populate_recordset(null::%2, ?) r")
                  .arg(selected.join(QLatin1Char(',')), quoteIdentifier(table)));
    }
}

void BulkInsert::add(const QVariantList &values)
{
    if (m_db.isSqlite()) {
        for (int i = 0; i < m_bound.size(); ++i)
            m_statement.bind(m_names.at(i), values.at(m_bound.at(i)));
        m_statement.exec();
        return;
    }
    m_json += m_held == 0 ? QLatin1Char('[') : QLatin1Char(',');
    m_json += QLatin1Char('{');
    for (int i = 0; i < m_bound.size(); ++i) {
        if (i > 0)
            m_json += QLatin1Char(',');
        m_json += m_keys.at(i);
        appendJsonValue(m_json, values.at(m_bound.at(i)));
    }
    m_json += QLatin1Char('}');
    if (++m_held >= m_rowsPerStatement)
        flush();
}

void BulkInsert::flush()
{
    if (m_held == 0)
        return;
    m_json += QLatin1Char(']');
    m_statement.bind(0, m_json);
    discard();
    m_statement.exec();
}

} // namespace tushu
