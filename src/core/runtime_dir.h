// (no caption of its own): the private folder Qt keeps its run-time files in.
#pragma once

#include <QString>

namespace tushu {

// Qt's GUI side wants $XDG_RUNTIME_DIR (a folder only the user can enter) and prints
// "QStandardPaths: XDG_RUNTIME_DIR not set" on every start without it, as on a desk
// started without a login session. When it is not set, this makes one for the user under
// the temporary folder (mode 0700, the user's own, not a link) and names it in the
// environment; when no such folder can be had the variable stays unset. Call before the
// application object is made. Returns the folder named, or "" when none was.
QString ensurePrivateRuntimeDir();

} // namespace tushu
