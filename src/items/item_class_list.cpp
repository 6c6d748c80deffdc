#include "item_class_list.h"

#include "app_context.h"
#include "class_tree_view.h"
#include "item_class_dialog.h"
#include "item_classes.h"
#include "messages.h"
#include "screen_style.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::catalogue;
using namespace tushu::items;

void fillItemClassTree(AppContext &ctx, QTreeWidget *tree)
{
    tree->clear();
    const QList<ClassNode> roots = loadClassTree(ctx.db(), kItemClassTable);
    addClassNodes(tree, nullptr, roots);
    writeClassTreeFile(ctx.dm().library().path(itemClassTreeFileName()), roots);
}

bool writeItemTreeFile(AppContext &ctx, QTreeWidget *tree)
{
    return writeClassTreeFile(ctx.dm().library().path(itemClassTreeFileName()), treeClasses(tree));
}

TfrmYinXiangType::TfrmYinXiangType(AppContext &ctx, QWidget *parent, bool picker)
    : ScreenDialog(ctx, picker ? QList<Right> {} : QList<Right> {Right::SystemSettings}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("音像制品、电子出版物分类"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tree"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [](QTreeWidgetItem *item) {
        if (item)
            item->setExpanded(true);
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { choose(); });

    auto *buttons = new QVBoxLayout;
    auto button = [&](const QString &text, const QString &name, auto slot) {
        QPushButton *b = ui::makeButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button(QStringLiteral("增加同级类别(&A)"), QStringLiteral("addSibling"), [this] { askAndAdd(false); });
    button(QStringLiteral("增加下级类别(&N)"), QStringLiteral("addChild"), [this] { askAndAdd(true); });
    button(QStringLiteral("修改当前类别(&E)"), QStringLiteral("change"), [this] { askAndChange(); });
    button(QStringLiteral("删除当前类别(&D)"), QStringLiteral("delete"), [this] { askAndDelete(); });
    buttons->addStretch();
    button(QStringLiteral("选中当前类型(&S)"), QStringLiteral("choose"), [this] { choose(); });
    button(QStringLiteral("退出当前操作(&Q)"), QStringLiteral("exit"), [this] {
        m_selected = false;
        reject();
    });

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);
    resize(560, 600);
}

std::optional<ClassNode> TfrmYinXiangType::pick(AppContext &ctx, QWidget *parent)
{
    TfrmYinXiangType picker(ctx, parent, true);
    picker.exec();
    if (!picker.selected())
        return std::nullopt;
    return picker.selectedClass();
}

ClassNode TfrmYinXiangType::selectedClass() const
{
    return classOfItem(m_tree->currentItem());
}

void TfrmYinXiangType::showEvent(QShowEvent *event)
{
    m_selected = false;
    QDialog::showEvent(event);
    ui::attempt(this, [this] { fillItemClassTree(m_ctx, m_tree); });
}

void TfrmYinXiangType::done(int result)
{
    writeItemTreeFile(m_ctx, m_tree);
    QDialog::done(result);
}

void TfrmYinXiangType::choose()
{
    if (!m_tree->currentItem())
        return;
    m_selected = true;
    accept();
}

bool TfrmYinXiangType::add(QTreeWidgetItem *parent, const QString &code, const QString &name)
{
    return ui::attempt(this, [&] {
        ClassNode node;
        node.parent = parent ? classOfItem(parent).id : 0;
        node.id = addItemClass(m_ctx.db(), m_ctx.op(), node.parent, code, name);
        node.code = code.trimmed();
        node.name = name.trimmed();
        m_tree->setCurrentItem(makeClassItem(m_tree, parent, node));
    });
}

bool TfrmYinXiangType::addChild(const QString &code, const QString &name)
{
    return add(m_tree->currentItem(), code, name);
}

bool TfrmYinXiangType::addSibling(const QString &code, const QString &name)
{
    QTreeWidgetItem *current = m_tree->currentItem();
    return add(current ? current->parent() : nullptr, code, name);
}

bool TfrmYinXiangType::changeCurrent(const QString &code, const QString &name)
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return false;
    return ui::attempt(this, [&] {
        ClassNode node = classOfItem(item);
        renameItemClass(m_ctx.db(), m_ctx.op(), node.id, code, name);
        node.code = code.trimmed();
        node.name = name.trimmed();
        setClassItem(item, node);
    });
}

bool TfrmYinXiangType::deleteCurrent()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return false;
    return ui::attempt(this, [&] {
        deleteItemClass(m_ctx.db(), m_ctx.op(), classOfItem(item).id);
        delete item;
    });
}

void TfrmYinXiangType::askAndAdd(bool child)
{
    TfrmAddYxType dialog(this);
    dialog.setWindowTitle(child ? QStringLiteral("增加下级类型") : QStringLiteral("增加同级类型"));
    dialog.exec();
    if (!dialog.saved())
        return;
    if (child)
        addChild(dialog.code(), dialog.name());
    else
        addSibling(dialog.code(), dialog.name());
}

void TfrmYinXiangType::askAndChange()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    const ClassNode node = classOfItem(item);
    TfrmAddYxType dialog(this);
    dialog.setWindowTitle(QStringLiteral("修改当前类型"));
    dialog.setTexts(node.code, node.name);
    dialog.exec();
    if (dialog.saved())
        changeCurrent(dialog.code(), dialog.name());
}

void TfrmYinXiangType::askAndDelete()
{
    if (!m_tree->currentItem())
        return;
    if (!ui::ask(QStringLiteral("提示"), QStringLiteral("是否确定删除当前类别？子类别也将随之删除！"), this, false,
            ui::MessageKind::WarningQuestion))
        return;
    deleteCurrent();
}

} // namespace tushu::ui
