/*
 * Builds the item lending desk on LendDesk, passing the item kind.
 */
#include "item_lend_desk.h"

namespace tushu::ui {

TfrmYinXiangLend::TfrmYinXiangLend(AppContext &ctx, QWidget *parent)
    : LendDesk(ctx, tushu::circulation::itemKind(), parent)
{
}

} // namespace tushu::ui
