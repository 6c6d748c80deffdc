#pragma once

#include "database.h"
#include "operators.h"
#include "record_query.h"

#include <optional>

namespace tushu::catalogue {

// A row of 出版社: the publisher's ISBN prefix ("7-" and the publisher code), name and place.
struct Publisher {
    qint64 id = 0;
    QString isbn;
    QString name;
    QString place;
};

// The publisher list of the maintenance screen and the picker: prefixes containing
// isbnPart and names containing namePart (either may be empty), in prefix order.
query::RecordQuery publisherQuery(Database::Kind kind, const QString &isbnPart, const QString &namePart);
std::optional<Publisher> loadPublisher(Database &db, qint64 id);

// Adds or changes a publisher (id 0 adds); gives its ID. Refuses an empty prefix
// ("请输入ISBN！", field ISBN) and an empty name ("请输入出版社名称！", field 出版社名称).
// Spaces are taken out of the prefix, since look-ups match it exactly. Needs 系统设置.
qint64 savePublisher(Database &db, const Operator &actor, const Publisher &p);
void deletePublisher(Database &db, const Operator &actor, qint64 id);

// The prefix a Chinese ISBN's publisher is filed under ("7-" + code), or empty when the
// text is no Chinese ISBN (978-7..., or ten characters starting with 7) or its code length
// is unknown. Hyphens and spaces are ignored.
QString publisherPrefix(const QString &isbnText);
// The publisher of an ISBN by its prefix; nullopt when the prefix is not filed.
std::optional<Publisher> publisherForIsbn(Database &db, const QString &isbnText);

} // namespace tushu::catalogue
