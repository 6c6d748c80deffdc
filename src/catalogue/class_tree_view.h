#pragma once

#include "class_tree.h"

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace tushu::ui {
class AppContext;
} // namespace tushu::ui

namespace tushu::catalogue {

// What each node of a class tree carries besides its text "code-name".
enum ClassTreeRole {
    ClassIdRole = 0x0100 + 1, // qint64 ID of the 图书类型 row (0 for nodes of the cache file)
    ClassCodeRole, // QString 分类号
    ClassNameRole, // QString 分类名称
    ClassAllRole, // bool: the "全部图书" node
};

// Adds the nodes under a parent item (nullptr: at the top of the tree).
void addClassNodes(QTreeWidget *tree, QTreeWidgetItem *parent, const QList<ClassNode> &nodes);
// Fills a tree with the classes of a class table, read from the table, and writes its
// cache file (relative to the library folder). Throws DbError.
void fillClassTree(ui::AppContext &ctx, QTreeWidget *tree, const QString &table, const QString &cacheFile);
// Fills a tree with the classes of 图书类型, read from the table (several desks share it),
// and writes the cache file excel/tree.txt. With allBooks a first top-level node
// "全部图书" holds the classes. Gives the number of classes. Throws DbError.
int fillBookClassTree(ui::AppContext &ctx, QTreeWidget *tree, bool allBooks = false);
// The classes a tree holds as it stands (the "全部图书" node left out, its classes kept).
QList<ClassNode> treeClasses(QTreeWidget *tree);
// The cache file from a tree as it stands (the nodes with their code and name).
bool writeTreeFile(ui::AppContext &ctx, QTreeWidget *tree);

// A node made for a class.
QTreeWidgetItem *makeClassItem(QTreeWidget *tree, QTreeWidgetItem *parent, const ClassNode &node);
void setClassItem(QTreeWidgetItem *item, const ClassNode &node);
ClassNode classOfItem(const QTreeWidgetItem *item);

} // namespace tushu::catalogue
