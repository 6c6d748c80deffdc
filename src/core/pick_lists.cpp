/*
 * Reads every value of one data-dictionary list table, after checking the name against the known
 * lists.
 */
#include "pick_lists.h"

#include "schema.h"

namespace tushu {

QStringList valueList(Database &db, const QString &listName)
{
    if (!valueListTables().contains(listName))
        throw Error(QStringLiteral("没有这个数据字典：%1").arg(listName));
    // The table and its only column share the list's name, so %1 fills both.
    QSqlQuery q = db.exec(QStringLiteral("select %1 from %1").arg(quoteIdentifier(listName)));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace tushu
