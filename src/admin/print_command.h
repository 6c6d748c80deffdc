#pragma once

#include "database.h"
#include "library.h"

#include <QStringList>
#include <QTextStream>

namespace tushu::admin {

// print books|periodicals|readers|items|custom --template NAME [--condition-name SAVED] --pdf FILE
// The labels of a template over the records (all of them, or those of a condition saved
// with the query builder) as a PDF file, through the same drawing as the print screens.
int printCommand(const Library &library, Database &db, QStringList args, QTextStream &out, QTextStream &err);
QString printUsage();

} // namespace tushu::admin
