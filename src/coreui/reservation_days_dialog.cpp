/*
 * The reservation-days screen as a one-value dialog: its loader shows reservationDays as text, and
 * its saver passes the operator's text and the session's operator to saveReservationDays.
 */
#include "reservation_days_dialog.h"

#include "app_context.h"
#include "settings.h"

namespace tushu::ui {

TfrmyyDay::TfrmyyDay(AppContext &ctx, QWidget *parent)
    : OneValueDialog(ctx,
        {QStringLiteral("预约天数设置"), QStringLiteral("设置预约天数"), QStringLiteral("预约天数："),
            QStringLiteral("days"), 0, [](AppContext &c) { return QString::number(tushu::reservationDays(c.db())); },
            [](AppContext &c, const QString &v) { tushu::saveReservationDays(c.db(), c.op(), v); }},
        parent)
{
}

} // namespace tushu::ui
