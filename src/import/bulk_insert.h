#pragma once

// Many rows into one table inside the caller's transaction, the way each engine takes them
// fastest. On SQLite one prepared single-row insert runs again for every row: nothing is
// parsed twice and a statement changes one row, so no statement journal is written for it.
// On PostgreSQL the rows of a batch go to the server as one bound JSON text that
// json_populate_recordset turns back into rows of the table: one round trip for a
// thousand rows, the values converted by the columns' own input functions.

#include "database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tushu {

class BulkInsert {
public:
    // columns: the insert's columns, names of the table. literals: for each column either
    // empty (the row's value is bound) or an SQL constant of the program's own written in
    // place of a value; an empty list binds every column.
    BulkInsert(Database &db, const QString &table, const QStringList &columns, const QStringList &literals = {},
        int rowsPerStatement = 1000);

    // A row, one value per column (those of literal columns are not read). SQLite writes it
    // at once; PostgreSQL when the batch is full. Throws DbError; the rows held back are
    // then dropped.
    void add(const QVariantList &values);
    // Writes the rows held back. Throws DbError; they are dropped all the same.
    void flush();
    // Drops the rows held back without writing them.
    void discard()
    {
        m_json.clear();
        m_held = 0;
    }
    int held() const { return m_held; }

private:
    Database &m_db;
    QList<int> m_bound; // the columns whose values go to the server, in the insert's order
    QStringList m_names; // on SQLite their placeholders
    QStringList m_keys; // on PostgreSQL their JSON keys, quoted and followed by ':'
    PreparedStatement m_statement;
    QString m_json; // the rows held back, as the elements of a JSON array
    int m_held = 0;
    int m_rowsPerStatement;
};

} // namespace tushu
