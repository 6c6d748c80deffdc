#include "book_class_list.h"

#include "book_class_dialog.h"
#include "app_context.h"
#include "book_classes.h"
#include "class_tree_view.h"
#include "messages.h"
#include "screen_style.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::catalogue;

TfrmbookType::TfrmbookType(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemSettings}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("图书类型设置"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tree"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [](QTreeWidgetItem *item) {
        if (item)
            item->setExpanded(true);
    });

    auto *buttons = new QVBoxLayout;
    auto button = [&](const QString &text, const QString &name, auto slot) {
        QPushButton *b = ui::makeButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    button(QStringLiteral("增加下级类别(&N)"), QStringLiteral("addChild"), [this] { askAndAdd(true); });
    button(QStringLiteral("增加同级类别(&A)"), QStringLiteral("addSibling"), [this] { askAndAdd(false); });
    button(QStringLiteral("修改当前类别(&E)"), QStringLiteral("change"), [this] { askAndChange(); });
    button(QStringLiteral("删除当前类别(&D)"), QStringLiteral("delete"), [this] { askAndDelete(); });
    buttons->addStretch();
    button(QStringLiteral("退出当前操作(&Q)"), QStringLiteral("exit"), [this] { close(); });

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);
    resize(560, 600);
}

void TfrmbookType::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    showtw();
}

void TfrmbookType::showtw()
{
    ui::attempt(this, [this] { fillBookClassTree(m_ctx, m_tree); });
}

void TfrmbookType::done(int result)
{
    writeTreeFile(m_ctx, m_tree);
    QDialog::done(result);
}

bool TfrmbookType::add(QTreeWidgetItem *parent, const QString &code, const QString &name)
{
    return ui::attempt(this, [&] {
        const qint64 parentId = parent ? classOfItem(parent).id : 0;
        ClassNode node;
        node.id = addBookClass(m_ctx.db(), m_ctx.op(), parentId, code, name);
        node.code = code.trimmed();
        node.name = name.trimmed();
        node.parent = parentId;
        QTreeWidgetItem *item = makeClassItem(m_tree, parent, node);
        m_tree->setCurrentItem(item);
    });
}

bool TfrmbookType::addChild(const QString &code, const QString &name)
{
    return add(m_tree->currentItem(), code, name);
}

bool TfrmbookType::addSibling(const QString &code, const QString &name)
{
    QTreeWidgetItem *current = m_tree->currentItem();
    return add(current ? current->parent() : nullptr, code, name);
}

bool TfrmbookType::changeCurrent(const QString &code, const QString &name)
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return false;
    return ui::attempt(this, [&] {
        ClassNode node = classOfItem(item);
        renameBookClass(m_ctx.db(), m_ctx.op(), node.id, code, name);
        node.code = code.trimmed();
        node.name = name.trimmed();
        setClassItem(item, node);
    });
}

bool TfrmbookType::deleteCurrent()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return false;
    return ui::attempt(this, [&] {
        deleteBookClass(m_ctx.db(), m_ctx.op(), classOfItem(item).id);
        delete item;
    });
}

void TfrmbookType::askAndAdd(bool child)
{
    TfrmAddBookType dialog(this);
    dialog.setWindowTitle(child ? QStringLiteral("增加下级类型") : QStringLiteral("增加同级类型"));
    dialog.setTexts(QString(), QString());
    dialog.exec();
    if (!dialog.saved())
        return;
    if (child)
        addChild(dialog.code(), dialog.name());
    else
        addSibling(dialog.code(), dialog.name());
}

void TfrmbookType::askAndChange()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    const ClassNode node = classOfItem(item);
    TfrmAddBookType dialog(this);
    dialog.setWindowTitle(QStringLiteral("修改当前类型"));
    dialog.setTexts(node.code, node.name);
    dialog.exec();
    if (dialog.saved())
        changeCurrent(dialog.code(), dialog.name());
}

void TfrmbookType::askAndDelete()
{
    if (!ui::ask(QStringLiteral("提示"), QStringLiteral("是否确定删除当前类别？子类别也将随之删除！"), this, false,
            ui::MessageKind::WarningQuestion))
        return;
    deleteCurrent();
}

} // namespace tushu::ui
