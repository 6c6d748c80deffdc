/*
 * Gives the book class dialog the item classes' window title.
 */
#include "item_class_dialog.h"

namespace tushu::ui {

TfrmAddYxType::TfrmAddYxType(QWidget *parent) : TfrmAddBookType(parent)
{
    setWindowTitle(QStringLiteral("添加修改音像制品类型"));
}

} // namespace tushu::ui
