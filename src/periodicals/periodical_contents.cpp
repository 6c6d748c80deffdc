/*
 * Reads and writes the table of contents of periodical issues, stored in 期刊目录. Every list query
 * starts from the same column set and ID key in allEntries and then gets an order or a condition.
 * Searches choose their column by the enum value. Saving and deleting check the 系统管理 right first,
 * and a single row is loaded and stored as a ContentsEntry.
 */
#include "periodical_contents.h"

#include "schema.h"

namespace tushu::periodicals {

using query::RecordQuery;
using query::SqlFragment;

namespace {

const QString kTable = QStringLiteral("期刊目录");
const QString kPeriodical = QStringLiteral("期刊名称");
const QString kIssue = QStringLiteral("期刊刊次");
const QString kTitle = QStringLiteral("标题");

// The shared base of every list query: the seven shown columns with ID as the key, and no order or
// condition of its own.
RecordQuery allEntries()
{
    RecordQuery q;
    q.columns = QStringLiteral(R"("ID","期刊名称","期刊刊次","标题","关键词","作者","备注")");
    q.from = quoteIdentifier(kTable);
    q.keyColumn = quoteIdentifier(QStringLiteral("ID"));
    return q;
}

} // namespace

RecordQuery contentsQuery()
{
    RecordQuery q = allEntries();
    q.orderBy = quoteIdentifier(kPeriodical) + QLatin1Char(',') + quoteIdentifier(kIssue);
    return q;
}

RecordQuery issueContentsQuery(const QString &periodical, const QString &issue)
{
    RecordQuery q = allEntries();
    // Both parts are bound as parameters and compared for equality. An entry whose name or issue
    // differs by even a blank therefore belongs to another issue.
    q.where({QStringLiteral(R"("期刊名称"=? and "期刊刊次"=?)"), {periodical, issue}});
    return q;
}

RecordQuery contentsSearch(Database &db, ContentsSearch field, const QString &text, bool fuzzy)
{
    if (text.trimmed().isEmpty())
        throw FieldError(QStringLiteral("请输入查询内容！"), QStringLiteral("searchBox"));
    // Indexed by the enum value, so the order must stay Title, Keywords, Author, Issue:
    // ContentsSearch::Author is 2 and searches 作者.
    static const char *const columns[] = {"标题", "关键词", "作者", "期刊刊次"};
    const QString column = QString::fromUtf8(columns[int(field)]);
    RecordQuery q = allEntries();
    if (!fuzzy) {
        // The exact match compares the untrimmed text with the whole field, so " A" does not find
        // "A".
        q.where({quoteIdentifier(column) + QStringLiteral("=?"), {text}});
    } else {
        // The title has its substring index; the other columns are read through.
        const query::SubstringFilter found = query::substringFilter(db, kTable, column, text);
        // substringFilter builds the matching condition for this database and also returns a
        // count, which the query carries along with the condition.
        q.where(found.where);
        q.countShortcut = found.count;
    }
    return q;
}

RecordQuery contentsWhere(const SqlFragment &condition)
{
    RecordQuery q = allEntries();
    q.where(condition);
    return q;
}

ContentsEntry loadContentsEntry(Database &db, qint64 id)
{
    QSqlQuery q = db.exec(
        QStringLiteral(R"(select "期刊名称","期刊刊次","标题","关键词","作者","备注" from "期刊目录" where "ID"=?)"),
        {id});
    // No row means no entry has this ID, so loading stops with the deleted-entry message.
    if (!q.next())
        throw Error(QStringLiteral("此目录已经被删除！"));
    ContentsEntry e;
    e.id = id;
    e.periodical = q.value(QStringLiteral("期刊名称")).toString();
    e.issue = q.value(QStringLiteral("期刊刊次")).toString();
    e.title = q.value(QStringLiteral("标题")).toString();
    e.keywords = q.value(QStringLiteral("关键词")).toString();
    e.author = q.value(QStringLiteral("作者")).toString();
    e.note = q.value(QStringLiteral("备注")).toString();
    return e;
}

qint64 saveContentsEntry(Database &db, const Operator &actor, const ContentsEntry &e)
{
    // The right is checked before the fields, so an operator without it is refused even for an
    // empty entry.
    requireRight(actor, Right::SystemAdministration);
    if (e.periodical.isEmpty())
        throw FieldError(QStringLiteral("请输入期刊名称！"), kPeriodical);
    if (e.issue.isEmpty())
        throw FieldError(QStringLiteral("请输入期刊刊次！"), kIssue);
    if (e.title.isEmpty())
        throw FieldError(QStringLiteral("请输入期刊标题！"), kTitle);
    // This order matches the placeholders of both statements; the update appends the ID last for
    // its where clause.
    const QVariantList values {e.periodical, e.issue, e.title, e.keywords, e.author, e.note};
    if (e.isNew())
        return db.insertReturningId(
            QStringLiteral(R"(insert into "期刊目录" ("期刊名称","期刊刊次","标题","关键词","作者","备注")
            values (?,?,?,?,?,?) returning "ID")"),
            values);
    // Any count other than one means no row has this ID, so the entry was deleted after it was
    // loaded.
    if (db.execAffected(
            QStringLiteral(R"(update "期刊目录" set "期刊名称"=?,"期刊刊次"=?,"标题"=?,"关键词"=?,"作者"=?,"备注"=?
            where "ID"=?)"),
            values + QVariantList {e.id})
        != 1)
        throw Error(QStringLiteral("此目录已经被删除！"));
    return e.id;
}

void deleteContentsEntry(Database &db, const Operator &actor, qint64 id)
{
    requireRight(actor, Right::SystemAdministration);
    // The number of deleted rows is not checked, so an ID that is already gone deletes nothing and
    // raises nothing.
    db.exec(QStringLiteral(R"(delete from "期刊目录" where "ID"=?)"), {id});
}

} // namespace tushu::periodicals
