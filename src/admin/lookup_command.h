#pragma once

#include "data_module.h"

#include <QStringList>
#include <QTextStream>

namespace tushu::admin {

// lookup ISBN... [--source NAME]...
// Looks each ISBN up in every source of the library (or the sources named) and prints one
// tab-separated line per record: source, ISBN, title, author, publisher, price, class; and
// "source ISBN 未找到" for an ISBN a source does not know. Nothing is written anywhere.
// Exit code 0 when every ISBN was found somewhere, 1 when one was not, 2 for wrong arguments.
int lookupCommand(Tdm &dm, QStringList args, QTextStream &out, QTextStream &err);
QString lookupUsage();

} // namespace tushu::admin
