#include "book_classes.h"

namespace tushu::catalogue {

namespace {

const QString kTable = QStringLiteral("图书类型");

} // namespace

QString classTreeFileName()
{
    return QStringLiteral("excel/tree.txt");
}

qint64 addBookClass(Database &db, const Operator &actor, qint64 parentId, const QString &code, const QString &name)
{
    requireRight(actor, Right::SystemSettings);
    return addClassRow(db, kTable, parentId, code, name);
}

void renameBookClass(Database &db, const Operator &actor, qint64 id, const QString &code, const QString &name)
{
    requireRight(actor, Right::SystemSettings);
    renameClassRow(db, kTable, id, code, name);
}

int deleteBookClass(Database &db, const Operator &actor, qint64 id)
{
    requireRight(actor, Right::SystemSettings);
    return deleteClassSubtree(db, kTable, id);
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
