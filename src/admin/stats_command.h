#pragma once

#include "database.h"

#include <QStringList>
#include <QTextStream>

namespace tushu::admin {

// stats today [--date D]
// stats money --from D --to D
// stats ranking books|periodicals|readers|types|departments [--top N] [--from D --to D]
// The figures of the statistics screens as tab-separated text, through the same logic.
int statsCommand(Database &db, QStringList args, QTextStream &out, QTextStream &err);
QString statsUsage();

} // namespace tushu::admin
