/*
 * Builds the search over the extended catalogue table, matching one key column exactly or as a
 * LIKE match anywhere in it.
 */
#include "extended_catalogue.h"

namespace tushu::periodicals {

query::RecordQuery extendedSearch(ExtendedKey key, const QString &text, bool fuzzy)
{
    // The array is indexed by the enum's value, so its order must follow ExtendedKey.
    static const char *const columns[] = {"ISSN", "拼音", "期刊名称", "统一刊号"};
    const QString column = quoteIdentifier(QString::fromUtf8(columns[int(key)]));
    query::RecordQuery q;
    q.columns = QStringLiteral("*");
    q.from = quoteIdentifier(QStringLiteral("masterdbqk"));
    if (fuzzy)
        q.where(
            {column + QStringLiteral(" like ? escape '\\'"), {QLatin1Char('%') + likeEscape(text) + QLatin1Char('%')}});
    else
        q.where({column + QStringLiteral("=?"), {text}});
    return q;
}

} // namespace tushu::periodicals
