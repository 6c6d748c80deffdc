#pragma once

// tushu-admin reader-password: sets a reader's password for the library's web side.

#include "library.h"

#include <QStringList>
#include <QTextStream>
#include <functional>

namespace tushu::admin {

QString readerPasswordUsage();

// reader-password READER: the password from $TUSHU_PASSWORD, else the first line of standard
// input (what `password` returns). Whoever runs the command holds the library folder and its
// database: it acts with 基本操作 as the program's own operator. Ends the reader's web
// sessions. Exit code 0 when set, 1 on an error (the system's message on err), 2 for a wrong
// command line.
int readerPasswordCommand(const Library &library, const QStringList &args, const std::function<QString()> &password,
    QTextStream &out, QTextStream &err);

} // namespace tushu::admin
