/*
 * Return desk for items, built from the shared desk with the item kind.
 */
#include "item_return_desk.h"

namespace tushu::ui {

TfrmYinXiangReturn::TfrmYinXiangReturn(AppContext &ctx, QWidget *parent)
    : ReturnDesk(ctx, tushu::circulation::itemKind(), parent)
{
}

} // namespace tushu::ui
