/*
 * Builds the statement parts behind the query screens. tableScreenSource describes a screen over
 * one table from its schema, and loanListSource joins a loans table to its catalogue and to 读者资料,
 * naming the columns that the screen's searches, orders and buttons use. Both return a
 * QueryScreenSource whose base RecordQuery later yields the page, count and totals statements.
 * selectTableFields fills that base's columns and fieldExpressions, so sorting and sums by a bare
 * field name resolve to the table-qualified SQL.
 */
#include "query_sources.h"

#include "schema.h"

namespace tushu::query {

namespace {

const QString kReaders = QStringLiteral("读者资料");

// Every column of a table but its pictures: the grid may show any of them.
QString allColumns(const QString &table)
{
    QStringList cols;
    // findTable's result is dereferenced unchecked, so table must name a table of the schema;
    // columns marked secret are dropped along with pictures.
    for (const ColumnDef &c : findTable(table)->columns) {
        if (c.kind != ColKind::Image && !c.secret)
            cols << quoteIdentifier(table, QString::fromUtf8(c.name));
    }
    return cols.join(QLatin1Char(','));
}

} // namespace

void selectTableFields(RecordQuery &query, const QList<TableField> &fields)
{
    QStringList select;
    for (const TableField &f : fields) {
        const QString sql = quoteIdentifier(f.table, f.field);
        select << sql;
        // Keyed by the bare field name, so of two fields with the same name in different tables
        // only the last one's expression is kept.
        query.fieldExpressions.insert(f.field, sql);
    }
    query.columns = select.join(QLatin1Char(','));
}

QueryScreenSource tableScreenSource(const TableScreenFields &fields)
{
    QueryScreenSource s;
    s.base.columns = allColumns(fields.table);
    s.base.from = quoteIdentifier(fields.table);
    s.base.keyColumn = quoteIdentifier(fields.key);
    s.showAllOrder = quoteIdentifier(fields.order);
    s.todayColumn = quoteIdentifier(fields.today);
    if (!fields.classCode.isEmpty())
        s.classColumn = quoteIdentifier(fields.classCode);
    for (const QString &field : fields.searches)
        s.searchColumns << quoteIdentifier(field);
    return s;
}

QueryScreenSource loanListSource(const LoanListTables &t, const QList<TableField> &fields)
{
    QueryScreenSource s;
    // Loans join the catalogue where the catalogue's ID equals the loan's link column, and join
    // the readers where 读者编号 equals the loan's 读者索引.
    s.base.from = QStringLiteral("%1 join %2 on %3=%4 join %5 on %6=%7")
                      .arg(quoteIdentifier(t.loans), quoteIdentifier(t.catalogue),
                          quoteIdentifier(t.catalogue, QStringLiteral("ID")), quoteIdentifier(t.loans, t.link),
                          quoteIdentifier(kReaders), quoteIdentifier(kReaders, QStringLiteral("读者编号")),
                          quoteIdentifier(t.loans, QStringLiteral("读者索引")));
    selectTableFields(s.base, fields);
    s.base.keyColumn = quoteIdentifier(t.loans, QStringLiteral("序号"));
    s.readerColumn = quoteIdentifier(t.loans, QStringLiteral("读者索引"));
    // Finished loans get no due column, so the screen has no due-date search.
    if (!t.returns)
        s.dueColumn = quoteIdentifier(t.loans, QStringLiteral("应还日期"));
    s.itemColumn = quoteIdentifier(t.catalogue, t.number);
    s.showAllOrder = quoteIdentifier(kReaders, QStringLiteral("读者编号"));
    // The day column is the return date for finished loans and the loan date for open ones.
    s.todayColumn = quoteIdentifier(t.loans, t.returns ? QStringLiteral("归还日期") : QStringLiteral("借阅日期"));
    return s;
}

} // namespace tushu::query
