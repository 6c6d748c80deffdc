#pragma once

#include <QString>

namespace tushu {

// Appends a line stamped with the time to a log file of the library (the log folder),
// which only its owner may read; every occurrence of secret is blanked out first. A file
// past 1 MiB is moved to FILE.1 first. Logging never stops an action: a log that cannot
// be written is skipped.
void appendLog(const QString &file, const QString &line, const QString &secret = QString());

} // namespace tushu
