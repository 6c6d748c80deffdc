#pragma once

#include "library.h"

#include <QStringList>
#include <functional>

// The desk operations for scripts: lend, return and renew, through the same logic
// as the circulation windows.
//   lend   OPERATOR READER BOOK...
//   return OPERATOR READER BOOK...
//   renew  OPERATOR READER BOOK...
bool isDeskCommand(const QString &command);
int runDeskCommand(const tushu::Library &library, const QString &command, const QStringList &args,
    const std::function<QString()> &password);
