#pragma once

#include "database.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tushu {

class IniFile;

// The first administrator of the library's web side, the one row a new `userlogin` gets.
// The web side reads the password as it is stored; the library changes it before the web
// side goes live.
struct WebAdministrator {
    QString user;
    QString password;
    friend bool operator==(const WebAdministrator &, const WebAdministrator &) = default;
};
// From the settings: [web] user and password, "超级用户" and "36036" (what the web side
// expects of a new library) when they are not set.
WebAdministrator webAdministrator(const IniFile &ini);
// The web side's administrators as `userlogin` holds them, in the order they were added.
QList<WebAdministrator> webAdministrators(Database &db);

// The kinds a column can be; each engine gets its own type for each kind.
enum class ColKind {
    AutoId, // integer key given by the database
    Integer, // nullable integer (links such as 书籍索引)
    Counter, // integer NOT NULL DEFAULT 0
    Money, // yuan with two decimals, NOT NULL DEFAULT 0
    Number, // a decimal figure such as a percentage
    Date, // calendar date (text yyyy-MM-dd on SQLite)
    DateTime, // date and time (text yyyy-MM-dd hh:mm:ss on SQLite)
    Text, // text, optionally with a length
    LongText, // unbounded text
    Bool, // NOT NULL DEFAULT false
    Image, // picture bytes
};

struct ColumnDef {
    const char *name;
    ColKind kind;
    int length = 0; // for Text: 0 = unbounded
    // Never listed, queried, exported or imported (a password's hash).
    bool secret = false;
};

struct IndexDef {
    std::vector<const char *> columns;
    bool unique = false;
    // A one-column index for searches that ignore the case of letters: NOCASE on SQLite
    // (serves like 'x%' and = ... collate nocase), upper(column) on PostgreSQL. Unique and
    // caseless: no two values that differ only in case (the record numbers).
    bool caseless = false;
    // Besides its index, a one-column structure for searches of a text anywhere in the column
    // (like '%x%'): an FTS5 trigram table kept by triggers on SQLite, a pg_trgm index on
    // PostgreSQL (where the server offers the extension). Either serves texts of three
    // characters and more; shorter ones read the table.
    bool substring = false;
    // A name of its own, for an index of many columns whose generated name would pass
    // PostgreSQL's 63 bytes (and so be cut short, perhaps to another index's name).
    const char *name = nullptr;
};

struct TableDef {
    const char *name;
    std::vector<ColumnDef> columns;
    std::vector<IndexDef> indexes;
};

// The schema version a new database is created at. 2: the record numbers are unique
// without regard to case. 3: online renewals (参数设置.网上续借次数, 网上续借), readers' web
// passwords, web sessions and failed log-ins. 4: the web side's pages, announcements,
// reviews and who topped them, and its administrators' hashed passwords and sessions; the
// finished loans of a book by date.
constexpr int kSchemaVersion = 4;

// Every table of the business database, in creation order.
const std::vector<TableDef> &schemaTables();
const TableDef *findTable(const QString &name);
// True for a secret column of a table of the schema.
bool isSecretColumn(const QString &table, const QString &column);

// The DDL of one table (create table, then its indexes) for an engine.
QStringList createTableStatements(const TableDef &table, Database::Kind kind);

// The FTS5 table that serves substring searches of a column on SQLite (its rowid is the
// row's ID; match a phrase in double quotes), and whether the database has it.
QString substringSearchTable(const QString &table, const QString &column);
bool hasSubstringSearch(Database &db, const QString &table, const QString &column);
// Its companion for texts of two characters, which trigrams cannot find: an FTS5 table of
// the column's character pairs (bigramTokens(), kept by triggers), where a pair is found
// by matching its one token.
QString pairSearchTable(const QString &table, const QString &column);
bool hasPairSearch(Database &db, const QString &table, const QString &column);
// True for the tables of those search structures (and their FTS5 shadow tables).
bool isSearchStructure(const QString &table);

// Creates every table and index and stores the schema version, in one transaction: the
// empty tables of a library whose rows come from elsewhere.
void createTables(Database &db);
// Creates every table and index and installs what a new library ships with, in one
// transaction; with a web administrator, `userlogin` gets him.
void createSchema(Database &db, const std::optional<WebAdministrator> &web = std::nullopt);
// Adds whatever tables, columns and indexes an older database lacks, in one transaction;
// returns what it added. Running it again changes nothing. `联系我们` gets its first page and,
// with a web administrator, `userlogin` gets him, each only while the table is empty.
// Refuses (Error, nothing changed) a database of a newer program (a schema version above
// kSchemaVersion), and while two records hold numbers that differ only in case, naming
// them and saying what to do.
QStringList upgradeSchema(Database &db, const std::optional<WebAdministrator> &web = std::nullopt);
// The refusal of a database newer than the program.
QString newerSchemaMessage(int stored);
// "table.column" for each table or column of the schema that the database lacks.
QStringList missingSchemaItems(Database &db);
// The version stored in the database (0 when it has no version table).
int storedSchemaVersion(Database &db);

// Inserts the shipped defaults (one-row settings, value lists, reader types,
// class tree, MARC mappings); tables that hold rows already are left alone.
void installDefaults(Database &db);

// The nine value-list tables of the data dictionary.
const QStringList &valueListTables();

} // namespace tushu
