/*
 * Builds the overdue-loan report for books or periodicals. Column lists are made once per kind.
 * overdueQuery keeps the open loans whose due date is before a given day, ordered by reader.
 * overdueLines runs that query and turns each row into one tab-separated text line after a title
 * line. Amounts and dates are formatted by each column's money and date flags.
 */
#include "overdue.h"

#include "dates.h"
#include "money.h"
#include "query_sources.h"

namespace tushu::circulation {

namespace {

// Name of the table the three reader columns are read from.
const QString kReaders = QStringLiteral("读者资料");

QList<OverdueColumn> makeColumns(const HoldingKind &kind)
{
    const QString &item = kind.catalogue;
    const QString &loans = kind.loans;
    QList<OverdueColumn> c = {
        {kReaders, QStringLiteral("读者编号"), QStringLiteral("读者编号")},
        {kReaders, QStringLiteral("读者姓名"), QStringLiteral("读者姓名")},
        {kReaders, QStringLiteral("读者类型"), QStringLiteral("读者类型")},
        {item, kind.number, kind.number},
        {item, kind.title, kind.title},
    };
    // Only books add 当前本数, shown under the title 卷册号; books get 16 columns, periodicals 15.
    if (kind.isBook())
        c << OverdueColumn {item, QStringLiteral("当前本数"), QStringLiteral("卷册号")};
    // The two loan dates are marked as dates and the price as money; overdueLines formats by these
    // flags.
    c << OverdueColumn {item, QStringLiteral("中图分类"), QStringLiteral("中图分类")}
      << OverdueColumn {loans, QStringLiteral("借阅日期"), QStringLiteral("借阅日期"), false, true}
      << OverdueColumn {loans, QStringLiteral("应还日期"), QStringLiteral("应还日期"), false, true}
      << OverdueColumn {item, kind.price, kind.price, true};
    const QStringList rest = kind.isBook()
        ? QStringList {QStringLiteral("作者信息"), QStringLiteral("分类名称"), QStringLiteral("出版社名"),
            QStringLiteral("出版日期"), QStringLiteral("书籍页码")}
        : QStringList {QStringLiteral("主编信息"), QStringLiteral("分类名称"), QStringLiteral("出版社名"),
            QStringLiteral("期刊刊期"), QStringLiteral("期刊页数")};
    for (const QString &column : rest)
        c << OverdueColumn {item, column, column};
    c << OverdueColumn {loans, QStringLiteral("操作员"), QStringLiteral("操作员")};
    return c;
}

} // namespace

const QList<OverdueColumn> &overdueColumns(const HoldingKind &kind)
{
    // Function-local statics are built once, on the first call, and then shared by every later
    // call.
    static const QList<OverdueColumn> books = makeColumns(bookKind());
    static const QList<OverdueColumn> periodicals = makeColumns(periodicalKind());
    // Any kind that is not a book gets the periodical columns.
    return kind.isBook() ? books : periodicals;
}

query::RecordQuery overdueQuery(const HoldingKind &kind, const QDate &today)
{
    QList<query::TableField> fields;
    for (const OverdueColumn &c : overdueColumns(kind))
        fields.append({c.table, c.column});
    const query::QueryScreenSource source
        = query::loanListSource({kind.loans, kind.catalogue, kind.link, kind.number, false}, fields);
    query::RecordQuery q = source.base;
    // The comparison is strict, so a loan due today is not overdue; one due yesterday is.
    q.where({source.dueColumn + QStringLiteral("<?"), {dateToDb(today)}});
    // The loan's reader is the reader's number (the join says so); its index orders the list.
    q.orderBy = source.readerColumn;
    return q;
}

QStringList overdueLines(Database &db, const HoldingKind &kind, const QDate &today)
{
    const QList<OverdueColumn> &columns = overdueColumns(kind);
    QStringList titles;
    for (const OverdueColumn &c : columns)
        titles << c.title;
    QStringList lines {titles.join(QLatin1Char('\t'))};
    const query::RecordQuery q = overdueQuery(kind, today);
    const query::SqlFragment where = q.whereClause();
    QSqlQuery rows = db.exec(
        QStringLiteral("select %1 from %2%3 order by %4, %5").arg(q.columns, q.from, where.sql, q.orderBy, q.keyColumn),
        where.params);
    while (rows.next()) {
        QStringList fields;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = rows.value(i);
            QString text = columns[i].money ? Money::fromVariant(v).toString()
                : columns[i].date           ? formatDate(dateFromDb(v))
                                            : v.toString();
            // A field never breaks the line or the columns.
            text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            text.remove(QLatin1Char('\r'));
            fields << text;
        }
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines;
}

} // namespace tushu::circulation
