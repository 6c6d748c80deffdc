/*
 * Turns a RecordQuery's parts (columns, from, filters, orderBy, keyColumn) into parameterised SQL
 * for one page, for the row count and for the totals, and runs them on the Database. Filters are
 * SqlFragments whose ? placeholders bind in order. whereClause therefore gathers params in the
 * same order as the SQL it joins, and pageSql appends limit and offset last. The builders below
 * make those filters. substringFilter may also supply a count statement that countSql returns
 * instead of counting the join. tableRecords builds the plain one-table query the record picker
 * starts from.
 */
#include "record_query.h"

#include "dates.h"
#include "schema.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace tushu::query {

RecordQuery &RecordQuery::where(const SqlFragment &f)
{
    // Empty fragments are ignored. Any real filter drops countShortcut, because the shortcut
    // counts only the rows of one index match and would ignore the new condition.
    if (!f.isEmpty()) {
        filters.append(f);
        countShortcut.reset();
    }
    return *this;
}

QString RecordQuery::expressionOf(const QString &field) const
{
    const auto it = fieldExpressions.constFind(field);
    // Fields registered by selectTableFields use their table-qualified SQL; any other name is
    // quoted as a bare column.
    return it != fieldExpressions.cend() ? *it : quoteIdentifier(field);
}

void RecordQuery::sortBy(const QString &field, bool ascending)
{
    orderBy = expressionOf(field) + (ascending ? QStringLiteral(" asc") : QStringLiteral(" desc"));
}

SqlFragment RecordQuery::whereClause() const
{
    SqlFragment out;
    QStringList parts;
    for (const SqlFragment &f : filters) {
        if (f.isEmpty())
            continue;
        // Each fragment is parenthesised so an or inside it cannot bind across the and. Example:
        // filters "a=?" and "b=? or c=?" give " where (a=?) and (b=? or c=?)", with the params in
        // that order.
        parts << QLatin1Char('(') + f.sql + QLatin1Char(')');
        out.params += f.params;
    }
    if (!parts.isEmpty())
        out.sql = QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
    return out;
}

SqlFragment RecordQuery::pageSql(qint64 offset, int limit) const
{
    SqlFragment w = whereClause();
    QString sql = QStringLiteral("select ") + columns + QStringLiteral(" from ") + from + w.sql;
    QStringList order;
    if (!orderBy.isEmpty())
        order << orderBy;
    // The key follows the direction of the order, so an index on (column, key) serves both ways.
    if (!keyColumn.isEmpty())
        order << (orderBy.endsWith(QStringLiteral(" desc"), Qt::CaseInsensitive) ? keyColumn + QStringLiteral(" desc")
                                                                                 : keyColumn);
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order.join(QStringLiteral(", "));
    // The params end with limit and then offset, matching the two trailing placeholders.
    sql += QStringLiteral(" limit ? offset ?");
    w.params << limit << offset;
    return {sql, w.params};
}

SqlFragment RecordQuery::countSql() const
{
    // A shortcut stands in for the count over from and filters until where() clears it.
    if (countShortcut)
        return *countShortcut;
    const SqlFragment w = whereClause();
    return {QStringLiteral("select count(*) from ") + from + w.sql, w.params};
}

SqlFragment RecordQuery::totalsSql(const QStringList &sumColumns) const
{
    const SqlFragment w = whereClause();
    // Column 0 of the result is the row count, and each sum follows in the order given.
    QString list = QStringLiteral("count(*)");
    for (const QString &c : sumColumns)
        list += QStringLiteral(", sum(") + c + QLatin1Char(')');
    return {QStringLiteral("select ") + list + QStringLiteral(" from ") + from + w.sql, w.params};
}

qint64 countRecords(Database &db, const RecordQuery &query)
{
    const SqlFragment count = query.countSql();
    // A null count reads as 0, and a negative one is raised to 0.
    return qMax<qint64>(0, db.scalar(count.sql, count.params).toLongLong());
}

RecordPage readRecordPage(Database &db, const RecordQuery &query, qint64 offset, int limit)
{
    const SqlFragment sql = query.pageSql(offset, limit);
    QSqlQuery q = db.exec(sql.sql, sql.params);
    RecordPage page;
    const QSqlRecord record = q.record();
    // page.fields takes its names from the result record, so it follows the select list's order.
    for (int i = 0; i < record.count(); ++i)
        page.fields << record.fieldName(i);
    const int fieldCount = int(page.fields.size());
    page.rows.reserve(limit);
    while (q.next()) {
        QVariantList values;
        values.reserve(fieldCount);
        for (int i = 0; i < fieldCount; ++i)
            values.append(q.value(i));
        page.rows.append(std::move(values));
    }
    return page;
}

QVariantList readRecordTotals(Database &db, const RecordQuery &query, const QStringList &sumFields)
{
    QStringList sums;
    for (const QString &field : sumFields)
        sums << query.expressionOf(field);
    const SqlFragment sql = query.totalsSql(sums);
    QSqlQuery q = db.exec(sql.sql, sql.params);
    QVariantList out;
    if (q.next()) {
        // The bound includes sums.size() because column 0 is count(*) and the sums take columns 1
        // to size. out holds sums.size()+1 values, or none when no row comes back.
        for (int i = 0; i <= sums.size(); ++i)
            out.append(q.value(i));
    }
    return out;
}

