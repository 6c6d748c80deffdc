#pragma once

// tushu-admin reader-password: sets a reader's password for the library's web side.

#include "database.h"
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
// The frame of a command that sets the password of one name: the command line (the name
// alone), the password, the library, then set(db, name, password); the same exit codes.
int passwordCommand(const Library &library, const QStringList &args, const std::function<QString()> &password,
    const QString &usage, const std::function<void(Database &, const QString &, const QString &)> &set,
    QTextStream &out, QTextStream &err);

int readerPasswordCommand(const Library &library, const QStringList &args, const std::function<QString()> &password,
    QTextStream &out, QTextStream &err);

} // namespace tushu::admin
