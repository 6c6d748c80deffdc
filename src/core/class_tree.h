#pragma once

#include "database.h"

#include <QList>
#include <QString>

namespace tushu {

// One class of a classification tree (图书类型 or 音像制品类型).
struct ClassNode {
    qint64 id = 0;
    QString code;
    QString name;
    qint64 parent = 0;
    QList<ClassNode> children;

    // The text a tree shows: code-name.
    QString text() const { return code + QLatin1Char('-') + name; }
};

// The whole tree of a class table, read in one statement; children in code order.
// A class whose parent is missing is shown at the top. Only the two class tables are accepted.
QList<ClassNode> loadClassTree(Database &db, const QString &table);

// The tree as the cache file keeps it: one node a line, depth-first, indented by one
// TAB per level, "code-name", CRLF line ends, UTF-8.
// Changes to a class table. Code and name are trimmed; an empty one is refused with
// "分类号和分类名必须填写！" (a FieldError on "code" or "name"). A parent or class that another
// desk deleted meanwhile is refused with a message naming the table's screen. Rights are the
// caller's to check.
qint64 addClassRow(Database &db, const QString &table, qint64 parentId, const QString &code, const QString &name);
void renameClassRow(Database &db, const QString &table, qint64 id, const QString &code, const QString &name);
// Deletes a class with every class below it, in one statement; gives the number deleted.
int deleteClassSubtree(Database &db, const QString &table, qint64 id);

bool writeClassTreeFile(const QString &path, const QList<ClassNode> &roots);
// Reads such a file (UTF-8, or GBK from an older installation); ids are 0 and each node's
// code is the text before its first "-".
QList<ClassNode> readClassTreeFile(const QString &path);

} // namespace tushu
