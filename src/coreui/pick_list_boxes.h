#pragma once

#include "database.h"

class QComboBox;

namespace tushu {

// Replaces the items of a drop-down list by the values of a value list.
void fillPickList(QComboBox *combo, Database &db, const QString &listName);

} // namespace tushu
