/*
 * Builds and runs the catalogue's SQL: the book list's columns and query, search and class
 * filters, totals, the loans of one record, deletion with a write-off copy, marks, and batch
 * corrections of pinyin and ISBN values. Most functions take a CatalogueTables that names the
 * table, its columns and its messages, so the same code can serve record tables other than 书籍资料.
 * CataloguePages turns a RecordQuery into keyset pages. It counts or estimates the total, caches
 * each located page's first key in m_starts, and returns the base query narrowed to that page's
 * key range.
 */
#include "book_catalogue.h"

#include <QRegularExpression>

#include "clock.h"
#include "isbn.h"
#include "pinyin.h"
#include "settings.h"

#include "schema.h"
#include "states.h"

#include <QSet>
#include <limits>
#include <tuple>

namespace tushu::catalogue {

using query::RecordQuery;
using query::SqlFragment;

namespace {

// 选中 is shown as a check sign or as empty text, and keeps its own name as the column label.
const QString kMarkColumn = QStringLiteral(R"(case when "选中" then '√' else '' end as "选中")");
const QString kId = QStringLiteral(R"("书籍资料"."ID")");

// Reuses RecordQuery's WHERE building to join the filters into one fragment.
SqlFragment whereOf(const QList<SqlFragment> &filters)
{
    RecordQuery q;
    for (const SqlFragment &f : filters)
        q.where(f);
    return q.whereClause();
}

qint64 toCount(const QVariant &v)
{
    return v.isNull() ? 0 : qint64(v.toDouble() + (v.toDouble() < 0 ? -0.5 : 0.5));
}

// Copies the books a condition selects into 书籍注销; gives the number copied.
int writeOff(
    Database &db, const Operator &actor, const QString &where, const QVariantList &params, const CatalogueTables &t)
{
    // Only columns the two tables share are copied, leaving out those the write-off row fills
    // itself.
    const QString cols = writeOffColumns(db, t).join(QLatin1Char(','));
    // Date, reason and operator come first in the parameters because their three ? come before the
    // caller's condition in the SQL.
    QVariantList all {Clock::today(), QStringLiteral("书库中删除"), actor.name};
    all += params;
    // %3 is the write-off table and %4 the record table; the result is the number of rows
    // inserted.
    return db.execAffected(QStringLiteral(R"(insert into %3 (%1,"注销日期","注销原因","操作员")
        select %1,?,?,? from %4 where %2)")
                               .arg(cols, where, quoteIdentifier(t.writeOff), quoteIdentifier(t.records)),
        all);
}

// The loans of one record with their readers: the reader, the first three record columns,
// the loan's dates, the other record columns, the operator (and for returned loans the days
// overdue and the fine).
RecordQuery loanQuery(
    const QString &loanTable, qint64 bookId, bool returned, const CatalogueTables &t, const QStringList &recordColumns)
{
    const QString l = quoteIdentifier(loanTable);
    const QString records = quoteIdentifier(t.records);
    RecordQuery q;
    // Every field is named with its table: the join holds some names twice, and the list sorts
    // and sums through these names.
    QStringList cols;
    // Adds a column to the select list and records its SQL under the field name. An alias is added
    // only where the SQL column name differs from the field.
    auto select = [&](const QString &field, const QString &sql, bool alias = false) {
        cols << (alias ? sql + QStringLiteral(" as ") + quoteIdentifier(field) : sql);
        q.fieldExpressions.insert(field, sql);
    };
    auto loanColumn = [&](const QString &column) { select(column, l + QLatin1Char('.') + quoteIdentifier(column)); };
    // The reader number is the loan's 读者索引 column, so it is renamed.
    select(QStringLiteral("读者编号"), l + QStringLiteral(R"(."读者索引")"), true);
    select(QStringLiteral("读者姓名"), QStringLiteral(R"("读者资料"."读者姓名")"));
    select(QStringLiteral("读者类型"), QStringLiteral(R"("读者资料"."读者类型")"));
    for (int i = 0; i < recordColumns.size(); ++i) {
        // The loan dates go after the third record column. With bookLoanColumns the order is 书籍编号,
        // 书籍名称, 中图分类, 借阅日期, 应还日期 or 归还日期, 书籍价格, and so on. With three record columns or fewer, the
        // dates are never added.
        if (i == 3) {
            loanColumn(QStringLiteral("借阅日期"));
            loanColumn(returned ? QStringLiteral("归还日期") : QStringLiteral("应还日期"));
        }
        select(recordColumns.at(i), quoteIdentifier(t.records, recordColumns.at(i)));
    }
    loanColumn(QStringLiteral("操作员"));
    if (returned) {
        loanColumn(QStringLiteral("超期天数"));
        loanColumn(QStringLiteral("罚款金额"));
    }
    q.columns = cols.join(QLatin1Char(','));
    const QString link = l + QLatin1Char('.') + quoteIdentifier(t.link);
    // The record is inner-joined and the reader left-joined, so a loan whose reader row is missing
    // still shows, with empty reader fields.
    q.from = l + QStringLiteral(" join ") + records + QStringLiteral(" on ") + records + QStringLiteral(R"(."ID"=)")
        + link + QStringLiteral(R"( left join "读者资料" on "读者资料"."读者编号"=)") + l
        + QStringLiteral(R"(."读者索引")");
    // Rows are keyed by the loan table's 序号 and ordered by loan date.
    q.keyColumn = l + QStringLiteral(R"(."序号")");
    q.orderBy = l + QStringLiteral(R"(."借阅日期")");
    q.where({link + QStringLiteral("=?"), {bookId}});
    return q;
}

// Record columns of a book's loan lists, in display order.
const QStringList &bookLoanColumns()
{
    static const QStringList cols = {
        QStringLiteral("书籍编号"),
        QStringLiteral("书籍名称"),
        QStringLiteral("中图分类"),
        QStringLiteral("书籍价格"),
        QStringLiteral("作者信息"),
        QStringLiteral("分类名称"),
        QStringLiteral("出版社名"),
        QStringLiteral("出版日期"),
        QStringLiteral("书籍页码"),
    };
    return cols;
}

} // namespace

const CatalogueTables &bookTables()
{
    // Positional initialisation, so the values must follow CatalogueTables' member order.
    static const CatalogueTables t = {
        QStringLiteral("书籍资料"),
        QStringLiteral("书籍编号"),
        QStringLiteral("书籍名称"),
        QStringLiteral("书籍价格"),
        QStringLiteral("藏书总量"),
        QStringLiteral("书籍借阅清单"),
        QStringLiteral("书籍归还清单"),
        QStringLiteral("书籍索引"),
        QStringLiteral("书籍注销"),
        true,
        QStringLiteral("此书籍已经被删除！"),
        QStringLiteral("此书已经被借出！请先办理归还或丢失罚款后再删除！"),
        QStringLiteral("此书籍已经被删除或借出！请刷新后再操作！"),
        QStringLiteral("选中的书籍中有已经被借出的！请先办理归还或丢失罚款后再删除！"),
    };
    return t;
}

// light picks the fixed list. Otherwise it uses every non-image column of 书籍资料 as the schema
// defines it, built once on first use. Each name is quoted, except 选中, which becomes the mark
// expression.
QString catalogueColumns(bool light)
{
    static const QStringList lightColumns = {
        QStringLiteral("书籍编号"),
        QStringLiteral("书籍名称"),
        QStringLiteral("标准ISBN"),
        QStringLiteral("作者信息"),
        QStringLiteral("书籍价格"),
        QStringLiteral("中图分类"),
        QStringLiteral("当前本数"),
        QStringLiteral("分类名称"),
        QStringLiteral("出版社名"),
        QStringLiteral("出版地点"),
        QStringLiteral("出版日期"),
        QStringLiteral("书籍页码"),
        QStringLiteral("藏书总量"),
        QStringLiteral("馆内剩余"),
        QStringLiteral("存放位置"),
        QStringLiteral("书籍开本"),
        QStringLiteral("所属语种"),
        QStringLiteral("配送物品"),
        QStringLiteral("书籍版次"),
        QStringLiteral("所属丛书"),
        QStringLiteral("印刷版面"),
        QStringLiteral("入库时间"),
        QStringLiteral("备注信息"),
        QStringLiteral("在馆状态"),
        QStringLiteral("书籍流水"),
        QStringLiteral("借出次数"),
        QStringLiteral("内容简介"),
        QStringLiteral("图片"),
        QStringLiteral("密级"),
        QStringLiteral("索书号"),
        QStringLiteral("种次号"),
        QStringLiteral("拼音"),
        QStringLiteral("选中"),
        QStringLiteral("馆藏地"),
        QStringLiteral("ID"),
    };
    static const QStringList fullColumns = [] {
        QStringList out;
        for (const ColumnDef &c : findTable(QStringLiteral("书籍资料"))->columns)
            if (c.kind != ColKind::Image)
                out << QString::fromUtf8(c.name);
        return out;
    }();
    QStringList out;
    for (const QString &c : light ? lightColumns : fullColumns)
        out << (c == QStringLiteral("选中") ? kMarkColumn : quoteIdentifier(c));
    return out.join(QLatin1Char(','));
}

RecordQuery catalogueQuery(bool light)
{
    RecordQuery q;
    q.columns = catalogueColumns(light);
    q.from = QStringLiteral(R"("书籍资料")");
    q.keyColumn = kId;
    return q;
}

// Text that is empty after trimming throws FieldError naming searchBox. Number, pinyin and ISBN
// match regardless of case, while title matches with case. fuzzy gives a contains match; otherwise
// the match is exact.
SqlFragment searchFilter(Database::Kind kind, SearchField field, const QString &text, bool fuzzy)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        throw FieldError(QStringLiteral("请输入查询内容！"), QStringLiteral("searchBox"));
    QString column;
    bool caseless = false;
    switch (field) {
    case SearchField::Number:
        column = QStringLiteral(R"("书籍资料"."书籍编号")");
        caseless = true;
        break;
    case SearchField::Pinyin:
        column = QStringLiteral(R"("书籍资料"."拼音")");
        caseless = true;
        break;
    case SearchField::Title:
        column = QStringLiteral(R"("书籍资料"."书籍名称")");
        break;
    case SearchField::Isbn:
        column = QStringLiteral(R"("书籍资料"."标准ISBN")");
        caseless = true;
        break;
    }
    return query::matchFragment(kind, column, value, fuzzy ? query::Match::Contains : query::Match::Exact, caseless);
}

