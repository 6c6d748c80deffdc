/*
 * Keeps one class table as an editable tree: the tree is filled from the table on every showing,
 * and closing writes the tree as it stands to the cache file. Subclasses place buttons with
 * addButton and wire them to askAndAdd, askAndChange and askAndDelete, which open the
 * code-and-name dialog or the delete question and then call add, changeCurrent or deleteCurrent.
 * Each of those checks the 系统设置 right and writes the table inside ui::attempt before touching the
 * tree items, so a refused or failed write leaves the tree unchanged.
 */
#include "class_tree_screen.h"

#include "app_context.h"
#include "book_class_dialog.h"
#include "book_classes.h"
#include "class_tree_view.h"
#include "messages.h"
#include "screen_style.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::catalogue;

ClassTreeScreen::ClassTreeScreen(AppContext &ctx, const QList<Right> &rights, ClassTreeKind kind, QWidget *parent)
    : ScreenDialog(ctx, rights, parent), m_ctx(ctx), m_kind(std::move(kind))
{
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tree"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A class becoming current is expanded so its children show at once.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [](QTreeWidgetItem *item) {
        if (item)
            item->setExpanded(true);
    });
    m_buttons = new QVBoxLayout;
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(m_buttons);
    resize(560, 600);
}

QPushButton *ClassTreeScreen::addButton(
    const QString &text, const QString &objectName, const std::function<void()> &action)
{
    QPushButton *b = ui::makeButton(text, this);
    b->setObjectName(objectName);
    connect(b, &QPushButton::clicked, this, action);
    m_buttons->addWidget(b);
    return b;
}

void ClassTreeScreen::showEvent(QShowEvent *event)
{
    // The base showEvent runs first, then the tree is read from the table again on each showing.
    QDialog::showEvent(event);
    readTree();
}

void ClassTreeScreen::readTree()
{
    ui::attempt(this, [this] { fillClassTree(m_ctx, m_tree, m_kind.table, m_kind.cacheFile); });
}

void ClassTreeScreen::done(int result)
{
    // The cache file is written from the items as they stand, whatever the dialog's result,
    // without reading the table again.
    writeClassTreeFile(m_ctx.dm().library().path(m_kind.cacheFile), treeClasses(m_tree));
    QDialog::done(result);
}

bool ClassTreeScreen::add(QTreeWidgetItem *parent, const QString &code, const QString &name)
{
    return ui::attempt(this, [&] {
        requireRight(m_ctx.op(), Right::SystemSettings);
        ClassNode node;
        // A missing parent item gives parent id 0, which makes a top-level class; addClassRow
        // supplies the id the item keeps.
        node.parent = parent ? classOfItem(parent).id : 0;
        node.id = addClassRow(m_ctx.db(), m_kind.table, node.parent, code, name);
        // The item gets the trimmed code and name.
        node.code = code.trimmed();
        node.name = name.trimmed();
        // The new item becomes current, so a following addChild puts its class below it.
        m_tree->setCurrentItem(makeClassItem(m_tree, parent, node));
    });
}

bool ClassTreeScreen::addChild(const QString &code, const QString &name)
{
    return add(m_tree->currentItem(), code, name);
}

bool ClassTreeScreen::addSibling(const QString &code, const QString &name)
{
    QTreeWidgetItem *current = m_tree->currentItem();
    // With no current item, or a top-level current item, the parent is nullptr and the class goes
    // at the top.
    return add(current ? current->parent() : nullptr, code, name);
}

bool ClassTreeScreen::changeCurrent(const QString &code, const QString &name)
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return false;
    return ui::attempt(this, [&] {
        requireRight(m_ctx.op(), Right::SystemSettings);
        ClassNode node = classOfItem(item);
        renameClassRow(m_ctx.db(), m_kind.table, node.id, code, name);
        node.code = code.trimmed();
        node.name = name.trimmed();
        setClassItem(item, node);
    });
}

bool ClassTreeScreen::deleteCurrent()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return false;
    return ui::attempt(this, [&] {
        requireRight(m_ctx.op(), Right::SystemSettings);
        // The table rows are deleted first; deleting the item then frees its child items along
        // with it.
        deleteClassSubtree(m_ctx.db(), m_kind.table, classOfItem(item).id);
        delete item;
    });
}

std::unique_ptr<TfrmAddBookType> ClassTreeScreen::makeClassDialog()
{
    return std::make_unique<TfrmAddBookType>(this);
}

void ClassTreeScreen::askAndAdd(bool child)
{
    const std::unique_ptr<TfrmAddBookType> dialog = makeClassDialog();
    dialog->setWindowTitle(child ? QStringLiteral("增加下级类型") : QStringLiteral("增加同级类型"));
    // Both texts are cleared so the dialog opens empty for a new class; nothing is added unless
    // the dialog saved.
    dialog->setTexts(QString(), QString());
    dialog->exec();
    if (!dialog->saved())
        return;
    if (child)
        addChild(dialog->code(), dialog->name());
    else
        addSibling(dialog->code(), dialog->name());
}

void ClassTreeScreen::askAndChange()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    const ClassNode node = classOfItem(item);
    const std::unique_ptr<TfrmAddBookType> dialog = makeClassDialog();
    dialog->setWindowTitle(QStringLiteral("修改当前类型"));
    dialog->setTexts(node.code, node.name);
    dialog->exec();
    if (dialog->saved())
        changeCurrent(dialog->code(), dialog->name());
}

void ClassTreeScreen::askAndDelete()
{
    if (!m_tree->currentItem())
        return;
    // The delete runs only after the user answers yes to the warning that child classes go too.
    if (!ui::ask(QStringLiteral("提示"), QStringLiteral("是否确定删除当前类别？子类别也将随之删除！"), this, false,
            ui::MessageKind::WarningQuestion))
        return;
    deleteCurrent();
}

} // namespace tushu::ui
