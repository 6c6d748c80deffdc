#pragma once

#include "library.h"

#include <QStringList>
#include <QTextStream>
#include <functional>

// Growing from one desk to several: the library's database on a PostgreSQL server.
//   init --server HOST[:PORT] --database NAME --user USER [--operator NAME]
//   move-to-server --server HOST[:PORT] --database NAME --user USER
//   connect --server HOST[:PORT] --database NAME --user USER
// The server's password comes from $PGPASSWORD or ~/.pgpass (the driver reads them, nothing
// is written down), else from the first line of standard input (then kept as pw in the
// configuration, which only its owner may read); never from the command line.
bool isServerCommand(const QString &command, const QStringList &args);
int runServerCommand(const tushu::Library &library, const QString &command, const QStringList &args, QTextStream &out,
    QTextStream &err, const std::function<QString()> &operatorPassword);
// The usage lines of the commands.
QString serverUsage();
