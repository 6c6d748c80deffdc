#include "book_classes.h"

namespace tushu::catalogue {

namespace {

void checkTexts(const QString &code, const QString &name)
{
    if (code.isEmpty())
        throw FieldError(QStringLiteral("分类号和分类名必须填写！"), QStringLiteral("code"));
    if (name.isEmpty())
        throw FieldError(QStringLiteral("分类号和分类名必须填写！"), QStringLiteral("name"));
}

} // namespace

QString classTreeFileName()
{
    return QStringLiteral("excel/tree.txt");
}

qint64 addBookClass(
    Database &db, const Operator &actor, qint64 parentId, const QString &rawCode, const QString &rawName)
{
    requireRight(actor, Right::SystemSettings);
    const QString code = rawCode.trimmed();
    const QString name = rawName.trimmed();
    checkTexts(code, name);
    Transaction tx(db);
    if (parentId != 0
        && db.scalar(QStringLiteral(R"(select count(*) from "图书类型" where "ID"=?)"), {parentId}).toInt() == 0)
        throw Error(QStringLiteral("上级类别已经被删除！请重新打开图书类型设置！"));
    const qint64 id = db.insertReturningId(
        QStringLiteral(R"(insert into "图书类型" ("父号","分类号","分类名称") values (?,?,?) returning "ID")"),
        {parentId, code, name});
    tx.commit();
    return id;
}

void renameBookClass(Database &db, const Operator &actor, qint64 id, const QString &rawCode, const QString &rawName)
{
    requireRight(actor, Right::SystemSettings);
    const QString code = rawCode.trimmed();
    const QString name = rawName.trimmed();
    checkTexts(code, name);
    const int n = db.execAffected(
        QStringLiteral(R"(update "图书类型" set "分类号"=?, "分类名称"=? where "ID"=?)"), {code, name, id});
    if (n != 1)
        throw Error(QStringLiteral("此类别已经被删除！请重新打开图书类型设置！"));
}

int deleteBookClass(Database &db, const Operator &actor, qint64 id)
{
    requireRight(actor, Right::SystemSettings);
    Transaction tx(db);
    // The class and everything below it; union (not union all) stops at a damaged cycle.
    const int n = db.execAffected(QStringLiteral(R"(with recursive below(id) as (
            select "ID" from "图书类型" where "ID"=?
            union
            select t."ID" from "图书类型" t join below on t."父号"=below.id)
        delete from "图书类型" where "ID" in (select id from below))"),
        {id});
    tx.commit();
    return n;
}

std::optional<ClassEntry> lookupClassCode(Database &db, const QString &rawCode)
{
    const QString code = rawCode.trimmed();
    if (code.isEmpty())
        return std::nullopt;
    QSqlQuery q = db.exec(
        QStringLiteral(R"(select "分类号","分类名称" from "图书类型" where "分类号"=? order by "ID" limit 1)"), {code});
    if (q.next())
        return ClassEntry {q.value(0).toString().trimmed(), q.value(1).toString().trimmed()};
    QSqlQuery z = db.exec(QStringLiteral(R"(select "ztcode","ztname" from "ztfl" where "ztcode"=? limit 1)"), {code});
    if (z.next())
        return ClassEntry {z.value(0).toString().trimmed(), z.value(1).toString().trimmed()};
    return std::nullopt;
}

} // namespace tushu::catalogue
