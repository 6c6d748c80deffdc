#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace tushu {

// The value to bind for a date column: NULL for an invalid (unset) date.
QVariant dateToDb(const QDate &d);

// A date as read back from the database. Drivers hand dates over as QDate,
// QDateTime or text ("2024-03-01", "2024-03-01 09:30:00", "2024-03-01T09:30:00",
// "2024/3/1"); any time of day is dropped. Null or unreadable values give an
// invalid QDate.
QDate dateFromDb(const QVariant &v);

// "yyyy-MM-dd", or an empty string for an invalid date.
QString formatDate(const QDate &d);

} // namespace tushu
