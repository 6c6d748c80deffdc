/*
 * Maps each label source to its table, number column and class column, and reads a source's rows
 * for label runs, a page at a time, with SQL built from an optional condition. The constructors
 * fix the column list and the condition. count runs a count query once and keeps the answer. rows
 * selects one page in record-number order with limit and offset, so a run asks count first and
 * then rows for each sheet.
 */
#include "label_records.h"

#include "record_query.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace tushu::printing {

namespace {

// Where the records of each source live.
struct SourceTable {
    LabelSource source;
    const char *table;
    const char *number; // sorts the records; their record number
    const char *classColumn; // empty: no class tree
};

const SourceTable kSources[] = {
    {LabelSource::Books, "书籍资料", "书籍编号", "中图分类"},
    {LabelSource::Periodicals, "期刊资料", "期刊编号", "中图分类"},
    {LabelSource::Readers, "读者资料", "读者编号", ""},
    {LabelSource::Items, "音像制品", "编号", "分类号"},
    {LabelSource::Custom, "barcode", "条形码", ""},
};

const SourceTable &sourceOf(LabelSource source)
{
    for (const SourceTable &s : kSources) {
        if (s.source == source)
            return s;
    }
    // An unknown source falls back to the first entry, the books table.
    return kSources[0];
}

} // namespace

QString sourceTable(LabelSource source)
{
    return QString::fromUtf8(sourceOf(source).table);
}

QString sourceNumberColumn(LabelSource source)
{
    return QString::fromUtf8(sourceOf(source).number);
}

QString sourceClassColumn(LabelSource source)
{
    return QString::fromUtf8(sourceOf(source).classColumn);
}

TableLabelRecords::TableLabelRecords(Database &db, LabelSource source, query::SqlFragment condition)
    : m_db(db), m_source(source), m_condition(std::move(condition))
{
    // Every column but the cover pictures, which no label prints.
    const QStringList all = db.columns(sourceTable(source));
    // m_columns keeps the table's column order; rows selects in this order and reads each value
    // back by the same index.
    for (const QString &c : all) {
        if (c.compare(QLatin1String("bookimage"), Qt::CaseInsensitive) != 0)
            m_columns << c;
    }
}

namespace {

// Joins the non-empty conditions with and, each in parentheses so an or inside one cannot bind
// across; the parameters follow in the order of their placeholders. Example: a=? and b like ? give
// (a=?) and (b like ?) with both parameters in order. With no conditions left, sql stays empty.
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
    // A source without a class column ignores the class code and gives all its records.
    if (column.isEmpty())
        return TableLabelRecords(db, source);
    return TableLabelRecords(db, source, query::classPrefixFragment(quoteIdentifier(column), classCode));
}

int TableLabelRecords::count()
{
    // Counted once per object: later calls return the cached number, even if the table has changed
    // since.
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
    // Readers sort by their number alone; the other sources add ID so that rows with equal numbers
    // keep a fixed order from page to page.
    sql += QStringLiteral(" order by %1").arg(quoteIdentifier(sourceNumberColumn(m_source)));
    if (m_source != LabelSource::Readers)
        sql += QStringLiteral(",\"ID\"");
    sql += QStringLiteral(" limit ? offset ?");
    // The condition's parameters come first because its placeholders come before the limit and
    // offset ones.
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
