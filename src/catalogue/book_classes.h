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

// What a class table import did.
struct ClassImport {
    int rows = 0; // the classes of the sheet
    int added = 0; // new in 图书类型
    int renamed = 0; // known codes whose name changed
};
// Imports a library's full class table, sheet rows as read (the first names the columns:
// "分类号" and "分类名称", or "ztcode" and "ztname"; any other column is ignored). Every
// row is checked first: a code or name missing ("第3行：分类号和分类名必须填写！") or a code
// twice ("第5行：分类号“I24”与第3行重复！") refuses the whole sheet, naming each row (the
// first 20), and nothing is written. Then, in one transaction, both the code list ztfl and
// the tree 图书类型 take every class: a known code gets the sheet's name, a new one goes
// under the longest code of the table that begins it (I247 under I24, TP under T; at the
// top when none does). Classes missing from the sheet are kept. Needs 系统设置.
ClassImport importClassTable(Database &db, const Operator &actor, const QList<QStringList> &rows);

// A class code with its name, as the entry dialog looks it up.
struct ClassEntry {
    QString code;
    QString name;
};
// The class of a code: first 图书类型, then the code list ztfl; nullopt when neither knows it.
std::optional<ClassEntry> lookupClassCode(Database &db, const QString &code);

} // namespace tushu::catalogue
