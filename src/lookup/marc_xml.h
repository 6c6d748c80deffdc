#pragma once

#include "marc.h"

#include <QByteArray>
#include <QList>

namespace tushu::lookup {

// The largest MARCXML text read from the network.
inline constexpr qsizetype kMaxXmlBytes = 2 * 1024 * 1024;

// Reads the MARCXML records of a text (a <record>, a <collection> of them, or records inside
// an SRU response) into CNMARC or MARC 21 records, the variant told by the first 200 or 245
// field. The text is data only: a document type declaration, an entity of its own, more than
// kMaxXmlBytes, or anything that does not parse gives no records. At most maxRecords records.
QList<TMarc> recordsFromMarcXml(const QByteArray &xml, int maxRecords = 50);

} // namespace tushu::lookup
