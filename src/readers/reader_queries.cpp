/*
 * Builds the SQL pieces of the reader screens: the reader list, filters by type, mark, expiry,
 * quick search and picker choice, one reader's loans per tab, and the deposit journal. Queries are
 * RecordQuery values with columns, source, order and key column filled in. Filters are SqlFragment
 * pairs of a condition with ? placeholders and the values bound to them, so typed values stay out
 * of the SQL text. Field names for the loan queries are checked against the schema tables that
 * findTable describes.
 */
#include "reader_queries.h"

#include "dates.h"
#include "schema.h"

namespace tushu::readers {

namespace {

// True only when the schema has the table with a column of exactly this name; an unknown table
// gives false.
bool hasColumn(const QString &table, const QString &column)
{
    const TableDef *t = findTable(table);
    if (!t)
        return false;
    for (const ColumnDef &c : t->columns) {
        if (column == QString::fromUtf8(c.name))
            return true;
    }
    return false;
}

} // namespace

query::RecordQuery readerListQuery()
{
    QStringList cols;
    // Columns follow the schema order of 读者资料, leaving out image columns and columns marked
    // secret.
    for (const ColumnDef &c : findTable(QStringLiteral("读者资料"))->columns) {
        const QString name = QString::fromUtf8(c.name);
        if (c.kind == ColKind::Image || c.secret)
            continue;
        if (name == QStringLiteral("选中"))
            cols << QStringLiteral(R"(case when "选中" then '√' else '' end as "选中")");
        else
            cols << quoteIdentifier(name);
    }
    query::RecordQuery rq;
    rq.columns = cols.join(QLatin1Char(','));
    rq.from = quoteIdentifier(QStringLiteral("读者资料"));
    rq.orderBy = readerNumberOrder();
    rq.keyColumn = quoteIdentifier(QStringLiteral("读者编号"));
    return rq;
}

QString readerNumberOrder()
{
    return quoteIdentifier(QStringLiteral("读者编号"));
}

query::SqlFragment readerTypeFilter(const QString &type)
{
    return {QStringLiteral(R"("读者类型"=?)"), {type}};
}

query::SqlFragment markedFilter()
{
    return {QStringLiteral(R"("选中"=?)"), {true}};
}

query::SqlFragment expiredCardsFilter(const QDate &today)
{
    // Binds two values in order: 否 for 无限制, and today in the database date form. The comparison is
    // strict, so a card ending today is not yet counted as expired.
    return {QStringLiteral(R"("无限制"=? and "截止日期"<?)"), {QStringLiteral("否"), dateToDb(today)}};
}

query::SqlFragment quickSearchFilter(Database::Kind kind, QuickSearch by, const QString &text, bool fuzzy)
{
    const QString column = by == QuickSearch::Number ? QStringLiteral(R"("读者编号")")
        : by == QuickSearch::Pinyin                  ? QStringLiteral(R"("拼音")")
                                                     : QStringLiteral(R"("读者姓名")");
    // The name search passes false as the last argument, while number and pinyin pass true,
    // matching the header's rule that only those two ignore letter case.
    return query::matchFragment(
        kind, column, text, fuzzy ? query::Match::Contains : query::Match::Exact, by != QuickSearch::Name);
}

const QStringList &pickerFields()
{
    static const QStringList fields = {QStringLiteral("读者编号"), QStringLiteral("读者姓名"), QStringLiteral("拼音"),
        QStringLiteral("读者性别"), QStringLiteral("读者类型"), QStringLiteral("单位部门"), QStringLiteral("联系电话"),
        QStringLiteral("电子邮件"), QStringLiteral("联系地址")};
    return fields;
}

const QStringList &pickerComparisons()
{
    static const QStringList comparisons = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("模糊匹配")};
    return comparisons;
}

