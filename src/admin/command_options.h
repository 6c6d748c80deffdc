#pragma once

// The options of tushu-admin's commands, taken out of the argument list one by one, so
// that what remains is the command's positional arguments.

#include <QStringList>

namespace tushu::admin {

// Removes "--name VALUE" (or "--name=VALUE") from args and returns VALUE; empty when absent.
QString takeOption(QStringList &args, const QString &name);

// Removes every "--name" from args; true when there was one.
bool takeFlag(QStringList &args, const QString &name);

} // namespace tushu::admin
