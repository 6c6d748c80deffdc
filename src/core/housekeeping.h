#pragma once

#include "database.h"

#include <QDate>
#include <QList>

namespace tushu {

// Deletes the reservations whose last day lies before today. A copy they held goes
// back on the shelf only when it is still marked reserved and no other valid
// reservation and no open loan holds it. Returns the number of reservations removed.
int clearExpiredReservations(Database &db, const QDate &today);

// Puts reserved copies back on the shelf ("在馆") once their reservations are gone:
// only copies still marked "已被预定" that no valid reservation and no open loan holds.
// Runs inside the caller's transaction.
void releaseReservedCopies(Database &db, const QList<qint64> &bookIds, const QDate &today);

} // namespace tushu