SqlFragment classFilter(const QString &code)
{
    return query::classPrefixFragment(QStringLiteral(R"("书籍资料"."中图分类")"), code);
}

SqlFragment markedFilter(const CatalogueTables &t)
{
    return {quoteIdentifier(t.records, QStringLiteral("选中")) + QStringLiteral("=?"), {true}};
}

// Takes the list query by value and returns it narrowed to marked rows, sorted by record number.
RecordQuery markedRecordsQuery(RecordQuery list, const CatalogueTables &t)
{
    list.where(markedFilter(t));
    list.orderBy = quoteIdentifier(t.records, t.number);
    return list;
}

CatalogueTotals catalogueTotals(Database &db, const QList<SqlFragment> &filters, bool oneToOne,
    const QString &titleColumns, const CatalogueTables &tables)
{
    const SqlFragment w = whereOf(filters);
    CatalogueTotals t;
    // One pass over the rows for every count and sum.
    const QVariantList states {state::kLent, state::kOnShelf};
    // Value is summed in fen as round(price*100) times copies. For example, price 12.35 with 3
    // copies adds 1235*3 = 3705 fen, and the rounding keeps fractions of a fen out of the total.
    QSqlQuery q = db.exec(
        QStringLiteral(R"(select count(*) as rows_counted, sum(%1) as copies,
            sum(cast(round(%2*100) as bigint)*%1) as value_fen,
            sum(case when "在馆状态"=? then 1 else 0 end) as rows_lent,
            sum(case when "在馆状态"=? then 1 else 0 end) as rows_on_shelf,
            sum(%1-"馆内剩余") as copies_lent, sum("馆内剩余") as copies_on_shelf from %3)")
                .arg(quoteIdentifier(tables.copies), quoteIdentifier(tables.price), quoteIdentifier(tables.records))
            + w.sql,
        states + w.params);
    if (q.next()) {
        t.rows = toCount(q.value(QStringLiteral("rows_counted")));
        t.copies = toCount(q.value(QStringLiteral("copies")));
        t.value = Money::fromFen(toCount(q.value(QStringLiteral("value_fen"))));
        // oneToOne counts lent and remaining rows by their 在馆状态. Otherwise it counts copies: lent
        // is copies minus 馆内剩余.
        t.lent = toCount(q.value(oneToOne ? QStringLiteral("rows_lent") : QStringLiteral("copies_lent")));
        t.remaining = toCount(q.value(oneToOne ? QStringLiteral("rows_on_shelf") : QStringLiteral("copies_on_shelf")));
    }
    // Titles are counted only where the tables ask for it, as the number of groups of titleColumns
    // among the filtered rows.
    if (!tables.countTitles)
        return t;
    t.titles = db.scalar(QStringLiteral(R"(select count(*) from (select 1 as one from "书籍资料"%1 group by %2) t)")
                             .arg(w.sql, titleColumnsSql(titleColumns)),
                     w.params)
                   .toLongLong();
    return t;
}

