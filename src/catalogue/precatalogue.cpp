/*
 * Holds the database side of the 书籍预编 screen: the book catalogue's table description renamed to
 * this table, the columns the grid shows, the list query with its filters, and the cell-by-cell
 * writes. Each change first calls requireRight for 系统管理, then runs one statement with bound values
 * on 书籍预编. A column name is pasted into SQL only after it is checked against preCatalogueColumns.
 * A new record starts with only 选中 given, and isEmptyPreCatalogueRecord tells whether anything was
 * typed into it since.
 */
#include "precatalogue.h"

#include "money.h"
#include "states.h"

#include <QSqlQuery>

namespace tushu::catalogue {

using query::SqlFragment;

namespace {

const QString kTable = QStringLiteral("书籍预编");

} // namespace

const CatalogueTables &preCatalogueTables()
{
    // Built once, on the first call, from a copy of bookTables(): the shared catalogue operations
    // then work on 书籍预编 with only the table name and the gone message changed.
    static const CatalogueTables t = [] {
        CatalogueTables c = bookTables();
        c.records = kTable;
        c.gone = QStringLiteral("此记录已经被删除！");
        return c;
    }();
    return t;
}

const QStringList &preCatalogueColumns()
{
    // 选中 stays first; the list query, the editable-column checks and the emptiness test all walk
    // this list.
    static const QStringList columns = {QStringLiteral("选中"), QStringLiteral("标准ISBN"), QStringLiteral("书籍名称"),
        QStringLiteral("当前本数"), QStringLiteral("作者信息"), QStringLiteral("中图分类"), QStringLiteral("分类名称"),
        QStringLiteral("书籍价格"), QStringLiteral("出版社名"), QStringLiteral("出版地点"), QStringLiteral("出版日期"),
        QStringLiteral("书籍页码"), QStringLiteral("书籍开本"), QStringLiteral("所属语种"), QStringLiteral("配送物品"),
        QStringLiteral("书籍版次"), QStringLiteral("所属丛书"), QStringLiteral("印刷版面"), QStringLiteral("内容简介")};
    return columns;
}

query::RecordQuery preCatalogueQuery()
{
    query::RecordQuery q;
    QStringList select {QStringLiteral(R"("ID")")};
    for (const QString &c : preCatalogueColumns()) {
        // The boolean mark is shown as √ or an empty text under the same column name, the same √
        // that setPreCatalogueValue accepts back.
        select << (c == QStringLiteral("选中") ? QStringLiteral(R"(case when "选中" then '√' else '' end as "选中")")
                                               : quoteIdentifier(c));
    }
    q.columns = select.join(QLatin1Char(','));
    q.from = quoteIdentifier(kTable);
    q.orderBy = QStringLiteral(R"("标准ISBN")");
    q.keyColumn = QStringLiteral(R"("ID")");
    return q;
}

SqlFragment preCatalogueClassFilter(const QString &code)
{
    // The column is qualified by the table name; a code matches every class whose code starts with
    // it.
    return query::classPrefixFragment(quoteIdentifier(kTable, QStringLiteral("中图分类")), code);
}

SqlFragment preCatalogueSearchFilter(Database::Kind kind, const QString &text, bool byIsbn, bool fuzzy)
{
    const QString value = text.trimmed();
    // The FieldError names searchBox, the object name the list screen gives its search box.
    if (value.isEmpty())
        throw FieldError(QStringLiteral("请输入查询内容！"), QStringLiteral("searchBox"));
    const QString column = quoteIdentifier(kTable, byIsbn ? QStringLiteral("标准ISBN") : QStringLiteral("书籍名称"));
    // A fuzzy search looks for the text inside the column, otherwise the column must equal it.
    return query::matchFragment(kind, column, value, fuzzy ? query::Match::Contains : query::Match::Exact, byIsbn);
}

qint64 addPreCatalogueRecord(Database &db, const Operator &actor)
{
    requireRight(actor, Right::SystemAdministration);
    return db.insertReturningId(
        QStringLiteral(R"(insert into "书籍预编" ("选中") values (?) returning "ID")"), {false});
}

void setPreCatalogueValue(Database &db, const Operator &actor, qint64 id, const QString &column, const QString &text)
{
    requireRight(actor, Right::SystemAdministration);
    // The column name is pasted into the update, so only listed columns get that far; any other
    // name is refused by name.
    if (!preCatalogueColumns().contains(column))
        throw Error(QStringLiteral("字段%1不能修改！").arg(column));
    QVariant value;
    // 内容简介 keeps its spaces and line breaks; every other text is stored trimmed.
    const QString t = column == QStringLiteral("内容简介") ? text : text.trimmed();
    if (column == QStringLiteral("书籍价格")) {
        // An empty price is stored as a default Money; any text Money::parse rejects is refused on
        // the price column.
        const std::optional<Money> m = t.isEmpty() ? std::optional<Money>(Money()) : Money::parse(t);
        if (!m)
            throw FieldError(QStringLiteral("书籍价格输入错误！"), column);
        value = m->toDb();
    } else if (column == QStringLiteral("选中")) {
        // Any other text, an empty one included, clears the mark.
        value = t == state::kYes || t == QStringLiteral("√") || t == QLatin1String("1")
            || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    } else {
        value = t;
    }
    const int changed = db.execAffected(
        QStringLiteral(R"(update "书籍预编" set %1=? where "ID"=?)").arg(quoteIdentifier(column)), {value, id});
    // No changed row means the ID no longer exists.
    if (changed == 0)
        throw Error(preCatalogueTables().gone);
}

bool isEmptyPreCatalogueRecord(Database &db, qint64 id)
{
    QStringList filled;
    for (const QString &c : preCatalogueColumns()) {
        if (c == QStringLiteral("选中"))
            continue;
        // The price counts as filled only when it is neither null nor 0; every other column only
        // when it is neither null nor an empty text.
        if (c == QStringLiteral("书籍价格"))
            filled << QStringLiteral(R"(coalesce("书籍价格",0)<>0)");
        else
            filled << QStringLiteral("coalesce(%1,'')<>''").arg(quoteIdentifier(c));
    }
    // The count is 1 only when the row exists and none of its columns is filled; a deleted row
    // gives 0 and so false.
    return db.scalar(QStringLiteral(R"(select count(*) from "书籍预编" where "ID"=? and not (%1))")
                         .arg(filled.join(QStringLiteral(" or "))),
                 {id})
               .toInt()
        == 1;
}

void deletePreCatalogueRecord(Database &db, const Operator &actor, qint64 id)
{
    requireRight(actor, Right::SystemAdministration);
    db.exec(QStringLiteral(R"(delete from "书籍预编" where "ID"=?)"), {id});
}

int deleteMarkedPreCatalogue(Database &db, const Operator &actor)
{
    requireRight(actor, Right::SystemAdministration);
    // Gives the number of rows deleted.
    return db.execAffected(QStringLiteral(R"(delete from "书籍预编" where "选中"=?)"), {true});
}

} // namespace tushu::catalogue
