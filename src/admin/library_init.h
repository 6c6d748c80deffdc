#pragma once

#include "data_module.h"

#include <QTextStream>
#include <memory>

// Makes the library folder owner-only with its folders, its configuration (when it has none) and
// the shipped label templates: the first step of init, and of connect on a desk that has no library.
bool prepareLibraryFolder(const tushu::Library &library, QTextStream &out, QTextStream &err);

// Makes a library in the folder: the folder as above, then the database its configuration names
// (the embedded file unless it names a server) with every table. A database that has its tables
// is left as it is. Gives the data module over it; nullptr, with the reason on err, on failure.
// What it made is said on out.
std::unique_ptr<tushu::Tdm> initLibrary(const tushu::Library &library, QTextStream &out, QTextStream &err);
