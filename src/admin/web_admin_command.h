#pragma once

// tushu-admin web-admin: sets the password of a web administrator of the library's web side.

#include "library.h"

#include <QStringList>
#include <QTextStream>
#include <functional>

namespace tushu::admin {

QString webAdminUsage();

// web-admin NAME: the password from $TUSHU_PASSWORD, else the first line of standard input
// (what `password` returns); adds the administrator when there is none of that name, and
// ends his web sessions. Exit code 0 when set, 1 on an error (the system's message on err),
// 2 for a wrong command line.
int webAdminCommand(const Library &library, const QStringList &args, const std::function<QString()> &password,
    QTextStream &out, QTextStream &err);

} // namespace tushu::admin
