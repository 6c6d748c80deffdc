#pragma once

#include "library.h"

#include <QStringList>
#include <functional>

// The desk operations for scripts: lend, return and renew, through the same logic
// as the circulation windows, and the overdue lists.
//   lend   [--periodicals] OPERATOR READER BOOK...
//   return [--periodicals] OPERATOR READER BOOK...
//   renew  [--periodicals] OPERATOR READER BOOK...
//   overdue [--periodicals]
// With --periodicals the numbers are 期刊编号 and the periodical desks' rules apply;
// overdue prints the overdue list, tab-separated, a title line first.
bool isDeskCommand(const QString &command);
int runDeskCommand(const tushu::Library &library, const QString &command, const QStringList &args,
    const std::function<QString()> &password);
