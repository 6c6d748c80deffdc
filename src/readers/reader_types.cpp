/*
 * Reads and writes the 读者类型 table: listing, lookup, add, update and delete of reader types. Reads
 * share kColumns, which fromQuery decodes by position. Each write checks the system-settings
 * right, validates through checked, and runs inside a Transaction that reaches commit only after
 * every statement succeeded. A duplicate name is refused by a count before writing, and a unique
 * violation from the database is turned into the same FieldError. Renaming a type carries the new
 * name to its readers in the same transaction, and deletion is refused while a reader uses the
 * type.
 */
#include "reader_types.h"

namespace tushu::readers {

namespace {

// Order matters: fromQuery reads indexes 0 to 9 and values() binds the insert parameters in this
// same order, so reordering one means changing all three.
const QString kColumns
    = QStringLiteral(R"("类型名称","书籍借出册数","书籍借出天数","杂志借出册数","杂志借出天数","无限制",)"
                     R"("书籍每日租金","书籍超期罚款","期刊每日租金","期刊超期罚款")");

ReaderType fromQuery(const QSqlQuery &q)
{
    ReaderType t;
    t.name = q.value(0).toString();
    t.bookCount = q.value(1).toInt();
    t.bookDays = q.value(2).toInt();
    t.periodicalCount = q.value(3).toInt();
    t.periodicalDays = q.value(4).toInt();
    // 无限制 is kept as text, "是" or "否", as checked enforces on writes.
    t.unlimited = q.value(5).toString();
    t.bookRent = Money::fromVariant(q.value(6));
    t.bookFine = Money::fromVariant(q.value(7));
    t.periodicalRent = Money::fromVariant(q.value(8));
    t.periodicalFine = Money::fromVariant(q.value(9));
    return t;
}

// The checks of the entry dialog, in its order; returns the type as it is stored.
ReaderType checked(const ReaderType &in)
{
    // Works on a copy; only the name is trimmed, and the counts and rates are kept as given.
    ReaderType t = in;
    t.name = t.name.trimmed();
    if (t.name.isEmpty())
        throw FieldError(QStringLiteral("请输入读者类型名称！"), QStringLiteral("类型名称"));
    // The checks run in the dialog's order and the first negative value throws with its column to
    // focus: bookCount 5 and bookDays -1 gives a FieldError on 书籍借出天数.
    const struct {
        int value;
        const char *column;
    } counts[] = {{t.bookCount, "书籍借出册数"}, {t.bookDays, "书籍借出天数"}, {t.periodicalCount, "杂志借出册数"},
        {t.periodicalDays, "杂志借出天数"}};
    for (const auto &c : counts) {
        if (c.value < 0)
            throw FieldError(QStringLiteral("数值不能小于0！"), QString::fromUtf8(c.column));
    }
    if (t.unlimited != QStringLiteral("是") && t.unlimited != QStringLiteral("否"))
        throw FieldError(QStringLiteral("请选择是否无借阅限制！"), QStringLiteral("无限制"));
    const struct {
        Money value;
        const char *column;
    } rates[] = {{t.bookRent, "书籍每日租金"}, {t.bookFine, "书籍超期罚款"}, {t.periodicalRent, "期刊每日租金"},
        {t.periodicalFine, "期刊超期罚款"}};
    for (const auto &r : rates) {
        // Money() is zero here, so any negative rate is refused and zero is allowed.
        if (r.value < Money())
            throw FieldError(QStringLiteral("金额不能小于0！"), QString::fromUtf8(r.column));
    }
    return t;
}

QVariantList values(const ReaderType &t)
{
    // Ten values in kColumns order, with the rates in their database form from toDb.
    return {t.name, t.bookCount, t.bookDays, t.periodicalCount, t.periodicalDays, t.unlimited, t.bookRent.toDb(),
        t.bookFine.toDb(), t.periodicalRent.toDb(), t.periodicalFine.toDb()};
}

bool nameTaken(Database &db, const QString &name)
{
    return db.scalar(QStringLiteral(R"(select count(*) from "读者类型" where "类型名称"=?)"), {name}).toInt() > 0;
}

const QString kDuplicate = QStringLiteral("读者类型名称已经存在！");

} // namespace

QList<ReaderType> listReaderTypes(Database &db)
{
    QSqlQuery q
        = db.exec(QStringLiteral("select ") + kColumns + QStringLiteral(R"( from "读者类型" order by "类型名称")"));
    QList<ReaderType> out;
    while (q.next())
        out << fromQuery(q);
    return out;
}

QStringList readerTypeNames(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral(R"(select "类型名称" from "读者类型" order by "类型名称")"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

std::optional<ReaderType> findReaderType(Database &db, const QString &name)
{
    // The name is trimmed, and checked trims stored names, so a name typed with spaces around it
    // still finds its type.
    QSqlQuery q
        = db.exec(QStringLiteral("select ") + kColumns + QStringLiteral(R"( from "读者类型" where "类型名称"=?)"),
            {name.trimmed()});
    if (!q.next())
        return std::nullopt;
    return fromQuery(q);
}

void addReaderType(Database &db, const Operator &actor, const ReaderType &type)
{
    requireRight(actor, Right::SystemSettings);
    const ReaderType t = checked(type);
    Transaction tx(db);
    // The count gives the friendly refusal; the catch below covers a row with the same name
    // inserted by another desk between the count and the insert.
    if (nameTaken(db, t.name))
        throw FieldError(kDuplicate, QStringLiteral("类型名称"));
    try {
        db.exec(
            QStringLiteral(R"(insert into "读者类型" ()") + kColumns + QStringLiteral(") values (?,?,?,?,?,?,?,?,?,?)"),
            values(t));
    } catch (const DbError &e) {
        if (e.isUniqueViolation())
            throw FieldError(kDuplicate, QStringLiteral("类型名称"));
        throw;
    }
    tx.commit();
}

void updateReaderType(Database &db, const Operator &actor, const QString &oldName, const ReaderType &type)
{
    requireRight(actor, Right::SystemSettings);
    const ReaderType t = checked(type);
    Transaction tx(db);
    // The count is skipped while the name stays the same, since the type's own row would count as
    // taken.
    if (t.name != oldName && nameTaken(db, t.name))
        throw FieldError(kDuplicate, QStringLiteral("类型名称"));
    QVariantList params = values(t);
    // oldName becomes the eleventh parameter, the one in the where clause; it is not trimmed.
    params << oldName;
    int changed = 0;
    try {
        changed = db.execAffected(
            QStringLiteral(R"(update "读者类型" set "类型名称"=?,"书籍借出册数"=?,"书籍借出天数"=?,)"
                           R"("杂志借出册数"=?,"杂志借出天数"=?,"无限制"=?,"书籍每日租金"=?,)"
                           R"("书籍超期罚款"=?,"期刊每日租金"=?,"期刊超期罚款"=? where "类型名称"=?)"),
            params);
    } catch (const DbError &e) {
        if (e.isUniqueViolation())
            throw FieldError(kDuplicate, QStringLiteral("类型名称"));
        throw;
    }
    // Zero rows means no type is called oldName any more, because another desk deleted or renamed
    // it.
    if (changed != 1)
        throw Error(QStringLiteral("读者类型已经不存在！"));
    // The readers follow their type's new name.
    if (t.name != oldName)
        db.exec(QStringLiteral(R"(update "读者资料" set "读者类型"=? where "读者类型"=?)"), {t.name, oldName});
    // The type's new values and its readers' new type name are committed together.
    tx.commit();
}

void deleteReaderType(Database &db, const Operator &actor, const QString &name)
{
    requireRight(actor, Right::SystemSettings);
    Transaction tx(db);
    // One statement decides, so a reader registered meanwhile at another desk keeps his type.
    const int deleted = db.execAffected(QStringLiteral(R"(delete from "读者类型" where "类型名称"=? and not exists )"
                                                       R"((select 1 from "读者资料" where "读者类型"=?))"),
        {name, name});
    // Zero rows has two causes: readers still use the type, or it is gone; the reader count tells
    // which message to give.
    if (deleted != 1) {
        if (db.scalar(QStringLiteral(R"(select count(*) from "读者资料" where "读者类型"=?)"), {name}).toInt() > 0)
            throw Error(QStringLiteral("此读者类型正在被读者使用，不能删除！"));
        throw Error(QStringLiteral("读者类型已经不存在！"));
    }
    tx.commit();
}

// The grid's rows: the same columns as the reads, ordered by name and keyed by 类型名称.
query::RecordQuery readerTypeListQuery()
{
    query::RecordQuery q;
    q.columns = kColumns;
    q.from = QStringLiteral(R"("读者类型")");
    q.orderBy = QStringLiteral(R"("类型名称")");
    q.keyColumn = QStringLiteral(R"("类型名称")");
    return q;
}

} // namespace tushu::readers
