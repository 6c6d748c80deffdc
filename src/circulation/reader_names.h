#pragma once

#include "database.h"

#include <QStringList>
#include <optional>

namespace tushu::circulation {

// The names of every reader, in name order (a name shared by several readers comes
// once per reader), for the lending desk's name list.
QStringList readerNames(Database &db);

// The number of a reader with this name; the lowest number when several share it.
std::optional<QString> readerNumberByName(Database &db, const QString &name);

// The name of a reader, or an empty text when there is none.
QString readerNameOf(Database &db, const QString &number);

} // namespace tushu::circulation
