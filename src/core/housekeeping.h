#pragma once

#include "database.h"

#include <QDate>

namespace tushu {

// Deletes the reservations whose last day lies before today. A copy they held goes
// back on the shelf only when it is still marked reserved and no other valid
// reservation and no open loan holds it. Returns the number of reservations removed.
int clearExpiredReservations(Database &db, const QDate &today);

} // namespace tushu
