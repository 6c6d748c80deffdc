#pragma once

#include "class_tree.h"
#include "database.h"
#include "operators.h"
#include "query_condition.h"

namespace tushu::items {

// The item classes of 音像制品类型: the tree the item screens show and filter by.

inline const QString kItemClassTable = QStringLiteral("音像制品类型");

// Where the item class tree is kept as text, relative to the library folder.
QString itemClassTreeFileName(); // "excel/treeyx.txt"

// Adds a class under a parent (0: a top-level class) and gives its ID; changes code and name
// of a class; deletes a class with every class below it (the number deleted). Codes and
// names are trimmed, empty ones refused with "分类号和分类名必须填写！". Need 系统设置.
qint64 addItemClass(Database &db, const Operator &actor, qint64 parentId, const QString &code, const QString &name);
void renameItemClass(Database &db, const Operator &actor, qint64 id, const QString &code, const QString &name);
int deleteItemClass(Database &db, const Operator &actor, qint64 id);

// Items whose 分类号 begins with a class code: "01" passes 01, 0101 and 012, not 02 or 1001.
query::SqlFragment itemClassFilter(const QString &code);

} // namespace tushu::items
