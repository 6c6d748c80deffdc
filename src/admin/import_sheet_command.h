#pragma once

// tushu-admin import-sheet: a spreadsheet into one of the five tables, through the logic
// of the import screen.

#include "database.h"
#include "operators.h"

#include <QStringList>
#include <QTextStream>

namespace tushu::admin {

QString importSheetUsage();

// import-sheet FILE --table books|periodicals|readers|precatalogue|contents [--check]
// [--good-rows]: the mapping, every problem (one line each) and the result. --check writes
// nothing; without it a file with problems is written only with --good-rows. Exit code 0
// when every row is (or would be) imported, 3 when rows have problems, 1 on an error,
// 2 for a wrong command line.
int importSheetCommand(Database &db, const Operator &actor, QStringList args, QTextStream &out, QTextStream &err);

} // namespace tushu::admin
