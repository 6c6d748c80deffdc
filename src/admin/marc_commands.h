#pragma once

// The MARC commands of tushu-admin: import-marc, export-marc and marc-dump.

#include "database.h"
#include "marc.h"
#include "operators.h"

#include <QStringList>
#include <QTextStream>

namespace tushu::admin {

// The usage lines of the three commands.
QString marcUsage();

// marc-dump FILE [--charset auto|gbk|utf8]: every record of the file in line form, a
// blank line after each; a record that cannot be read is reported on err. Needs no database.
int marcDump(const QStringList &args, QTextStream &out, QTextStream &err);

// import-marc FILE [--periodicals | --precatalogue] [--no-price] [--no-accession]
// [--manual-numbers] [--charset auto|gbk|utf8]: the options of the import screens.
int importMarcCommand(Database &db, const Operator &actor, const QString &titleColumns, const QStringList &args,
    QTextStream &out, QTextStream &err);

// export-marc FILE [--periodicals | --precatalogue] [--charset gbk|utf8]
int exportMarcCommand(Database &db, const Operator &actor, const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace tushu::admin
