#pragma once

#include "database.h"

namespace tushu {

// Copies the live database into target while desks keep working: SQLite through
// VACUUM INTO, PostgreSQL through pg_dump (custom format). The copy is written under
// a temporary name and renamed when complete, so target never holds half a backup.
// Throws Error with the reason on failure.
void backupDatabase(Database &db, const QString &target);

// The file name a backup made now gets inside the backup folder.
QString defaultBackupName(const Database &db);

} // namespace tushu
