#include "label_records.h"

#include "record_query.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace tushu::printing {

QString sourceTable(LabelSource source)
{
    switch (source) {
    case LabelSource::Books:
        return QStringLiteral("书籍资料");
    case LabelSource::Periodicals:
        return QStringLiteral("期刊资料");
    case LabelSource::Readers:
        return QStringLiteral("读者资料");
    case LabelSource::Items:
        return QStringLiteral("音像制品");
    case LabelSource::Custom:
        break;
    }
    return QStringLiteral("barcode");
}

QString sourceNumberColumn(LabelSource source)
{
    switch (source) {
    case LabelSource::Books:
        return QStringLiteral("书籍编号");
    case LabelSource::Periodicals:
        return QStringLiteral("期刊编号");
    case LabelSource::Readers:
        return QStringLiteral("读者编号");
    case LabelSource::Items:
        return QStringLiteral("编号");
    case LabelSource::Custom:
        break;
    }
    return QStringLiteral("条形码");
}

QString sourceClassColumn(LabelSource source)
{
    switch (source) {
    case LabelSource::Books:
    case LabelSource::Periodicals:
        return QStringLiteral("中图分类");
    case LabelSource::Items:
        return QStringLiteral("分类号");
    default:
        return {};
    }
}

TableLabelRecords::TableLabelRecords(Database &db, LabelSource source, query::SqlFragment condition)
    : m_db(db), m_source(source), m_condition(std::move(condition))
{
    // Every column but the cover pictures, which no label prints.
    const QStringList all = db.columns(sourceTable(source));
    for (const QString &c : all) {
        if (c.compare(QLatin1String("bookimage"), Qt::CaseInsensitive) != 0)
            m_columns << c;
    }
}

namespace {

query::SqlFragment allOf(const QList<query::SqlFragment> &conditions)
{
    query::SqlFragment out;
    QStringList parts;
    for (const query::SqlFragment &c : conditions) {
        if (c.isEmpty())
            continue;
        parts << QLatin1Char('(') + c.sql + QLatin1Char(')');
        out.params += c.params;
    }
    out.sql = parts.join(QStringLiteral(" and "));
    return out;
}

} // namespace

TableLabelRecords::TableLabelRecords(Database &db, LabelSource source, const QList<query::SqlFragment> &conditions)
    : TableLabelRecords(db, source, allOf(conditions))
{
}

TableLabelRecords TableLabelRecords::ofClass(Database &db, LabelSource source, const QString &classCode)
{
    const QString column = sourceClassColumn(source);
    if (column.isEmpty())
        return TableLabelRecords(db, source);
    return TableLabelRecords(db, source, query::classPrefixFragment(quoteIdentifier(column), classCode));
}

int TableLabelRecords::count()
{
    if (m_count < 0) {
        QString sql = QStringLiteral("select count(*) from %1").arg(quoteIdentifier(sourceTable(m_source)));
        if (!m_condition.isEmpty())
            sql += QStringLiteral(" where ") + m_condition.sql;
        m_count = m_db.scalar(sql, m_condition.params).toInt();
    }
    return m_count;
}

QList<LabelRow> TableLabelRecords::rows(int offset, int limit)
{
    QStringList quoted;
    for (const QString &c : m_columns)
        quoted << quoteIdentifier(c);
    QString sql = QStringLiteral("select %1 from %2")
                      .arg(quoted.join(QLatin1Char(',')), quoteIdentifier(sourceTable(m_source)));
    if (!m_condition.isEmpty())
        sql += QStringLiteral(" where ") + m_condition.sql;
    sql += QStringLiteral(" order by %1").arg(quoteIdentifier(sourceNumberColumn(m_source)));
    if (m_source != LabelSource::Readers)
        sql += QStringLiteral(",\"ID\"");
    sql += QStringLiteral(" limit ? offset ?");
    QVariantList params = m_condition.params;
    params << limit << offset;
    QSqlQuery q = m_db.exec(sql, params);
    QList<LabelRow> out;
    while (q.next()) {
        LabelRow row;
        for (int i = 0; i < m_columns.size(); ++i)
            row.insert(m_columns.at(i), q.value(i));
        out.append(row);
    }
    return out;
}

} // namespace tushu::printing
