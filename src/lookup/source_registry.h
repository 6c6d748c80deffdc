#pragma once

#include "data_module.h"
#include "lookup_source.h"

#include <memory>
#include <vector>

namespace tushu::lookup {

// The sources a library has, by name: local (书籍资料), precatalogue (书籍预编), allmarc and
// masternew when connected, the online services whose addresses are set, and each Z39.50/SRU
// target by its name. The order is the order of the ISBN look-up chain.
QStringList sourceNames(const Tdm &dm);

// The source of a name; nullptr when the library does not have it (not connected, no address).
std::unique_ptr<LookupSource> makeSource(Tdm &dm, const QString &name);

// The backup services of the entry dialogs, in order: the MARC search service when its address
// is set, then the Z39.50/SRU targets.
QStringList backupServiceNames(Tdm &dm);

// The sources of the names (every one of sourceNames() when names is empty). Throws Error
// naming a source the library does not have.
std::vector<std::unique_ptr<LookupSource>> makeSources(Tdm &dm, const QStringList &names);

} // namespace tushu::lookup
