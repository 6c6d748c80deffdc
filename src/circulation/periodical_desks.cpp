/*
 * Binds the generic lending, renewal and return desks to the periodical kind, with no behaviour of
 * their own.
 */
#include "periodical_desks.h"

namespace tushu::ui {

using tushu::circulation::periodicalKind;

Tfrmqikanlend::Tfrmqikanlend(AppContext &ctx, QWidget *parent) : LendDesk(ctx, periodicalKind(), parent)
{
}

Tfrmqikanxulend::Tfrmqikanxulend(AppContext &ctx, QWidget *parent) : RenewDesk(ctx, periodicalKind(), parent)
{
}

Tfrmqikanreturn::Tfrmqikanreturn(AppContext &ctx, QWidget *parent) : ReturnDesk(ctx, periodicalKind(), parent)
{
}

} // namespace tushu::ui
