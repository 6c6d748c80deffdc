/*
 * A modal picker over the book class tree. The tree is refilled on every showing. A double-click
 * or 选中当前类型 accepts the current item, and the static pick() wraps exec() into an optional.
 * m_selected records whether a class was taken: showing and 退出 reset it, and only choose() sets
 * it. 图书类别维护 opens the maintenance screen and then refills the tree.
 */
#include "book_class_picker.h"

#include "app_context.h"
#include "book_class_list.h"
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

Tfrmbooktypesl::Tfrmbooktypesl(AppContext &ctx, QWidget *parent) : ScreenDialog(ctx, {}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("选择图书类型"));
    // Only the title hint is kept, so the title bar carries no close, minimise or maximise buttons
    // and the dialog's own buttons are the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tree"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [](QTreeWidgetItem *item) {
        // Expanding the current item shows its subclasses as the user moves through the tree.
        if (item)
            item->setExpanded(true);
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { choose(); });

    auto *choose = ui::makeButton(QStringLiteral("选中当前类型(&S)"), this);
    choose->setObjectName(QStringLiteral("choose"));
    auto *quit = ui::makeButton(QStringLiteral("退出当前操作(&Q)"), this);
    quit->setObjectName(QStringLiteral("exit"));
    auto *maintain = ui::makeButton(QStringLiteral("图书类别维护(&A)"), this);
    maintain->setObjectName(QStringLiteral("maintain"));
    connect(choose, &QPushButton::clicked, this, [this] { this->choose(); });
    connect(quit, &QPushButton::clicked, this, [this] {
        m_selected = false;
        reject();
    });
    connect(maintain, &QPushButton::clicked, this, [this] { this->maintain(); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(choose);
    buttons->addWidget(quit);
    buttons->addStretch();
    buttons->addWidget(maintain);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);
    resize(460, 560);
}

std::optional<ClassNode> Tfrmbooktypesl::pick(AppContext &ctx, QWidget *parent)
{
    Tfrmbooktypesl picker(ctx, parent);
    picker.exec();
    if (!picker.selected())
        return std::nullopt;
    // Read after exec() while the picker still exists, so its tree's current item is still
    // available.
    return picker.selectedClass();
}

ClassNode Tfrmbooktypesl::selectedClass() const
{
    return classOfItem(m_tree->currentItem());
}

void Tfrmbooktypesl::showEvent(QShowEvent *event)
{
    m_selected = false;
    QDialog::showEvent(event);
    // The tree is filled on each showing, so classes changed elsewhere appear.
    fill();
}

void Tfrmbooktypesl::fill()
{
    ui::attempt(this, [this] { fillBookClassTree(m_ctx, m_tree); });
}

void Tfrmbooktypesl::choose()
{
    // Without a current item nothing happens and the picker stays open.
    if (!m_tree->currentItem())
        return;
    m_selected = true;
    accept();
}

void Tfrmbooktypesl::maintain()
{
    if (!m_ctx.op().has(Right::SystemSettings)) {
        ui::warn(noRightMessage(), this);
        return;
    }
    TfrmbookType screen(m_ctx, this);
    screen.exec();
    // The tree is refilled after the maintenance screen closes, so added, renamed or deleted
    // classes show.
    fill();
}

} // namespace tushu::ui
