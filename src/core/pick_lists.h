#pragma once

#include "database.h"

#include <QStringList>

namespace tushu {

// The values of one value list of the data dictionary, in the order the database
// returns them. Only the nine value-list tables are accepted; another name is an error.
QStringList valueList(Database &db, const QString &listName);

} // namespace tushu
