#pragma once

// The next free record numbers of a kind for an import that stores many records in one
// transaction.

#include "database.h"
#include "numbering.h"

#include <QSet>
#include <QString>

namespace tushu {

// The next free record numbers of a kind, as takeNextNumber hands them out, checked
// against the table in chunks instead of one query per number. Numbers compare without
// regard to case unless the pool is told otherwise (reader numbers keep their case).
class NumberPool {
public:
    NumberPool(Database &db, NumberKind kind, const QString &table, const QString &column, bool caseless = true);

    // The next number not taken; the counter does not move.
    QString peek();
    void consume() { ++m_settings.counter; }
    // A number that is not to be handed out (one the import stores as it is).
    void reserve(const QString &number) { m_taken.insert(key(number)); }
    qint64 counter() const { return m_settings.counter; }
    bool moved() const { return m_settings.counter != m_first; }

private:
    void refill();
    QString key(const QString &number) const { return m_caseless ? number.toUpper() : number; }

    Database &m_db;
    QString m_table;
    QString m_column;
    bool m_caseless;
    NumberSettings m_settings;
    qint64 m_first;
    qint64 m_checkedUpTo = 0;
    QSet<QString> m_taken;
};

} // namespace tushu
