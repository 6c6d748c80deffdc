/*
 * Hands out record numbers for a bulk import without one query per number. The counter from the
 * numbering settings is moved past each number found taken, and taken numbers are fetched from the
 * table 1000 at a time. reserve adds numbers the import stores as they are, and moved() with
 * counter() lets a caller write the counter back.
 */
#include "number_pool.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

namespace tushu {

NumberPool::NumberPool(Database &db, NumberKind kind, const QString &table, const QString &column, bool caseless)
    : m_db(db),
      m_table(table),
      m_column(column),
      m_caseless(caseless),
      m_settings(readNumberSettings(db, kind)),
      m_first(m_settings.counter)
{
}

// m_checkedUpTo starts at 0, so the first call with a non-negative counter always queries. Later
// calls query again only when the counter passes the end of the chunk already checked.
QString NumberPool::peek()
{
    for (;;) {
        if (m_settings.counter >= m_checkedUpTo)
            refill();
        const QString number = formatNumber(m_settings);
        if (!m_taken.contains(key(number)))
            return number;
        ++m_settings.counter;
    }
}

void NumberPool::refill()
{
    constexpr int kChunk = 1000;
    NumberSettings s = m_settings;
    const QString first = formatNumber(s);
    s.counter += kChunk - 1;
    const QString last = formatNumber(s);
    QSqlQuery found;
    if (first.size() == last.size()) {
        // Numbers of one width differ only in their digits: the chunk is a range of
        // the number index (what else lies in it is never asked for).
        found = m_db.exec(QStringLiteral("select %1 from %2 where %1 between ? and ?")
                              .arg(quoteIdentifier(m_column), quoteIdentifier(m_table)),
            {first, last});
    } else {
        // The chunk crosses a change of width, so a string range would not follow numeric order.
        // The 1000 numbers are listed one by one instead.
        s = m_settings;
        QStringList marks;
        QVariantList numbers;
        for (int i = 0; i < kChunk; ++i, ++s.counter) {
            marks << QStringLiteral("?");
            numbers << formatNumber(s);
        }
        found = m_db.exec(QStringLiteral("select %1 from %2 where %1 in (%3)")
                              .arg(quoteIdentifier(m_column), quoteIdentifier(m_table), marks.join(QLatin1Char(','))),
            numbers);
    }
    while (found.next())
        m_taken.insert(key(found.value(0).toString()));
    // The next refill starts where this chunk ends.
    m_checkedUpTo = m_settings.counter + kChunk;
}

} // namespace tushu
