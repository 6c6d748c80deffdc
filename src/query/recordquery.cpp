/*
 * Turns a RecordQuery into SQL with its bound values, and builds the filter fragments of the quick
 * searches and the class tree. Page, count and totals statements all take their where clause from
 * whereClause, so they see the same rows and list their values in the order of their placeholders.
 */
#include "recordquery.h"

namespace tushu::query {

// An empty fragment adds nothing, so callers may pass one freely; returns the query so calls can
// be chained.
RecordQuery &RecordQuery::where(const SqlFragment &f)
{
    if (!f.isEmpty())
        filters.append(f);
    return *this;
}

// Each filter is put in parentheses so an or inside it cannot bind with the and between filters.
// For example "a=?" with 1 and "b=? or c=?" with 2, 3 give " where (a=?) and (b=? or c=?)" with 1,
// 2, 3.
SqlFragment RecordQuery::whereClause() const
{
    SqlFragment out;
    QStringList parts;
    for (const SqlFragment &f : filters) {
        if (f.isEmpty())
            continue;
        parts << QLatin1Char('(') + f.sql + QLatin1Char(')');
        out.params += f.params;
    }
    if (!parts.isEmpty())
        out.sql = QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
    return out;
}

// The key column is appended after orderBy so rows of equal sort value keep one order from page to
// page. The limit and offset placeholders come last, so their values follow the filter's: offset
// 100, limit 50 bind 50 then 100.
SqlFragment RecordQuery::pageSql(qint64 offset, int limit) const
{
    SqlFragment w = whereClause();
    QString sql = QStringLiteral("select ") + columns + QStringLiteral(" from ") + from + w.sql;
    QStringList order;
    if (!orderBy.isEmpty())
        order << orderBy;
    if (!keyColumn.isEmpty())
        order << keyColumn;
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order.join(QStringLiteral(", "));
    sql += QStringLiteral(" limit ? offset ?");
    w.params << limit << offset;
    return {sql, w.params};
}

SqlFragment RecordQuery::countSql() const
{
    // Counts over the same from and filters; the order plays no part in a count.
    const SqlFragment w = whereClause();
    return {QStringLiteral("select count(*) from ") + from + w.sql, w.params};
}

SqlFragment RecordQuery::totalsSql(const QStringList &sumColumns) const
{
    // Each sum column is given as SQL; the values come back as count then the sums in the order
    // given.
    const SqlFragment w = whereClause();
    QString list = QStringLiteral("count(*)");
    for (const QString &c : sumColumns)
        list += QStringLiteral(", sum(") + c + QLatin1Char(')');
    return {QStringLiteral("select ") + list + QStringLiteral(" from ") + from + w.sql, w.params};
}

// Exact compares whole values, through upper() on both sides when caseless. Prefix and Contains
// use like with the value's like characters escaped by backslash: abc gives abc% or %abc%. On
// PostgreSQL a caseless like becomes ilike.
SqlFragment matchFragment(Database::Kind kind, const QString &sqlColumn, const QString &rawValue, Match match,
                          bool caseless)
{
    const QString value = rawValue.trimmed();
    const bool pg = kind == Database::Kind::PostgreSQL;
    if (match == Match::Exact) {
        if (caseless)
            return {QStringLiteral("upper(%1)=upper(?)").arg(sqlColumn), {value}};
        return {sqlColumn + QStringLiteral("=?"), {value}};
    }
    QString pattern = likeEscape(value) + QLatin1Char('%');
    if (match == Match::Contains)
        pattern.prepend(QLatin1Char('%'));
    // SQLite's like ignores the case of ASCII letters by itself.
    const QString op = (pg && caseless) ? QStringLiteral("ilike") : QStringLiteral("like");
    return {QStringLiteral("%1 %2 ? escape '\\'").arg(sqlColumn, op), {pattern}};
}

// Matches a node and every class below it: code TP3 gives like 'TP3%', so any code beginning with
// TP3 is found.
SqlFragment classPrefixFragment(const QString &sqlColumn, const QString &code)
{
    return {sqlColumn + QStringLiteral(" like ? escape '\\'"), {likeEscape(code.trimmed()) + QLatin1Char('%')}};
}

} // namespace tushu::query
