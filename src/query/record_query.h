#pragma once

#include "query_condition.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace tushu::query {

// The statement behind a list: which columns, from where, filtered and ordered. The
// select list and the source come from the program's own constants; filters are
// fragments with bound values, each wrapped in parentheses and joined with and.
struct RecordQuery {
    QString columns; // select list, e.g. "书籍资料".*
    QString from; // e.g. "书籍资料" or a join with its on conditions
    QList<SqlFragment> filters;
    QString orderBy; // e.g. "书籍编号" desc; empty for none
    QString keyColumn; // a unique column that ends every order, so pages never overlap
    // A cheaper statement with the same count (a search an index answers alone); where()
    // drops it, since a further filter changes the count.
    std::optional<SqlFragment> countShortcut;
    // The SQL of the result's fields that are not plain columns of the source: a column two
    // tables of a join hold, an alias, an expression. Sorting and sums go through it.
    QHash<QString, QString> fieldExpressions;

    RecordQuery &where(const SqlFragment &f);
    // The SQL naming a field of the result: its expression, else the field quoted.
    QString expressionOf(const QString &field) const;
    // Orders the rows by a field of the result.
    void sortBy(const QString &field, bool ascending);
    SqlFragment whereClause() const; // " where (...) and (...)" with its values, or empty
    // The rows of one page (offset, at most limit rows) in order.
    SqlFragment pageSql(qint64 offset, int limit) const;
    // select count(*) over the same filters.
    SqlFragment countSql() const;
    // select count(*), sum(col1), ... over the same filters.
    SqlFragment totalsSql(const QStringList &sumColumns) const;
};

// Reading a query's rows, the statements the lists run.
// The number of rows of the whole result.
qint64 countRecords(Database &db, const RecordQuery &query);
// The fields of the result, in the result's order, and the rows of one page.
struct RecordPage {
    QStringList fields;
    QList<QVariantList> rows;
};
RecordPage readRecordPage(Database &db, const RecordQuery &query, qint64 offset, int limit);
// count(*) and the sum of each field over the whole result, in one statement.
QVariantList readRecordTotals(Database &db, const RecordQuery &query, const QStringList &sumFields);

// The rows of a table with its "ID" and the fields named, in the order of one field (a
// picker's list). Table and field names are the program's own.
RecordQuery tableRecords(const QString &table, const QStringList &fields, const QString &orderField);

// Quick searches of the list screens.
enum class Match { Exact, Prefix, Contains };
// column = value, or like with the value escaped. Caseless matches ignore the case of
// letters (SQLite's like does already; PostgreSQL uses ilike and upper()).
SqlFragment matchFragment(
    Database::Kind kind, const QString &sqlColumn, const QString &value, Match match, bool caseless);
// column = value, the value bound as given.
SqlFragment equalsFragment(const QString &sqlColumn, const QVariant &value);
// A picker's search over one field of its table (the field's name, not SQL) with one of the
// text operators of the query builder: 模糊匹配 (the field holds the value), = or <>.
SqlFragment fieldFilter(Database::Kind kind, const QString &field, const QString &op, const QString &value);
// Rows whose date column is the day (今日信息), or lies before it (显示超期).
SqlFragment dateIsFragment(const QString &sqlColumn, const QDate &day);
SqlFragment dateBeforeFragment(const QString &sqlColumn, const QDate &day);
// Rows whose class code begins with the code of a tree node.
SqlFragment classPrefixFragment(const QString &sqlColumn, const QString &code);

// A text anywhere in a column of a table keyed by "ID", as like '%text%' finds it in either
// case of letters: through the column's substring-search structures where the database has
// them (three characters and more through the trigrams, two through the pairs), else like
// itself. count is the statement counting the rows found when the index counts them by itself.
// index is then the FTS5 table (quoted) and match what to match in it ("select rowid from INDEX
// where INDEX match ?" gives the IDs, which it can give newest first); empty when no such table
// serves the text. fromIndex: an index finds the rows by itself (SQLite's tables, pg_trgm's
// index), so that sorting the rows found beats reading the table in the order of the key until
// enough are found; the pairs of PostgreSQL are left to its planner, which knows how common
// each pair is.
struct SubstringFilter {
    SqlFragment where;
    std::optional<SqlFragment> count;
    QString index;
    QString match;
    bool fromIndex = false;
};
SubstringFilter substringFilter(Database &db, const QString &table, const QString &column, const QString &text);

} // namespace tushu::query
