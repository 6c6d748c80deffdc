#pragma once

// Catalogue rows written out as ISO 2709 CNMARC records, through the same mapping
// table the import reads: each mapping row with a target column puts that column's
// value into its tag and subfield.

#include "marc_import.h"

#include <QIODevice>

namespace tushu {

struct MarcExportResult {
    int written = 0;
    int refused = 0; // rows whose record could not be written (a field too long)
    QStringList reasons; // the first few, for a log
};

// One catalogue row as a record: the CNMARC leader, 001 = the row's number (its ID for
// pre-catalogued titles), 005 = now, then the mapped values grouped by tag in tag
// order. A price goes out as "CNY" + amount. Empty values are left out.
TMarcCategory exportCategory();

// Writes every row of the kind's table (书籍预编 for PreCatalogue) in ID order. Needs 系统管理.
MarcExportResult exportMarc(Database &db, const Operator &actor, const MarcMapping &mapping, MarcImportTarget target,
    MarcCharset charset, QIODevice &out, const MarcProgress &progress = {});

} // namespace tushu
