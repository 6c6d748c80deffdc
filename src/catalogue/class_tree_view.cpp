/*
 * Moves classes between ClassNode lists and tree items: each item keeps id, code and name in its
 * own data roles, written by setClassItem and read back by classOfItem. The fill functions clear
 * the tree, load the nodes from the table, add items recursively and write the cache file from the
 * loaded nodes. treeClasses goes the other way, rebuilding nodes from the items so the cache file
 * can be written from the tree as it stands.
 */
#include "class_tree_view.h"

#include "app_context.h"
#include "book_classes.h"

#include <QTreeWidget>

using namespace tushu::ui;

namespace tushu::catalogue {

namespace {

// The 全部图书 node itself is not added, but its children are collected into the same list, so they
// come out as top-level classes.
void collect(const QTreeWidgetItem *item, QList<ClassNode> &into)
{
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem *child = item->child(i);
        if (child->data(0, ClassAllRole).toBool()) {
            collect(child, into);
            continue;
        }
        ClassNode n = classOfItem(child);
        collect(child, n.children);
        into.append(n);
    }
}

// Counts nodes at every depth: two roots, one with three children, give 5.
int countNodes(const QList<ClassNode> &nodes)
{
    int n = 0;
    for (const ClassNode &c : nodes)
        n += 1 + countNodes(c.children);
    return n;
}

} // namespace

void setClassItem(QTreeWidgetItem *item, const ClassNode &node)
{
    item->setText(0, node.text());
    item->setData(0, ClassIdRole, node.id);
    item->setData(0, ClassCodeRole, node.code);
    item->setData(0, ClassNameRole, node.name);
}

QTreeWidgetItem *makeClassItem(QTreeWidget *tree, QTreeWidgetItem *parent, const ClassNode &node)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    setClassItem(item, node);
    return item;
}

ClassNode classOfItem(const QTreeWidgetItem *item)
{
    ClassNode n;
    // A null item gives a default ClassNode.
    if (!item)
        return n;
    n.id = item->data(0, ClassIdRole).toLongLong();
    n.code = item->data(0, ClassCodeRole).toString();
    n.name = item->data(0, ClassNameRole).toString();
    return n;
}

void addClassNodes(QTreeWidget *tree, QTreeWidgetItem *parent, const QList<ClassNode> &nodes)
{
    for (const ClassNode &n : nodes)
        addClassNodes(tree, makeClassItem(tree, parent, n), n.children);
}

void fillClassTree(AppContext &ctx, QTreeWidget *tree, const QString &table, const QString &cacheFile)
{
    tree->clear();
    const QList<ClassNode> roots = loadClassTree(ctx.db(), table);
    addClassNodes(tree, nullptr, roots);
    writeClassTreeFile(ctx.dm().library().path(cacheFile), roots);
}

int fillBookClassTree(AppContext &ctx, QTreeWidget *tree, bool allBooks)
{
    tree->clear();
    const QList<ClassNode> roots = loadClassTree(ctx.db(), QStringLiteral("图书类型"));
    QTreeWidgetItem *top = nullptr;
    if (allBooks) {
        // With allBooks every class hangs under this extra top item, which is expanded so the
        // classes show; the count returned leaves it out.
        top = new QTreeWidgetItem(tree, {QStringLiteral("全部图书")});
        top->setData(0, ClassAllRole, true);
    }
    addClassNodes(tree, top, roots);
    if (top)
        top->setExpanded(true);
    writeClassTreeFile(ctx.dm().library().path(classTreeFileName()), roots);
    return countNodes(roots);
}

QList<ClassNode> treeClasses(QTreeWidget *tree)
{
    QList<ClassNode> roots;
    collect(tree->invisibleRootItem(), roots);
    return roots;
}

bool writeTreeFile(AppContext &ctx, QTreeWidget *tree)
{
    return writeClassTreeFile(ctx.dm().library().path(classTreeFileName()), treeClasses(tree));
}

} // namespace tushu::catalogue
