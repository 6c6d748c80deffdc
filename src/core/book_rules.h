#pragma once

#include "database.h"
#include "money.h"

namespace tushu {

// The price in a price text: the first decimal number before the first "," or ";"
// ("CNY56.00(全2册)" gives 56.00, "25.00元,精装" gives 25.00); zero when there is none.
Money priceInText(const QString &text);

// The next accession number (种次号) of a class: the number of titles the class holds
// (books grouped by the title-count columns) plus one; "1" when that cannot be counted.
QString nextAccessionNumber(Database &db, const QString &classCode, const QString &titleColumns);

// The call number of a class and accession number: code/number.
QString callNumber(const QString &classCode, const QString &accession);

} // namespace tushu
