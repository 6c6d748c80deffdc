#pragma once

// The first start in a folder that holds no library yet (as after installing the program):
// the offer to make one, with the embedded database.

#include <QString>

namespace tushu::app {

// Asks whether to make a library in the folder when it has no configuration file, and makes
// it on a yes (the login then asks for the first operator). True when the folder holds a
// library afterwards; false on a no, or when making it failed (the reason shown).
bool offerNewLibrary(const QString &home);

} // namespace tushu::app
