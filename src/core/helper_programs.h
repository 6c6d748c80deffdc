#pragma once

#include <QString>

namespace tushu {

// The small programs that run a third-party parser (libfreexl, libyaz) in a process of their
// own, so that nothing a file or a peer sends can end the program. An installed program finds
// them in ../libexec/tushu (or beside itself); a program run from its build folder finds them
// where the build put them.
// Empty when the program is nowhere to be found.
QString helperProgram(const QString &name);

} // namespace tushu
