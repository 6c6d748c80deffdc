#pragma once

#include "class_tree.h"
#include "database.h"
#include "operators.h"

#include <optional>

namespace tushu::catalogue {

// The book classes of 图书类型: the tree the catalogue screens show and filter by.

// Where every screen keeps the class tree as text, relative to the library folder.
QString classTreeFileName(); // "excel/tree.txt"

// Adds a class under a parent (0: a top-level class) and gives its ID. Code and name are
// trimmed; an empty one is refused with "分类号和分类名必须填写！". Needs 系统设置.
qint64 addBookClass(Database &db, const Operator &actor, qint64 parentId, const QString &code, const QString &name);
// Changes code and name of a class. Books already classified keep their codes.
void renameBookClass(Database &db, const Operator &actor, qint64 id, const QString &code, const QString &name);
// Deletes a class with every class below it; gives the number of classes deleted.
int deleteBookClass(Database &db, const Operator &actor, qint64 id);

// A class code with its name, as the entry dialog looks it up.
struct ClassEntry {
    QString code;
    QString name;
};
// The class of a code: first 图书类型, then the code list ztfl; nullopt when neither knows it.
std::optional<ClassEntry> lookupClassCode(Database &db, const QString &code);

} // namespace tushu::catalogue
