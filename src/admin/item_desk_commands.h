#pragma once

#include "library.h"

#include <QStringList>
#include <functional>

// The item desks for scripts, through the same logic as the item lending and return windows:
//   lend --items   OPERATOR READER ITEM...
//   return --items OPERATOR READER ITEM...
// True when the arguments of a desk command ask for items (the option is taken out).
bool takeItemsOption(QStringList &args);
int runItemDeskCommand(const tushu::Library &library, const QString &command, const QStringList &args,
    const std::function<QString()> &password);
