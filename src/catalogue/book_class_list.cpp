#include "book_class_list.h"

#include "book_classes.h"

#include <QVBoxLayout>

namespace tushu::ui {

TfrmbookType::TfrmbookType(AppContext &ctx, QWidget *parent)
    : ClassTreeScreen(
        ctx, {Right::SystemSettings}, {QStringLiteral("图书类型"), tushu::catalogue::classTreeFileName()}, parent)
{
    setWindowTitle(QStringLiteral("图书类型设置"));
    addButton(QStringLiteral("增加下级类别(&N)"), QStringLiteral("addChild"), [this] { askAndAdd(true); });
    addButton(QStringLiteral("增加同级类别(&A)"), QStringLiteral("addSibling"), [this] { askAndAdd(false); });
    addButton(QStringLiteral("修改当前类别(&E)"), QStringLiteral("change"), [this] { askAndChange(); });
    addButton(QStringLiteral("删除当前类别(&D)"), QStringLiteral("delete"), [this] { askAndDelete(); });
    buttons()->addStretch();
    addButton(QStringLiteral("退出当前操作(&Q)"), QStringLiteral("exit"), [this] { close(); });
}

} // namespace tushu::ui
