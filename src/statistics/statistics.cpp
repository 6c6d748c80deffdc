/*
 * Builds and runs the SQL behind the statistics screens: borrowing rankings, grouped totals of the
 * collection and readers, per-class shares of the books, today's counts and a money summary over a
 * date range. Fixed tables of designs, one per enum value, pair each screen's captions with the
 * tables and expressions its SQL needs. Each public function looks up its source, assembles the
 * query from quoted identifiers and bound values, runs it through Database and maps the result
 * rows into plain structs. Money columns are rounded to whole fen per row before summing, so every
 * total is an integer. classShares also rewrites 书籍分类统计 with the rows it returns.
 */
#include "statistics.h"

#include "dates.h"
#include "error.h"
#include "settings.h"
#include "states.h"

#include <QHash>

#include <algorithm>

namespace tushu::statistics {

namespace {

// Every table and column name put into a query goes through here, since the names are interpolated
// into the SQL text, not bound.
QString q(const QString &name)
{
    return quoteIdentifier(name);
}

// The column quoted and prefixed with a table alias, e.g. alias t and column 书籍名称 give t followed
// by a dot and the quoted name.
QString qualified(const QString &alias, const QString &column)
{
    return alias + QLatin1Char('.') + q(column);
}

// The fen of an amount column (times a count column when given), summed; 0 over no rows.
QString fenSum(const QString &amount, const QString &count = QString())
{
    // Each row is rounded to fen before any multiply or sum, so a price of 12.34 with a count of 3
    // adds 1234*3 = 3702 fen exactly.
    QString e = QStringLiteral("cast(round(%1*100) as bigint)").arg(amount);
    if (!count.isEmpty())
        e += QLatin1Char('*') + count;
    return QStringLiteral("coalesce(sum(%1),0)").arg(e);
}

// The coalesce turns the null that sum gives over no rows into 0.
QString plainSum(const QString &expression)
{
    return QStringLiteral("coalesce(sum(%1),0)").arg(expression);
}

// SQL nulls become null strings, which RankingRow shows as empty fields.
QString text(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

// Pairs the public design with the tables and join columns that only the SQL uses.
struct RankingSource {
    RankingDesign design;
    QString records; // the table of the running counters
    QString returns; // the return table counted over a date range
    QString returnKey; // its column naming the record
    QString recordKey; // the record's column it names
    QStringList groupOrder
        = {}; // the group's columns in the order of an index over them (empty: as the design lists them)
};

// The sources are function-local statics built on first use; the returned references stay valid
// for the rest of the run.
const RankingSource &rankingSource(RankingKind kind)
{
    auto make = [](const char *caption, const char *count, QStringList fields, const char *label, const char *records,
                    const char *returns, const char *returnKey, const char *recordKey) {
        return RankingSource {
            {QString::fromUtf8(caption), QString::fromUtf8(count), std::move(fields), QString::fromUtf8(label)},
            QString::fromUtf8(records), QString::fromUtf8(returns), QString::fromUtf8(returnKey),
            QString::fromUtf8(recordKey)};
    };
    // Built in a lambda so groupOrder can be set after make, which does not take it.
    static const RankingSource books = [&] {
        RankingSource b = make("书籍借阅排行榜", "借出次数",
            {"书籍名称", "标准ISBN", "作者信息", "中图分类", "分类名称", "出版社名"}, "书籍名称", "书籍资料",
            "书籍归还清单", "书籍索引", "ID");
        // The title index's order: grouping in it reads the index without sorting.
        b.groupOrder = {QStringLiteral("书籍名称"), QStringLiteral("标准ISBN"), QStringLiteral("作者信息"),
            QStringLiteral("出版社名"), QStringLiteral("中图分类"), QStringLiteral("分类名称")};
        return b;
    }();
    // No groupOrder here, so grouping follows the design's field order.
    static const RankingSource periodicals
        = make("期刊借阅排行榜", "借出次数", {"期刊名称", "标准ISSN", "主编信息", "中图分类", "分类名称", "出版社名"},
            "期刊名称", "期刊资料", "期刊归还清单", "期刊索引", "ID");
    // Readers rank by their number: two readers of one name are two rows.
    static const RankingSource readers
        = make("读者借阅排行榜", "借阅次数", {"读者编号", "读者姓名", "读者类型", "单位部门"}, "读者姓名", "读者资料",
            "书籍归还清单", "读者索引", "读者编号");
    // Reader types and departments reuse the reader table and book returns, grouping by one column
    // only.
    static const RankingSource types = make(
        "读者类型借阅排行榜", "借阅次数", {"读者类型"}, "读者类型", "读者资料", "书籍归还清单", "读者索引", "读者编号");
    static const RankingSource departments = make(
        "读者部门借阅排行榜", "借阅次数", {"单位部门"}, "单位部门", "读者资料", "书籍归还清单", "读者索引", "读者编号");
    switch (kind) {
    case RankingKind::Books:
        return books;
    case RankingKind::Periodicals:
        return periodicals;
    case RankingKind::Readers:
        return readers;
    case RankingKind::ReaderTypes:
        return types;
    case RankingKind::Departments:
        return departments;
    }
    // Reached only for a value outside the enum.
    return books;
}

// expressions[i] computes design.values[i]; the two lists must stay the same length and order.
struct GroupedSource {
    GroupedDesign design;
    QString table;
    QStringList expressions; // one per value, over the table's columns
};

const GroupedSource &groupedSource(GroupedKind kind)
{
    // Shared by the three holdings-style designs whose first value is a price and second a count.
    const QString red = QStringLiteral("红色代表[合计价格]");
    const QString green = QStringLiteral("绿色代表[合计数量]");
    auto pairs = [](std::initializer_list<std::pair<const char *, const char *>> list) {
        QList<QPair<QString, QString>> out;
        for (const auto &[caption, field] : list)
            out.append({QString::fromUtf8(caption), QString::fromUtf8(field)});
        return out;
    };
    // Five values per group: price times copies in fen, copies, copies in the library, lent as
    // copies less in-library (5 and 3 give 2), and the summed lend counter.
    auto holdings = [&](const char *caption, const char *title, QList<QPair<QString, QString>> groupings,
                        const char *table, const char *price, const char *copies, const char *shelf) {
        const QString c = q(QString::fromUtf8(copies));
        const QString s = q(QString::fromUtf8(shelf));
        return GroupedSource {
            {QString::fromUtf8(caption), QString::fromUtf8(title), std::move(groupings),
                {{QStringLiteral("总价格"), true}, {QStringLiteral("总数量")}, {QStringLiteral("馆内数量")},
                    {QStringLiteral("借出数量")}, {QStringLiteral("借出次数")}},
                red, green},
            QString::fromUtf8(table),
            {fenSum(q(QString::fromUtf8(price)), c), plainSum(c), plainSum(s), plainSum(c + QLatin1Char('-') + s),
                plainSum(q(QStringLiteral("借出次数")))}};
    };
    static const GroupedSource books = holdings("书籍资料分类统计", "书籍分类报表",
        pairs({{"按书籍名称统计", "书籍名称"}, {"按作者信息统计", "作者信息"}, {"按图书分类统计", "分类名称"},
            {"按出版社名统计", "出版社名"}, {"按存放位置统计", "存放位置"}, {"按书籍开本统计", "书籍开本"},
            {"按所属语种统计", "所属语种"}, {"按印刷版面统计", "印刷版面"}}),
        "书籍资料", "书籍价格", "藏书总量", "馆内剩余");
    static const GroupedSource periodicals = holdings("期刊资料分类统计", "期刊分类报表",
        pairs({{"按期刊名称统计", "期刊名称"}, {"按主编信息统计", "主编信息"}, {"按期刊分类统计", "分类名称"},
            {"按出版社名统计", "出版社名"}, {"按存放位置统计", "存放位置"}, {"按期刊刊期统计", "期刊刊期"},
            {"按期刊开本统计", "期刊开本"}, {"按所属语种统计", "所属语种"}}),
        "期刊资料", "期刊价格", "馆藏总量", "馆内剩余");
    // For readers the first value is a row count, so the red and green labels name count and
    // deposit instead of price and count.
    static const GroupedSource readers {
        {QStringLiteral("读者资料分类统计"), QStringLiteral("读者分类报表"),
            pairs({{"按读者性别统计", "读者性别"}, {"按读者类型统计", "读者类型"}, {"按单位部门统计", "单位部门"}}),
            {{QStringLiteral("合计数量")}, {QStringLiteral("押金金额"), true}, {QStringLiteral("借阅次数")}},
            QStringLiteral("红色代表[合计数量]"), QStringLiteral("绿色代表[押金金额]")},
        QStringLiteral("读者资料"),
        {QStringLiteral("count(*)"), fenSum(q(QStringLiteral("押金金额"))), plainSum(q(QStringLiteral("借阅次数")))}};
    // Audio-visual items value each row as price times 总数量, like the book copies.
    static const GroupedSource items {
        {QStringLiteral("音像制品分类统计"), QStringLiteral("音像分类报表"),
            pairs({{"按名称统计", "名称"}, {"按分类名称统计", "分类名称"}, {"按商品类型统计", "商品类型"},
                {"按主演统计", "主演"}, {"按导演统计", "导演"}, {"按区域类型统计", "区域类型"},
                {"按出版社名统计", "出版社名"}, {"按所属语种统计", "所属语种"}}),
            {{QStringLiteral("总价格"), true}, {QStringLiteral("总数量")}}, red, green},
        QStringLiteral("音像制品"),
        {fenSum(q(QStringLiteral("价格")), q(QStringLiteral("总数量"))), plainSum(q(QStringLiteral("总数量")))}};
    switch (kind) {
    case GroupedKind::Books:
        return books;
    case GroupedKind::Periodicals:
        return periodicals;
    case GroupedKind::Readers:
        return readers;
    case GroupedKind::Items:
        return items;
    }
    return books;
}

// The bounds of a range as bound values, in the order of "col>=? and col<=?".
QVariantList rangeValues(const DateRange &range)
{
    // Both bounds go through dateToDb so they compare like the stored date columns.
    return {dateToDb(range.from), dateToDb(range.to)};
}

// The column appears twice and both bounds are inclusive; its two placeholders take rangeValues in
// order.
QString rangeCondition(const QString &column)
{
    return QStringLiteral("%1>=? and %1<=?").arg(column);
}

} // namespace

// Surrounding spaces are ignored, so " 20 " gives 20; "0", "1001" and non-numbers throw.
int parseTopCount(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 1 || n > 1000)
        throw Error(QStringLiteral("统计数量必须是1到1000之间的整数！"));
    return n;
}

const RankingDesign &rankingDesign(RankingKind kind)
{
    return rankingSource(kind).design;
}

QList<RankingRow> ranking(Database &db, RankingKind kind, int top, const std::optional<DateRange> &range)
{
    // Checked again because callers may pass a count that did not come through parseTopCount.
    if (top < 1 || top > 1000)
        throw Error(QStringLiteral("统计数量必须是1到1000之间的整数！"));
    const RankingSource &s = rankingSource(kind);
    QStringList fields;
    for (const QString &f : s.design.fields)
        fields << qualified(QStringLiteral("t"), f);
    QStringList grouping;
    // Selected columns keep the design's order for the grid, while grouping and tie ordering may
    // follow groupOrder.
    for (const QString &f : s.groupOrder.isEmpty() ? s.design.fields : s.groupOrder)
        grouping << qualified(QStringLiteral("t"), f);
    const QString groups = grouping.join(QLatin1Char(','));
    const QString columns = fields.join(QLatin1Char(','));
    QString sql;
    QVariantList values;
    if (!range) {
        // Over all time each record's counter column is summed per group; ties in count are
        // ordered by the group columns, and the limit is bound.
        sql = QStringLiteral("select %1 as n,%2 from %3 t group by %4 order by 1 desc,%4 limit ?")
                  .arg(plainSum(qualified(QStringLiteral("t"), s.design.countColumn)), columns, q(s.records), groups);
    } else {
        // The returns are counted per record first (a small integer grouping), then per group.
        sql = QStringLiteral(
            "select sum(r.n) as n,%1 from (select %4 as k,count(*) as n from %2 where %6 group by %4) r "
            "join %3 t on r.k=t.%5 group by %7 order by 1 desc,%7 limit ?")
                  .arg(columns, q(s.returns), q(s.records), q(s.returnKey), q(s.recordKey),
                      rangeCondition(q(QStringLiteral("归还日期"))), groups);
        // Placeholder order is the two date bounds in the inner where, then the limit.
        values = rangeValues(*range);
    }
    // The limit is the last placeholder in both query forms, so top goes last.
    values << top;
    QSqlQuery query = db.exec(sql, values);
    // Where the label column sits among the fields; value() on a missing index gives an empty
    // label.
    const int label = int(s.design.fields.indexOf(s.design.labelField));
    QList<RankingRow> out;
    while (query.next()) {
        RankingRow row;
        // Column 0 is the count; the design's fields follow from column 1.
        row.count = query.value(0).toLongLong();
        for (int i = 0; i < s.design.fields.size(); ++i)
            row.fields << text(query.value(i + 1));
        row.label = row.fields.value(label);
        out << row;
    }
    return out;
}

const GroupedDesign &groupedDesign(GroupedKind kind)
{
    return groupedSource(kind).design;
}

QString GroupedRow::label() const
{
    return name.isNull() ? QStringLiteral("无") : name.toString();
}

// The field must be one of the design's grouping fields before it is quoted into the SQL; any
// other name throws.
QList<GroupedRow> grouped(Database &db, GroupedKind kind, const QString &field)
{
    const GroupedSource &s = groupedSource(kind);
    const bool offered = std::any_of(s.design.groupings.cbegin(), s.design.groupings.cend(),
        [&](const QPair<QString, QString> &g) { return g.second == field; });
    if (!offered)
        throw Error(QStringLiteral("不能按【%1】统计！").arg(field));
    const QString f = q(field);
    // Rows with a null grouping value form one group, shown as 无 through GroupedRow::label.
    QSqlQuery query = db.exec(QStringLiteral("select %1,%2 from %3 group by %1 order by %1")
                                  .arg(f, s.expressions.join(QLatin1Char(',')), q(s.table)));
    QList<GroupedRow> out;
    while (query.next()) {
        GroupedRow row;
        row.name = query.value(0);
        for (int i = 0; i < s.expressions.size(); ++i)
            row.values << query.value(i + 1).toLongLong();
        out << row;
    }
    return out;
}

QList<ClassShareRow> classShares(
    Database &db, bool oneToOne, const QString &titleColumns, const std::optional<DateRange> &entered)
{
    const QString books = q(QStringLiteral("书籍资料"));
    const QString code = q(QStringLiteral("中图分类"));
    // The where clause exists only with a range; its two values are bound after any state values.
    const QString period
        = entered ? QStringLiteral(" where ") + rangeCondition(q(QStringLiteral("入库时间"))) : QString();
    const QVariantList periodValues = entered ? rangeValues(*entered) : QVariantList();
    const QString state = q(QStringLiteral("在馆状态"));
    const QString copies = q(QStringLiteral("藏书总量"));
    const QString shelf = q(QStringLiteral("馆内剩余"));
    const QString price = q(QStringLiteral("书籍价格"));

    struct TopClass {
        QString code;
        QString name;
    };
    QList<TopClass> classes;
    {
        // The top-level classes (父号 0) in ID order; this order is the order of the returned rows.
        QSqlQuery top
            = db.exec(QStringLiteral(R"(select "分类号","分类名称" from "图书类型" where "父号"=0 order by "ID")"));
        while (top.next())
            classes.append({text(top.value(0)), text(top.value(1))});
    }
    // One pass over the books for each length of the top-level codes: the figures of every
    // prefix of that length, of which the classes take theirs.
    QHash<QString, ClassShareRow> byPrefix;
    // One entry per distinct code length, so codes of lengths 1 and 2 need two passes.
    QList<qsizetype> lengths;
    for (const TopClass &c : classes) {
        if (!lengths.contains(c.code.size()))
            lengths << c.code.size();
    }
    // One-to-one rows are single copies counted by state: lent when 在馆状态 is kLent, in the library
    // when on shelf or reserved; otherwise lent is copies less in-library.
    const QString lentSql = oneToOne ? QStringLiteral("sum(case when %1=? then 1 else 0 end)").arg(state)
                                     : plainSum(copies + QLatin1Char('-') + shelf);
    const QString shelfSql
        = oneToOne ? QStringLiteral("sum(case when %1 in (?,?) then 1 else 0 end)").arg(state) : plainSum(shelf);
    // One-to-one values each row at its price; otherwise price times copies.
    const QString valueSql = oneToOne ? fenSum(price) : fenSum(price, copies);
    const QString kindsSql = titleColumnsSql(titleColumns);
    // One pass for each length of the top-level codes: the books grouped by title and full
    // class code first (the title index serves that grouping in its order and holds every
    // column the figures need), then by the prefix and title (the kinds), then by prefix.
    const QString inner = QStringLiteral("select %1 as c,%2,%3 as l,%4 as s,%5 as v from %6%7 group by %2,%1")
                              .arg(code, kindsSql, lentSql, shelfSql, valueSql, books, period);
    QVariantList figureValues;
    // Bound in placeholder order: kLent for lentSql, then on-shelf and reserved for shelfSql, then
    // the period bounds.
    if (oneToOne)
        figureValues << state::kLent << state::kOnShelf << state::kReserved;
    figureValues << periodValues;
    // Each pass cuts every code to n characters; the middle query leaves one row per prefix and
    // title, so count(*) per prefix is the number of kinds.
    for (qsizetype n : lengths) {
        // A zero length would make every code the same empty prefix.
        if (n == 0)
            continue;
        QSqlQuery figures = db.exec(
            QStringLiteral(
                "select p,count(*),coalesce(sum(l),0),coalesce(sum(s),0),coalesce(sum(v),0) from "
                "(select substr(c,1,%1) as p,sum(l) as l,sum(s) as s,sum(v) as v from (%2) x group by p,%3) k "
                "group by p")
                .arg(n)
                .arg(inner, kindsSql),
            figureValues);
        while (figures.next()) {
            // Prefixes of different passes differ in length, so one pass never overwrites
            // another's rows.
            ClassShareRow &row = byPrefix[text(figures.value(0))];
            row.kinds = figures.value(1).toLongLong();
            row.lent = figures.value(2).toLongLong();
            row.onShelf = figures.value(3).toLongLong();
            row.value = Money::fromFen(figures.value(4).toLongLong());
        }
    }
    // The share's denominator: rows in one-to-one mode, summed copies otherwise, over the same
    // period.
    const qint64 all = db.scalar(QStringLiteral("select %1 from %2%3")
                                     .arg(oneToOne ? QStringLiteral("count(*)") : plainSum(copies), books, period),
                             periodValues)
                           .toLongLong();

    QList<ClassShareRow> out;
    for (const TopClass &c : classes) {
        // A class with an empty code, or with no books, gets an all-zero row.
        ClassShareRow row = c.code.isEmpty() ? ClassShareRow() : byPrefix.value(c.code);
        row.type = c.code + QLatin1Char('-') + c.name;
        // Rounded half up: a total of 1 of 3 gives (10000+1)/3 = 3333, i.e. 33.33%.
        row.shareBasisPoints = all > 0 ? (row.total() * 10000 + all / 2) / all : 0;
        out << row;
    }

    // The delete and all inserts commit together, only after the last row is written.
    Transaction tx(db);
    db.exec(QStringLiteral(R"(delete from "书籍分类统计")"));
    PreparedStatement insert = db.prepare(QStringLiteral(
        R"(insert into "书籍分类统计" ("书籍类型","种类","总数量","总价格","借出数量","在馆数量","比例") values (?,?,?,?,?,?,?))"));
    for (const ClassShareRow &row : out) {
        const QVariantList values {row.type, row.kinds, row.total(), row.value.toDb(), row.lent, row.onShelf,
            double(row.shareBasisPoints) / 100.0};
        for (int i = 0; i < values.size(); ++i)
            insert.bind(i, values.at(i));
        insert.exec();
    }
    tx.commit();
    return out;
}

TodayFigures todayFigures(Database &db, const QDate &today)
{
    const QVariantList day {dateToDb(today)};
    auto count = [&](const char *sql) { return db.scalar(QString::fromUtf8(sql), day).toLongLong(); };
    // A sum over no rows is null, which becomes nullopt: no copies entered, as against zero.
    auto optionalCount = [&](const char *sql) -> std::optional<qint64> {
        const QVariant v = db.scalar(QString::fromUtf8(sql), day);
        if (v.isNull())
            return std::nullopt;
        return v.toLongLong();
    };
    TodayFigures f;
    f.booksIn = optionalCount(R"(select sum("藏书总量") from "书籍资料" where "入库时间"=?)");
    f.periodicalsIn = optionalCount(R"(select sum("馆藏总量") from "期刊资料" where "入库时间"=?)");
    f.readersNew = count(R"(select count(*) from "读者资料" where "办证日期"=?)");
    f.bookLends = count(R"(select count(*) from "书籍借阅清单" where "借阅日期"=?)");
    f.periodicalLends = count(R"(select count(*) from "期刊借阅清单" where "借阅日期"=?)");
    const QString fines = fenSum(q(QStringLiteral("罚款金额")));
    // Book and periodical returns each give their count, and both tables' fines add into one
    // overdue total.
    for (const auto &[table, returns] :
        {std::pair {"书籍归还清单", &f.bookReturns}, {"期刊归还清单", &f.periodicalReturns}}) {
        QSqlQuery r = db.exec(
            QStringLiteral(R"(select count(*),%1 from %2 where "归还日期"=?)").arg(fines, q(QString::fromUtf8(table))),
            day);
        if (r.next()) {
            *returns = r.value(0).toLongLong();
            f.overdueFines += Money::fromFen(r.value(1).toLongLong());
        }
    }
    QSqlQuery loss
        = db.exec(QStringLiteral(R"(select count(*),%1 from "丢失罚款" where "罚款日期"=?)").arg(fines), day);
    // Left as nullopt unless some loss fine is dated today, since the coalesced sum alone is 0
    // either way.
    if (loss.next() && loss.value(0).toLongLong() > 0)
        f.lossFines = Money::fromFen(loss.value(1).toLongLong());
    return f;
}

MoneySummary moneySummary(Database &db, const DateRange &range)
{
    MoneySummary m;
    const QString fines = fenSum(q(QStringLiteral("罚款金额")));
    const QString rents = fenSum(q(QStringLiteral("租金金额")));
    const QString returned = rangeCondition(q(QStringLiteral("归还日期")));
    // One query per return table yields both its fines and its rents, summed in fen over the
    // returns in the range.
    for (const auto &[table, fine, rent] : {std::tuple {"书籍归还清单", &m.bookFines, &m.bookRents},
             std::tuple {"期刊归还清单", &m.periodicalFines, &m.periodicalRents}}) {
        QSqlQuery r = db.exec(
            QStringLiteral("select %1,%2 from %3 where %4").arg(fines, rents, q(QString::fromUtf8(table)), returned),
            rangeValues(range));
        if (r.next()) {
            *fine = Money::fromFen(r.value(0).toLongLong());
            *rent = Money::fromFen(r.value(1).toLongLong());
        }
    }
    // Loss fines are chosen by their own 罚款日期, not by a return date.
    m.lossFines = Money::fromFen(db.scalar(QStringLiteral(R"(select %1 from "丢失罚款" where %2)")
                                               .arg(fines, rangeCondition(q(QStringLiteral("罚款日期")))),
                                       rangeValues(range))
                                     .toLongLong());
    return m;
}

} // namespace tushu::statistics