qint64 catalogueRowCount(Database &db, const QList<SqlFragment> &filters, const CatalogueTables &t)
{
    const SqlFragment w = whereOf(filters);
    return db.scalar(QStringLiteral("select count(*) from ") + quoteIdentifier(t.records) + w.sql, w.params)
        .toLongLong();
}

// Writes fen as yuan with thousands commas and two decimals. For -123456789 fen, the yuan text is
// 1234567; commas go in at 4 and then 1, giving 1,234,567. The result is -1,234,567.89. Inserting
// from the right keeps earlier positions valid.
QString amountText(Money m)
{
    qint64 fen = m.fen();
    const bool negative = fen < 0;
    if (negative)
        fen = -fen;
    QString yuan = QString::number(fen / 100);
    for (int i = int(yuan.size()) - 3; i > 0; i -= 3)
        yuan.insert(i, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + yuan + QLatin1Char('.')
        + QStringLiteral("%1").arg(fen % 100, 2, 10, QLatin1Char('0'));
}

// A database error, or any value below 1, gives 100. A NULL or non-numeric value also gives 100,
// because toInt makes it 0.
int rowsPerPage(Database &db)
{
    int n = 0;
    try {
        n = db.scalar(QStringLiteral(R"(select "分页记录" from "参数设置")")).toInt();
    } catch (const DbError &) {
        n = 0;
    }
    return n < 1 ? 100 : n;
}

// A page size below 1 becomes 1, so the page arithmetic never divides by zero.
CataloguePages::CataloguePages(Database &db, RecordQuery base, int rowsPerPage)
    : m_db(db), m_base(std::move(base)), m_perPage(qMax(1, rowsPerPage))
{
}

namespace {

// Row count from which reset trusts the server's estimate; all CataloguePages instances share it.
qint64 g_estimateFrom = 200000;

} // namespace

qint64 CataloguePages::estimateFrom()
{
    return g_estimateFrom;
}

void CataloguePages::setEstimateFrom(qint64 rows)
{
    g_estimateFrom = rows;
}

// Estimates only on a non-SQLite server, for an unfiltered query whose from is a single quoted
// table. The estimate is pg_class.reltuples. A NULL value, or one below g_estimateFrom, gives
// nothing, so the caller counts exactly.
std::optional<qint64> CataloguePages::estimate() const
{
    if (m_db.isSqlite() || !m_base.whereClause().sql.trimmed().isEmpty())
        return std::nullopt;
    // Only a plain table: "name", as the program quotes it.
    static const QRegularExpression plainTable(QStringLiteral(R"re(^\s*"((?:[^"]|"")+)"\s*$)re"));
    const QRegularExpressionMatch m = plainTable.match(m_base.from);
    if (!m.hasMatch())
        return std::nullopt;
    const QVariant rows = m_db.scalar(
        QStringLiteral("select reltuples::bigint from pg_class where oid=to_regclass(?)"), {m_base.from.trimmed()});
    if (!rows.isValid() || rows.isNull() || rows.toLongLong() < g_estimateFrom)
        return std::nullopt;
    return rows.toLongLong();
}

std::optional<qint64> CataloguePages::countUpTo(qint64 limit) const
{
    // Reads at most `limit` keys from the key index: cheap next to a count of a large table.
    const SqlFragment w = m_base.whereClause();
    const qint64 rows
        = m_db.scalar(QStringLiteral("select count(*) from (select 1 from %1%2 limit ?) s").arg(m_base.from, w.sql),
                  w.params + QVariantList {limit})
              .toLongLong();
    // Below limit the count is exact. Reaching limit gives nullopt, meaning at least limit rows.
    // For example, limit 200000 over 150000 rows gives 150000.
    if (rows < limit)
        return rows;
    return std::nullopt;
}

void CataloguePages::countExactly()
{
    const SqlFragment count = m_base.countSql();
    m_total = m_db.scalar(count.sql, count.params).toLongLong();
    m_estimated = false;
}

// Cached page starts are dropped, since keys may have changed. Without a known total, an estimate
// is checked by countUpTo. If statistics say 500000 but only 120000 rows remain, the total is an
// exact 120000. If at least 200000 remain, the total is the larger of the estimate and the
// threshold, and is marked estimated.
void CataloguePages::reset(std::optional<qint64> knownTotal)
{
    m_starts.clear();
    m_estimated = false;
    if (knownTotal) {
        m_total = *knownTotal;
    } else if (const std::optional<qint64> rows = estimate()) {
        // The server's statistics may be stale (rows deleted since they were gathered): the
        // estimate stands only when the table really holds that many rows.
        if (const std::optional<qint64> fewer = countUpTo(g_estimateFrom)) {
            m_total = *fewer;
        } else {
            m_total = qMax(*rows, g_estimateFrom);
            m_estimated = true;
        }
    } else {
        countExactly();
    }
    // Page 1 when there are rows, page 0 for an empty result.
    m_page = m_total > 0 ? 1 : 0;
}

QString CataloguePages::totalText() const
{
    return (m_estimated ? QStringLiteral("约") : QString()) + QString::number(m_total);
}

// An estimated total has no true last page, so the rows are counted exactly first and the cached
// starts are dropped.
RecordQuery CataloguePages::last()
{
    if (m_estimated) {
        countExactly();
        m_starts.clear();
    }
    return goTo(pageCount());
}

int CataloguePages::pageCount() const
{
    if (m_total <= 0)
        return 0;
    // Rounds up: 250 rows at 100 per page give 3 pages; no rows give 0.
    return int((m_total + m_perPage - 1) / m_perPage);
}

QString CataloguePages::pageText() const
{
    // For example 2/3 when exact, or 2/约2001 for an estimated 200050 rows.
    return QStringLiteral("%1/%2%3").arg(m_page).arg(m_estimated ? QStringLiteral("约") : QString()).arg(pageCount());
}

// Gives the key at offset within the base query, narrowed by the extra condition, in ascending or
// descending key order. A negative offset, or one past the last row, gives nullopt.
std::optional<qint64> CataloguePages::idAt(
    const QString &extra, const QVariantList &extraParams, bool descending, qint64 offset)
{
    if (offset < 0)
        return std::nullopt;
    RecordQuery q = m_base;
    if (!extra.isEmpty())
        q.where({extra, extraParams});
    SqlFragment w = q.whereClause();
    // The offset is bound last because its ? comes last in the SQL.
    w.params << offset;
    const QVariant v
        = m_db.scalar(QStringLiteral(R"(select %4 from %1%2 order by %4%3 limit 1 offset ?)")
                          .arg(m_base.from, w.sql, descending ? QStringLiteral(" desc") : QString(), m_base.keyColumn),
            w.params);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

// Worked with 100 rows per page and 1000 rows, for page 8. From the first row the offset is 700.
// From the end it is 999-700=299, descending. From a cached page 6 it is 200 keys at or above page
// 6's start. From a cached page 9 it is 99 keys below page 9's start, descending. The smallest
// offset wins.
std::optional<qint64> CataloguePages::startOf(int page)
{
    if (page < 1 || page > pageCount())
        return std::nullopt;
    if (m_starts.contains(page))
        return m_starts.value(page);
    // The cheapest way there: from a page seen before (below or above), from the first row
    // or from the last; each step over a page reads its rows' IDs from the key index.
    const qint64 n = m_perPage;
    qint64 best = qint64(page - 1) * n; // from the first row
    enum { Start, End, Below, Above } how = Start;
    const qint64 fromEnd = m_total - 1 - qint64(page - 1) * n;
    // The end is used only with an exact total, because an estimated total gives a wrong fromEnd.
    if (!m_estimated && fromEnd < best) {
        best = fromEnd;
        how = End;
    }
    // page itself is not cached here, so lowerBound lands on the first cached page above it, and
    // its predecessor is the nearest page below.
    auto below = m_starts.lowerBound(page);
    int belowPage = 0;
    if (below != m_starts.begin()) {
        belowPage = std::prev(below).key();
        if (qint64(page - belowPage) * n < best) {
            best = qint64(page - belowPage) * n;
            how = Below;
        }
    }
    auto above = m_starts.upperBound(page);
    if (above != m_starts.end() && qint64(above.key() - page) * n - 1 < best) {
        best = qint64(above.key() - page) * n - 1;
        how = Above;
    }
    std::optional<qint64> id;
    switch (how) {
    case Start:
        id = idAt({}, {}, false, best);
        break;
    case End:
        id = idAt({}, {}, true, best);
        break;
    case Below:
        id = idAt(m_base.keyColumn + QStringLiteral(">=?"), {m_starts.value(belowPage)}, false, best);
        break;
    case Above:
        id = idAt(m_base.keyColumn + QStringLiteral("<?"), {above.value()}, true, best);
        break;
    }
    // Only starts that were found are cached; nullopt means the page now lies past the existing
    // rows.
    if (id)
        m_starts.insert(page, *id);
    return id;
}

RecordQuery CataloguePages::goTo(int page)
{
    const int pages = pageCount();
    // Clamps the page to 1..pageCount, or to 0 when there are no rows.
    m_page = pages == 0 ? 0 : qBound(1, page, pages);
    if (!paged())
        return m_base;
    std::optional<qint64> start = startOf(m_page);
    if (!start) {
        // Rows went away since the count (another desk), or the estimate was too high:
        // count again and show the last page.
        m_starts.clear();
        countExactly();
        m_page = pageCount();
        if (!paged())
            return m_base;
        start = startOf(m_page);
        if (!start)
            return m_base;
    }
    RecordQuery q = m_base;
    // A page before the last is bounded by the next page's start, as start <= key < next. The last
    // page, or one whose next start is not found, has no upper bound.
    if (m_page < pageCount()) {
        if (const std::optional<qint64> end = startOf(m_page + 1)) {
            q.where({m_base.keyColumn + QStringLiteral(">=? and ") + m_base.keyColumn + QStringLiteral("<?"),
                {*start, *end}});
            return q;
        }
    }
    q.where({m_base.keyColumn + QStringLiteral(">=?"), {*start}});
    return q;
}

qint64 openLoanCount(Database &db, qint64 bookId, const CatalogueTables &t)
{
    return db
        .scalar(
            QStringLiteral("select count(*) from %1 where %2=?").arg(quoteIdentifier(t.loans), quoteIdentifier(t.link)),
            {bookId})
        .toLongLong();
}

RecordQuery openLoansQuery(qint64 bookId)
{
    return loanQuery(bookTables().loans, bookId, false, bookTables(), bookLoanColumns());
}

RecordQuery returnedLoansQuery(qint64 bookId)
{
    return loanQuery(bookTables().returns, bookId, true, bookTables(), bookLoanColumns());
}

RecordQuery recordLoansQuery(const CatalogueTables &t, const QStringList &recordColumns, qint64 id, bool returned)
{
    return loanQuery(returned ? t.returns : t.loans, id, returned, t, recordColumns);
}

QByteArray bookCover(Database &db, qint64 bookId)
{
    const QVariant v = db.scalar(QStringLiteral(R"(select "bookimage" from "书籍资料" where "ID"=?)"), {bookId});
    return v.isNull() ? QByteArray() : v.toByteArray();
}

// A missing row throws t.gone. offShelf compares the state text with on-shelf when oneToOne is
// set. Otherwise any difference between copies and 馆内剩余 counts; for example, 5 copies with 4
// remaining is off-shelf.
DeleteCheck checkDelete(Database &db, qint64 bookId, bool oneToOne, const CatalogueTables &t)
{
    QSqlQuery q = db.exec(QStringLiteral(R"(select %1,"在馆状态",%2,"馆内剩余" from %3 where "ID"=?)")
                              .arg(quoteIdentifier(t.title), quoteIdentifier(t.copies), quoteIdentifier(t.records)),
        {bookId});
    if (!q.next())
        throw Error(t.gone);
    DeleteCheck c;
    c.title = q.value(0).toString();
    c.offShelf
        = oneToOne ? q.value(1).toString().trimmed() != state::kOnShelf : q.value(2).toInt() != q.value(3).toInt();
    c.openLoans = openLoanCount(db, bookId, t);
    return c;
}

QString onLoanMessage()
{
    return bookTables().onLoan;
}

void deleteBook(Database &db, const Operator &actor, qint64 bookId, const CatalogueTables &t)
{
    requireRight(actor, Right::SystemAdministration);
    Transaction tx(db);
    if (openLoanCount(db, bookId, t) > 0)
        throw Error(t.onLoan);
    // The copy is made before the delete, within the same transaction.
    const int copied = writeOff(db, actor, QStringLiteral(R"("ID"=?)"), {bookId}, t);
    const int deleted
        = db.execAffected(QStringLiteral(R"(delete from %1 where "ID"=? and not exists
        (select 1 from %2 where %2.%3=%1."ID"))")
                              .arg(quoteIdentifier(t.records), quoteIdentifier(t.loans), quoteIdentifier(t.link)),
            {bookId});
    // Anything other than exactly one copied and one deleted row throws before the commit.
    if (copied != 1 || deleted != 1)
        throw Error(t.goneOrLent);
    tx.commit();
}

qint64 markedCount(Database &db, const CatalogueTables &t)
{
    return db
        .scalar(QStringLiteral(R"(select count(*) from %1 where "选中"=?)").arg(quoteIdentifier(t.records)), {true})
        .toLongLong();
}

// Distinct record numbers of marked rows that have an open loan, sorted, and at most limit of
// them.
QStringList markedOnLoan(Database &db, int limit, const CatalogueTables &t)
{
    QSqlQuery q = db.exec(QStringLiteral(R"(select distinct b.%1 from %2 b join %3 l on l.%4=b."ID"
        where b."选中"=? order by b.%1 limit ?)")
                              .arg(quoteIdentifier(t.number), quoteIdentifier(t.records), quoteIdentifier(t.loans),
                                  quoteIdentifier(t.link)),
        {true, limit});
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

qint64 deleteMarked(Database &db, const Operator &actor, qint64 expected, const CatalogueTables &t)
{
    requireRight(actor, Right::SystemAdministration);
    Transaction tx(db);
    // expected is the count the operator confirmed. If the count differs now, or differs from the
    // rows copied or deleted later, this throws before the commit.
    if (markedCount(db, t) != expected)
        throw Error(QStringLiteral("选中的记录已经改变！请重新确认后再删除！"));
    if (!markedOnLoan(db, 1, t).isEmpty())
        throw Error(t.markedOnLoan);
    const int copied = writeOff(db, actor, QStringLiteral(R"("选中"=?)"), {true}, t);
    const int deleted
        = db.execAffected(QStringLiteral(R"(delete from %1 where "选中"=?)").arg(quoteIdentifier(t.records)), {true});
    if (copied != expected || deleted != expected)
        throw Error(QStringLiteral("选中的记录已经改变！请重新确认后再删除！"));
    tx.commit();
    return deleted;
}

void setMarked(Database &db, const Operator &actor, qint64 bookId, bool marked, const CatalogueTables &t)
{
    requireRight(actor, Right::SystemAdministration);
    db.exec(QStringLiteral(R"(update %1 set "选中"=? where "ID"=?)").arg(quoteIdentifier(t.records)), {marked, bookId});
}

void markAll(Database &db, const Operator &actor, const CatalogueTables &t)
{
    requireRight(actor, Right::SystemAdministration);
    db.exec(QStringLiteral(R"(update %1 set "选中"=?)").arg(quoteIdentifier(t.records)), {true});
}

void clearMarks(Database &db, const Operator &actor, const CatalogueTables &t)
{
    requireRight(actor, Right::SystemAdministration);
    // Only rows that are still marked are updated.
    db.exec(QStringLiteral(R"(update %1 set "选中"=? where "选中"=?)").arg(quoteIdentifier(t.records)), {false, true});
}

namespace {

// Walks the rows of a statement in ID order, a batch per transaction, and writes the
// new value of a column where fix() gives one.
qint64 correctRows(Database &db, const QString &table, const QString &column, const QString &condition,
    const Progress &progress, int batch, const std::function<std::optional<QString>(const QString &)> &fix)
{
    const QString quotedTable = quoteIdentifier(table);
    const qint64 total
        = db.scalar(QStringLiteral(R"(select count(*) from %1 where %2)").arg(quotedTable, condition)).toLongLong();
    const QString read = QStringLiteral(R"(select "ID",%1 from %2 where %3 and "ID">? order by "ID" limit ?)")
                             .arg(quoteIdentifier(column), quotedTable, condition);
    const QString write
        = QStringLiteral(R"(update %1 set %2=? where "ID"=?)").arg(quotedTable, quoteIdentifier(column));
    qint64 last = 0; // IDs start at 1
    qint64 done = 0;
    qint64 changed = 0;
    // Each batch reads rows with ID above the last one seen, so writes never shift the next batch.
    // A row that an update takes out of the condition is not read again.
    for (;;) {
        QList<QPair<qint64, QString>> rows;
        {
            // A batch of 0 or less reads one row at a time.
            QSqlQuery q = db.exec(read, {last, qMax(1, batch)});
            while (q.next())
                rows.append({q.value(0).toLongLong(), q.value(1).toString()});
        }
        if (rows.isEmpty())
            break;
        Transaction tx(db);
        for (const auto &[id, value] : rows) {
            if (const std::optional<QString> v = fix(value)) {
                db.exec(write, {*v, id});
                ++changed;
            }
        }
        tx.commit();
        last = rows.last().first;
        done += rows.size();
        // Returning false from progress stops after the current batch has committed. total is
        // counted once, at the start.
        if (progress && !progress(done, total))
            break;
    }
    return changed;
}

} // namespace

// Walks the rows with a non-empty title in ID batches, in the same way as correctRows. Pinyin is
// written only where the initials of the trimmed title differ from the stored value; the function
// returns the number of rows written.
qint64 refreshPinyin(Database &db, const Operator &actor, const Progress &progress, int batch, const CatalogueTables &t)
{
    requireRight(actor, Right::SystemAdministration);
    const QString table = quoteIdentifier(t.records);
    const QString titleColumn = quoteIdentifier(t.title);
    // The title and the pinyin are read together: the pinyin column is the one written.
    const qint64 total
        = db.scalar(QStringLiteral("select count(*) from %1 where %2 is not null and %2<>''").arg(table, titleColumn))
              .toLongLong();
    qint64 last = 0; // IDs start at 1
    qint64 done = 0;
    qint64 changed = 0;
    for (;;) {
        QList<std::tuple<qint64, QString, QString>> rows;
        {
            QSqlQuery q = db.exec(QStringLiteral(R"(select "ID",%2,"拼音" from %1
                where %2 is not null and %2<>'' and "ID">? order by "ID" limit ?)")
                                      .arg(table, titleColumn),
                {last, qMax(1, batch)});
            while (q.next())
                rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
        }
        if (rows.isEmpty())
            break;
        Transaction tx(db);
        for (const auto &[id, title, pinyin] : rows) {
            const QString p = pinyinInitials(title.trimmed());
            if (p != pinyin) {
                db.exec(QStringLiteral(R"(update %1 set "拼音"=? where "ID"=?)").arg(table), {p, id});
                ++changed;
            }
        }
        tx.commit();
        last = std::get<0>(rows.last());
        done += rows.size();
        if (progress && !progress(done, total))
            break;
    }
    return changed;
}

// Visits only ISBNs holding a hyphen. A value that normalizeIsbn rejects, or one that is already
// normal, is left unchanged.
qint64 normalizeIsbns(
    Database &db, const Operator &actor, const Progress &progress, int batch, const CatalogueTables &t)
{
    requireRight(actor, Right::SystemAdministration);
    return correctRows(db, t.records, QStringLiteral("标准ISBN"), QStringLiteral(R"("标准ISBN" like '%-%')"), progress,
        batch, [](const QString &isbn) -> std::optional<QString> {
            const std::optional<QString> fixed = normalizeIsbn(isbn.trimmed());
            if (!fixed || *fixed == isbn)
                return std::nullopt;
            return fixed;
        });
}

// Record columns that also exist in the write-off table, in the record table's order, leaving out
// ID, 选中 and the columns writeOff fills itself.
QStringList writeOffColumns(Database &db, const CatalogueTables &t)
{
    const QSet<QString> own = {QStringLiteral("ID"), QStringLiteral("选中"), QStringLiteral("注销日期"),
        QStringLiteral("注销原因"), QStringLiteral("操作员"), QStringLiteral("备注")};
    const QStringList target = db.columns(t.writeOff);
    QStringList out;
    for (const QString &c : db.columns(t.records)) {
        if (!own.contains(c) && target.contains(c))
            out << quoteIdentifier(c);
    }
    return out;
}

} // namespace tushu::catalogue
