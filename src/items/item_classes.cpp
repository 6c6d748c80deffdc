/*
 * Binds the shared class-table routines to 音像制品类型. Each change first calls requireRight for 系统设置
 * and then works on the item class table. The filter matches 音像制品.分类号 by the class code as a
 * prefix.
 */
#include "item_classes.h"

#include "record_query.h"

namespace tushu::items {

QString itemClassTreeFileName()
{
    return QStringLiteral("excel/treeyx.txt");
}

qint64 addItemClass(Database &db, const Operator &actor, qint64 parentId, const QString &code, const QString &name)
{
    requireRight(actor, Right::SystemSettings);
    return addClassRow(db, kItemClassTable, parentId, code, name);
}

void renameItemClass(Database &db, const Operator &actor, qint64 id, const QString &code, const QString &name)
{
    requireRight(actor, Right::SystemSettings);
    renameClassRow(db, kItemClassTable, id, code, name);
}

int deleteItemClass(Database &db, const Operator &actor, qint64 id)
{
    requireRight(actor, Right::SystemSettings);
    return deleteClassSubtree(db, kItemClassTable, id);
}

query::SqlFragment itemClassFilter(const QString &code)
{
    // The column is named together with its table 音像制品, quoted as identifiers, and given to the
    // shared prefix condition.
    return query::classPrefixFragment(quoteIdentifier(QStringLiteral("音像制品"), QStringLiteral("分类号")), code);
}

} // namespace tushu::items
