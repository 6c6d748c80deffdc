#pragma once

#include "database.h"
#include "record_query.h"

namespace tushu::periodicals {

// The periodicals of the extended catalogue (table masterdbqk of the masternew database,
// opened at start when the configuration key cqb is 1, on a server or as an SQLite file).

// The four search keys, in the screen's order: ISSN, 刊名拼音, 期刊名称, 统一刊号.
enum class ExtendedKey { Issn, Pinyin, Title, UnifiedNumber };

// The rows whose key column equals the text, or holds it anywhere when fuzzy. The text is
// searched as typed, blanks and all.
query::RecordQuery extendedSearch(ExtendedKey key, const QString &text, bool fuzzy);

} // namespace tushu::periodicals
