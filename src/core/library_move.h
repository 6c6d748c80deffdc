#pragma once

#include "database.h"
#include "money.h"

#include <QMap>
#include <QString>
#include <functional>
#include <vector>

namespace tushu {

// What a server database holds, seen by a desk that wants to use it.
enum class ServerContents {
    Empty, // no table at all: ready for a new library or a move
    Library, // a library of this program
    Foreign, // tables of some other program
};
ServerContents inspectServer(Database &db);

// Refuses (Error) a database that holds no library of this program, or one whose schema
// is newer than this program knows.
void checkServerLibrary(Database &db);

// How far a move has got: the table being copied, the rows copied of it, the rows it has.
using MoveProgress = std::function<void(const QString &table, qint64 done, qint64 total)>;

// What a move copied and compared.
struct MoveReport {
    struct Table {
        QString name;
        qint64 rows = 0;
    };
    std::vector<Table> tables;
    qint64 rows = 0;
    // "table.column" and the sum both databases agree on.
    QMap<QString, Money> moneySums;
    // Readers holding open loans (books, periodicals, items), compared loan by loan count.
    qint64 readersWithLoans = 0;
    // Tables of source that are no part of a library (made by hand or by another program):
    // not copied; they stay in the embedded file.
    QStringList otherTables;
};

// Copies every table of the library in source into the empty database target in one
// transaction of each: the schema is made in target, every row is copied with its key,
// the key sequences continue past the highest key source ever gave, and pictures, dates
// and money keep their values. Before target commits, the copy is compared with source:
// rows per table, the sum of every money column, the open loans of every reader. Source
// is only read (its writers wait until the copy is done). On any failure target is rolled
// back to empty and Error says why.
MoveReport copyLibrary(Database &source, Database &target, const MoveProgress &progress = {});

// Drops the tables of a library from target, leaving it empty again.
void dropLibraryTables(Database &target);

} // namespace tushu
