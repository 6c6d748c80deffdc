#pragma once

// Many rows into one table inside the caller's transaction, the way each engine takes them
// fastest. On SQLite a prepared insert of many rows runs again for every batch, through the
// engine's own interface (the values bound as Qt would bind them); the caller keeps
// temporary storage in memory (BulkWriteSettings) for the statements' journals.
// On PostgreSQL the rows of a batch go to the server by COPY … FROM STDIN on the program's
// own connection: the values travel as data, apart from the statement, and the server
// converts them with the columns' own input functions.

#include "database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3_stmt;

namespace tushu {

class BulkInsert {
public:
    // columns: the insert's columns, names of the table. literals: for each column either
    // empty (the row's value is bound) or an SQL constant of the program's own written in
    // place of a value on SQLite (PostgreSQL takes the row's value of that column, which
    // must equal it); an empty list binds every column.
    BulkInsert(Database &db, const QString &table, const QStringList &columns, const QStringList &literals = {},
        int rowsPerStatement = 1000);
    ~BulkInsert();
    BulkInsert(const BulkInsert &) = delete;
    BulkInsert &operator=(const BulkInsert &) = delete;

    // A row, one value per column (those of literal columns are not read on SQLite), written
    // when the batch is full. Throws DbError; the rows held back are then dropped.
    void add(const QVariantList &values);
    // Writes the rows held back. Throws DbError; they are dropped all the same.
    void flush();
    // Drops the rows held back without writing them.
    void discard()
    {
        m_data.clear();
        m_values.clear();
        m_held = 0;
    }
    int held() const { return m_held; }

private:
    Database &m_db;
    QList<int> m_bound; // on SQLite the columns whose values are bound, in the insert's order
    QString m_head, m_tuple; // the insert and one row's placeholders
    sqlite3_stmt *m_statement = nullptr; // a full batch
    sqlite3_stmt *m_tail = nullptr; // the last, shorter one
    int m_tailRows = 0;
    QVariantList m_values; // the values of the rows held back
    sqlite3_stmt *sqliteStatement(int rows);
    QString m_copy; // on PostgreSQL the COPY statement
    int m_columns = 0;
    QByteArray m_data; // the rows held back, in COPY's text format
    int m_held = 0;
    int m_rowsPerStatement;
};

} // namespace tushu