SqlFragment matchFragment(
    Database::Kind kind, const QString &sqlColumn, const QString &rawValue, Match match, bool caseless)
{
    // Caseless searches are written so the caseless indexes serve them: NOCASE on SQLite
    // (whose like ignores case by itself), upper(column) on PostgreSQL.
    const QString value = rawValue.trimmed();
    const bool pg = kind == Database::Kind::PostgreSQL;
    // Example on PostgreSQL, caseless, column x, value "ab", Contains: the result is "upper(x)
    // like ?" with the pattern "%AB%".
    const QString column = (pg && caseless) ? QStringLiteral("upper(%1)").arg(sqlColumn) : sqlColumn;
    const QString v = (pg && caseless) ? value.toUpper() : value;
    if (match == Match::Exact) {
        // A caseless exact match on SQLite keeps the plain column and compares with collate
        // nocase.
        if (caseless && !pg)
            return {sqlColumn + QStringLiteral("=? collate nocase"), {v}};
        return {column + QStringLiteral("=?"), {v}};
    }
    // Any match other than Exact or Contains is a prefix: "value%". The value goes through
    // likeEscape to pair with the escape '\\' clause.
    QString pattern = likeEscape(v) + QLatin1Char('%');
    if (match == Match::Contains)
        pattern.prepend(QLatin1Char('%'));
    return {column + QStringLiteral(" like ? escape '\\'"), {pattern}};
}

SqlFragment equalsFragment(const QString &sqlColumn, const QVariant &value)
{
    return {sqlColumn + QStringLiteral("=?"), {value}};
}

SqlFragment fieldFilter(Database::Kind kind, const QString &field, const QString &op, const QString &value)
{
    const QString column = quoteIdentifier(field);
    // caseless is false, so on PostgreSQL the fuzzy operator compares letters in their case as
    // written.
    if (op == fuzzyOperator())
        return matchFragment(kind, column, value, Match::Contains, false);
    if (op == QLatin1String("="))
        return equalsFragment(column, value);
    // Any operator other than the fuzzy one and "=" becomes "<>".
    return {column + QStringLiteral("<>?"), {value}};
}

SqlFragment classPrefixFragment(const QString &sqlColumn, const QString &code)
{
    // Matches every code that begins with the trimmed code; for example, "TP3" finds "TP3" and
    // "TP31".
    return {sqlColumn + QStringLiteral(" like ? escape '\\'"), {likeEscape(code.trimmed()) + QLatin1Char('%')}};
}

SubstringFilter substringFilter(Database &db, const QString &table, const QString &column, const QString &text)
{
    // The length counts code points, so a character outside the BMP counts once rather than as two
    // UTF-16 units.
    const qsizetype length = text.toUcs4().size();
    // Letters in either case, as SQLite's like and the trigram index take them.
    const QString like = db.isSqlite() ? QStringLiteral(" like ? escape '\\'") : QStringLiteral(" ilike ? escape '\\'");
    // The fallback is a plain like or ilike over the column with no count shortcut and fromIndex
    // false; it serves one-character text and columns with no index.
    SubstringFilter out {{quoteIdentifier(column) + like, {QLatin1Char('%') + likeEscape(text) + QLatin1Char('%')}},
        std::nullopt, {}, {}, false};
    if (!db.isSqlite()) {
        if (length >= 3) {
            // pg_trgm's index serves the like itself.
            out.fromIndex = hasSubstringSearch(db, table, column);
        } else if (length == 2 && hasPairSearch(db, table, column)) {
            // The pair index finds the rows holding the pair; the like then checks them as it
            // checks every row without the index.
            out.where.sql += QStringLiteral(" and tushu_bigrams(%1) @> tushu_bigrams(?)").arg(quoteIdentifier(column));
            // The params follow the SQL's order: first the like pattern, then the raw text for
            // tushu_bigrams.
            out.where.params << text;
        }
        return out;
    }
    QString structure;
    QString match;
    if (length >= 3 && hasSubstringSearch(db, table, column)) {
        // The trigram index finds a phrase anywhere in the text.
        structure = quoteIdentifier(substringSearchTable(table, column));
        QString phrase = text;
        // Doubling the quotes keeps the whole text one quoted phrase of the match expression.
        phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        match = QLatin1Char('"') + phrase + QLatin1Char('"');
    } else if (length == 2 && hasPairSearch(db, table, column)) {
        // Two characters are one token of the pair index.
        structure = quoteIdentifier(pairSearchTable(table, column));
        match = QLatin1Char('"') + bigramTokens(text) + QLatin1Char('"');
    }
    // With no usable index, for example for one character or a column without a trigram or pair
    // table, the plain like is kept.
    if (structure.isEmpty())
        return out;
    // The index holds one entry a row: it counts the rows found by itself.
    return {{QStringLiteral(R"("ID" in (select rowid from %1 where %1 match ?))").arg(structure), {match}},
        SqlFragment {QStringLiteral("select count(*) from %1 where %1 match ?").arg(structure), {match}}, structure,
        match, true};
}

SqlFragment dateIsFragment(const QString &sqlColumn, const QDate &day)
{
    // The day is passed in the form dateToDb gives, so it compares with the stored values.
    return {sqlColumn + QStringLiteral("=?"), {dateToDb(day)}};
}

SqlFragment dateBeforeFragment(const QString &sqlColumn, const QDate &day)
{
    return {sqlColumn + QStringLiteral("<?"), {dateToDb(day)}};
}

RecordQuery tableRecords(const QString &table, const QStringList &fields, const QString &orderField)
{
    // ID is always selected first and serves as the key that breaks ties in the order.
    QStringList quoted {quoteIdentifier(QStringLiteral("ID"))};
    for (const QString &f : fields)
        quoted << quoteIdentifier(f);
    RecordQuery query;
    query.columns = quoted.join(QLatin1Char(','));
    query.from = quoteIdentifier(table);
    query.orderBy = quoteIdentifier(orderField);
    query.keyColumn = quoteIdentifier(QStringLiteral("ID"));
    return query;
}

} // namespace tushu::query
