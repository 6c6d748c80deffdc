#pragma once

// tushu-admin import-classes: a library's full class table from a spreadsheet, through the
// logic of the class list screen.

#include "database.h"
#include "library.h"
#include "operators.h"

#include <QStringList>
#include <QTextStream>

namespace tushu::admin {

QString importClassesUsage();

// import-classes FILE: every row checked first, then ztfl and 图书类型 in one transaction,
// and the tree file rewritten. Exit code 0 when imported, 1 when refused (the rows named
// on stderr), 2 for a wrong command line.
int importClassesCommand(
    const Library &library, Database &db, const Operator &actor, QStringList args, QTextStream &out, QTextStream &err);

} // namespace tushu::admin