query::SqlFragment pickerFilter(
    Database::Kind kind, const QString &field, const QString &comparison, const QString &value)
{
    // The field must be one of the picker's own, so only those names are quoted into the SQL.
    if (!pickerFields().contains(field))
        throw Error(QStringLiteral("请选择查询字段！"));
    const QString column = quoteIdentifier(field);
    const QString v = value.trimmed();
    // The number and the pinyin have caseless indexes and are typed in either case.
    const bool caseless = field == QStringLiteral("读者编号") || field == QStringLiteral("拼音");
    // Fuzzy matching ignores case for every field; only "=" limits caseless matching to number and
    // pinyin.
    if (comparison == QStringLiteral("模糊匹配"))
        return query::matchFragment(kind, column, v, query::Match::Contains, true);
    if (comparison == QStringLiteral("="))
        return query::matchFragment(kind, column, v, query::Match::Exact, caseless);
    // "<>" binds the trimmed value to a plain comparison, without the matching rules of
    // matchFragment.
    if (comparison == QStringLiteral("<>"))
        return {column + QStringLiteral("<>?"), {v}};
    throw Error(QStringLiteral("请选择比较符！"));
}

query::RecordQuery readerLoansQuery(LoanTab tab, const QString &number, const QStringList &fields)
{
    // The tab picks the tables. PeriodicalHistory, for example, reads 期刊归还清单 joined to 期刊资料
    // through 期刊索引.
    const bool books = tab == LoanTab::BookLoans || tab == LoanTab::BookHistory;
    const bool history = tab == LoanTab::BookHistory || tab == LoanTab::PeriodicalHistory;
    const QString catalogue = books ? QStringLiteral("书籍资料") : QStringLiteral("期刊资料");
    const QString link = books ? QStringLiteral("书籍索引") : QStringLiteral("期刊索引");
    const QString loans = (books ? QStringLiteral("书籍") : QStringLiteral("期刊"))
        + (history ? QStringLiteral("归还清单") : QStringLiteral("借阅清单"));
    const QString readers = QStringLiteral("读者资料");

    QStringList select;
    for (const QString &field : fields) {
        QString table;
        // Each field comes from the first table that has it, in the order loans, catalogue,
        // readers. A name shared by the loan and reader tables therefore takes the loan's column.
        for (const QString &t : {loans, catalogue, readers}) {
            if (hasColumn(t, field)) {
                table = t;
                break;
            }
        }
        // image and bookimage are refused even when a table has them.
        if (table.isEmpty() || field == QStringLiteral("image") || field == QStringLiteral("bookimage"))
            throw Error(QStringLiteral("没有这个字段：%1").arg(field));
        select << quoteIdentifier(table, field);
    }
    query::RecordQuery rq;
    rq.columns = select.join(QLatin1Char(','));
    // The catalogue join is inner, so a loan without its catalogue record drops out. The reader
    // join is left, so a loan whose reader record is gone stays, with empty reader fields.
    rq.from = QStringLiteral("%1 join %2 on %3=%4 left join %5 on %6=%7")
                  .arg(quoteIdentifier(loans), quoteIdentifier(catalogue),
                      quoteIdentifier(catalogue, QStringLiteral("ID")), quoteIdentifier(loans, link),
                      quoteIdentifier(readers), quoteIdentifier(readers, QStringLiteral("读者编号")),
                      quoteIdentifier(loans, QStringLiteral("读者索引")));
    // Matches the loan's 读者索引 against the reader number, trimmed before binding.
    rq.where({quoteIdentifier(loans, QStringLiteral("读者索引")) + QStringLiteral("=?"), {number.trimmed()}});
    rq.orderBy = quoteIdentifier(loans, QStringLiteral("借阅日期"));
    rq.keyColumn = quoteIdentifier(loans, QStringLiteral("序号"));
    return rq;
}

query::RecordQuery depositJournalQuery()
{
    query::RecordQuery rq;
    rq.columns = QStringLiteral(R"("序号","读者编号","读者姓名","读者类型","充押金额","充值日期","操作员","备注")");
    rq.from = quoteIdentifier(QStringLiteral("读者充押金"));
    // Descending booking date puts the newest entries first.
    rq.orderBy = QStringLiteral(R"("充值日期" desc)");
    rq.keyColumn = quoteIdentifier(QStringLiteral("序号"));
    return rq;
}

} // namespace tushu::readers
