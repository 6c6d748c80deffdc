/*
 * Lets the shared book-catalogue code run the periodical list. One static table of 期刊资料 names and
 * messages is passed to each catalogue routine, so totals, loan tabs, delete checks and write-offs
 * apply the book rules to periodical tables. The list query, quick-search filter and class filter
 * are built here from the schema and the query helpers. They are returned as queries or SQL
 * fragments for a caller to combine.
 */
#include "periodical_catalogue.h"

#include "schema.h"

namespace tushu::periodicals {

using query::RecordQuery;
using query::SqlFragment;

namespace {

// Quotes a column name through quoteIdentifier, passing the 期刊资料 table name with it; used for the
// key and filter columns below.
QString column(const char *name)
{
    return quoteIdentifier(QStringLiteral("期刊资料"), QString::fromUtf8(name));
}

} // namespace

const catalogue::CatalogueTables &periodicalTables()
{
    // Built once on the first call and shared by every catalogue call in this file. The entries
    // are assigned in the order of the CatalogueTables fields, so this order must follow that
    // struct.
    static const catalogue::CatalogueTables t = {
        QStringLiteral("期刊资料"),
        QStringLiteral("期刊编号"),
        QStringLiteral("期刊名称"),
        QStringLiteral("期刊价格"),
        QStringLiteral("馆藏总量"),
        QStringLiteral("期刊借阅清单"),
        QStringLiteral("期刊归还清单"),
        QStringLiteral("期刊索引"),
        QStringLiteral("期刊注销"),
        false,
        QStringLiteral("此期刊已经被删除！"),
        QStringLiteral("此期刊已经被借出！请先办理归还或丢失罚款后再删除！"),
        QStringLiteral("此期刊已经被删除或借出！请刷新后再操作！"),
        QStringLiteral("选中的期刊中有已经被借出的！请先办理归还或丢失罚款后再删除！"),
    };
    return t;
}

RecordQuery periodicalListQuery()
{
    // The column text is built once from the schema's 期刊资料 definition and keeps its column order.
    // Only 选中 is replaced, by an expression that shows '√' for a true value and an empty text
    // otherwise.
    static const QString columns = [] {
        QStringList out;
        for (const ColumnDef &c : findTable(QStringLiteral("期刊资料"))->columns) {
            const QString name = QString::fromUtf8(c.name);
            out << (name == QStringLiteral("选中")
                    ? QStringLiteral(R"(case when "选中" then '√' else '' end as "选中")")
                    : quoteIdentifier(name));
        }
        return out.join(QLatin1Char(','));
    }();
    RecordQuery q;
    q.columns = columns;
    q.from = quoteIdentifier(QStringLiteral("期刊资料"));
    q.keyColumn = column("ID");
    return q;
}

SqlFragment periodicalSearchFilter(Database::Kind kind, PeriodicalSearch field, const QString &text, bool fuzzy)
{
    // A text of blanks only is refused before any SQL is built. Any other text goes to
    // matchFragment unchanged.
    if (text.trimmed().isEmpty())
        throw FieldError(QStringLiteral("请输入查询内容！"), QStringLiteral("searchBox"));
    // Number and pinyin ignore the case of letters, as the book list's do.
    static const char *const columns[] = {"期刊编号", "拼音", "期刊名称"};
    // The array is indexed by the enum value, so its order must stay Number, Pinyin, Title:
    // PeriodicalSearch::Pinyin is 1 and searches 拼音. fuzzy chooses Contains over Exact.
    return query::matchFragment(kind, column(columns[int(field)]), text,
        fuzzy ? query::Match::Contains : query::Match::Exact, field != PeriodicalSearch::Title);
}

SqlFragment periodicalClassFilter(const QString &code)
{
    return query::classPrefixFragment(column("中图分类"), code);
}

SqlFragment periodicalMarkedFilter()
{
    return catalogue::markedFilter(periodicalTables());
}

catalogue::CatalogueTotals periodicalTotals(Database &db, const QList<SqlFragment> &filters, bool oneToOne)
{
    // The empty QString is passed as the fourth argument of catalogueTotals, between the
    // one-to-one flag and the tables.
    return catalogue::catalogueTotals(db, filters, oneToOne, QString(), periodicalTables());
}

RecordQuery periodicalLoansQuery(qint64 id, bool returned)
{
    static const QStringList cols = {
        QStringLiteral("期刊编号"),
        QStringLiteral("期刊名称"),
        QStringLiteral("中图分类"),
        QStringLiteral("期刊价格"),
        QStringLiteral("主编信息"),
        QStringLiteral("分类名称"),
        QStringLiteral("出版社名"),
        QStringLiteral("期刊刊次"),
        QStringLiteral("期刊页数"),
    };
    return catalogue::recordLoansQuery(periodicalTables(), cols, id, returned);
}

catalogue::DeleteCheck checkPeriodicalDelete(Database &db, qint64 id, bool oneToOne)
{
    return catalogue::checkDelete(db, id, oneToOne, periodicalTables());
}

void deletePeriodical(Database &db, const Operator &actor, qint64 id)
{
    catalogue::deleteBook(db, actor, id, periodicalTables());
}

qint64 deleteMarkedPeriodicals(Database &db, const Operator &actor, qint64 expected)
{
    return catalogue::deleteMarked(db, actor, expected, periodicalTables());
}

} // namespace tushu::periodicals
