/*
 * Builds the item class screen on the shared class-tree screen, pointed at the 音像制品类型 table and
 * its tree file, and adds its buttons. The same screen serves as a picker: pick runs it modally
 * and gives a class only when choose accepted it. m_selected is cleared on every showing and by
 * the exit button, and it is set only by choose when the tree has a current item, so any other way
 * of closing gives no class.
 */
#include "item_class_list.h"

#include "app_context.h"
#include "class_tree_view.h"
#include "item_class_dialog.h"
#include "item_classes.h"

#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::catalogue;
using namespace tushu::items;

void fillItemClassTree(AppContext &ctx, QTreeWidget *tree)
{
    fillClassTree(ctx, tree, kItemClassTable, itemClassTreeFileName());
}

// As a picker the screen asks for an empty list of rights; otherwise opening it needs 系统设置.
TfrmYinXiangType::TfrmYinXiangType(AppContext &ctx, QWidget *parent, bool picker)
    : ClassTreeScreen(ctx, picker ? QList<Right> {} : QList<Right> {Right::SystemSettings},
        {kItemClassTable, itemClassTreeFileName()}, parent)
{
    setWindowTitle(QStringLiteral("音像制品、电子出版物分类"));
    // A double-click takes the class just as the choose button does.
    connect(tree(), &QTreeWidget::itemDoubleClicked, this, [this] { choose(); });
    addButton(QStringLiteral("增加同级类别(&A)"), QStringLiteral("addSibling"), [this] { askAndAdd(false); });
    addButton(QStringLiteral("增加下级类别(&N)"), QStringLiteral("addChild"), [this] { askAndAdd(true); });
    addButton(QStringLiteral("修改当前类别(&E)"), QStringLiteral("change"), [this] { askAndChange(); });
    addButton(QStringLiteral("删除当前类别(&D)"), QStringLiteral("delete"), [this] { askAndDelete(); });
    buttons()->addStretch();
    addButton(QStringLiteral("选中当前类型(&S)"), QStringLiteral("choose"), [this] { choose(); });
    addButton(QStringLiteral("退出当前操作(&Q)"), QStringLiteral("exit"), [this] {
        // The choice is cleared before rejecting, so pick gives nothing.
        m_selected = false;
        reject();
    });
}

// Closing by Escape, the window's close button or the exit button leaves selected() false, and the
// result is std::nullopt.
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
    return classOfItem(tree()->currentItem());
}

void TfrmYinXiangType::showEvent(QShowEvent *event)
{
    // The flag is reset on each showing, so a choice made in an earlier showing does not count for
    // this one.
    m_selected = false;
    ClassTreeScreen::showEvent(event);
}

// The dialog for adding and changing classes is the item variant, which differs from the book one
// only in its title.
std::unique_ptr<TfrmAddBookType> TfrmYinXiangType::makeClassDialog()
{
    return std::make_unique<TfrmAddYxType>(this);
}

void TfrmYinXiangType::choose()
{
    // With no current item nothing is chosen and the dialog stays open.
    if (!tree()->currentItem())
        return;
    m_selected = true;
    accept();
}

} // namespace tushu::ui
