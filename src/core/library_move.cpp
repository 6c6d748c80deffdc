/*
 * Moves a library from one database into an empty one and proves the copy before keeping it.
 * copyLibrary() holds a transaction on each side, creates each bare table and streams its rows
 * through copyTable(). copyTable() converts every value to its column kind with copiedValue() and
 * hands it to a RowWriter: a many-row bound insert for an SQLite target, or one JSON document per
 * batch for a server. After the indexes are built, verify() and verifyOpenLoans() compare row
 * counts, money totals and open loans per reader, and any difference throws before the target
 * transaction commits. inspectServer(), checkServerLibrary() and dropLibraryTables() check or
 * clear a server library.
 */
#include "library_move.h"

#include "schema.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <memory>

namespace tushu {

namespace {

// The tables that hold open loans, each with its reader column.
const QStringList &openLoanTables()
{
    // Each of these tables has the reader column named by kReaderColumn; verifyOpenLoans()
    // compares them reader by reader.
    static const QStringList tables
        = {QStringLiteral("书籍借阅清单"), QStringLiteral("期刊借阅清单"), QStringLiteral("音像借阅清单")};
    return tables;
}

const QString kReaderColumn = QStringLiteral("读者索引");

// At most this many values go into one insert statement.
constexpr int kValuesPerStatement = 20000;
// A bound insert takes kValuesPerStatement / width rows, limited to 1..kRowsPerStatement. A
// 30-column table gets 666, capped to 500; a 100-column table gets 200.
constexpr int kRowsPerStatement = 500;

[[noreturn]] void refuseValue(
    const TableDef &t, const ColumnDef &c, const QVariant &key, const QVariant &value, const QString &what)
{
    // The message names the row by the value of the table's first column, so a single bad value
    // stops the whole move.
    throw Error(QStringLiteral("无法迁移：表“%1”中%2为 %3 的一行，“%4”的值“%5”不是%6，请先改正！")
                    .arg(QString::fromUtf8(t.name), QString::fromUtf8(t.columns.front().name), key.toString(),
                        QString::fromUtf8(c.name), value.toString(), what));
}

// A value read from source as the target's column takes it.
QVariant copiedValue(const TableDef &t, const ColumnDef &c, const QVariant &key, const QVariant &v)
{
    // An empty string counts as null for the numeric, date and bool kinds. Image and text kinds
    // test isNull() only, so an empty text stays an empty string.
    const bool null = v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    switch (c.kind) {
    case ColKind::AutoId:
    case ColKind::Integer:
    case ColKind::Counter: {
        // A null Counter becomes 0; the other integer kinds stay a typed null.
        if (null)
            return c.kind == ColKind::Counter ? QVariant(qint64(0)) : QVariant(QMetaType(QMetaType::LongLong));
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (!ok)
            refuseValue(t, c, key, v, QStringLiteral("整数"));
        return n;
    }
    case ColKind::Money:
        // Only string values are checked with Money::parse; any other type goes straight to
        // Money::fromVariant.
        if (!null && v.typeId() == QMetaType::QString && !Money::parse(v.toString()))
            refuseValue(t, c, key, v, QStringLiteral("金额"));
        return Money::fromVariant(v).toDb();
    case ColKind::Number: {
        if (null)
            return QVariant(QMetaType(QMetaType::Double));
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            refuseValue(t, c, key, v, QStringLiteral("数字"));
        return d;
    }
    case ColKind::Date: {
        if (null)
            return QVariant(QMetaType(QMetaType::QDate));
        const QDate d
            = v.typeId() == QMetaType::QDate ? v.toDate() : QDate::fromString(v.toString().left(10), Qt::ISODate);
        if (!d.isValid())
            refuseValue(t, c, key, v, QStringLiteral("日期"));
        return d;
    }
    case ColKind::DateTime: {
        if (null)
            return QVariant(QMetaType(QMetaType::QString));
        // Three forms are tried in order: ISO with milliseconds, "yyyy-MM-dd hh:mm:ss", and
        // finally a bare ISO date taken at midnight.
        QDateTime dt = v.typeId() == QMetaType::QDateTime ? v.toDateTime()
                                                          : QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(v.toString(), Qt::ISODate), QTime(0, 0));
        if (!dt.isValid())
            refuseValue(t, c, key, v, QStringLiteral("日期时间"));
        // As text: a server reads it as the local time it was written in.
        return dt.toString(
            dt.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case ColKind::Bool:
        return !null && v.toBool();
    case ColKind::Image:
        return v.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(v.toByteArray());
    case ColKind::Text:
    case ColKind::LongText:
        return v.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v.toString());
    }
    // Reached only for a kind outside the cases above.
    return v;
}

// The position of the table's key given by the database; -1 when it has none.
int autoIdColumn(const TableDef &t)
{
    for (size_t i = 0; i < t.columns.size(); ++i) {
        if (t.columns[i].kind == ColKind::AutoId)
            return int(i);
    }
    return -1;
}

// The highest key an SQLite table ever gave (deleted rows included); 0 when unknown.
qint64 highestKeyGiven(Database &db, const QString &table)
{
    // SQLite keeps sqlite_sequence only once an AUTOINCREMENT table exists. Its seq covers deleted
    // rows too, so keys already given are not handed out again.
    if (!db.isSqlite() || !db.hasTable(QStringLiteral("sqlite_sequence")))
        return 0;
    return db.scalar(QStringLiteral("select seq from sqlite_sequence where name=?"), {table}).toLongLong();
}

// Makes the next key target gives for the table next.
void continueKeysAt(Database &target, const TableDef &t, const ColumnDef &key, qint64 next)
{
    const QString table = QString::fromUtf8(t.name);
    if (target.isSqlite()) {
        // SQLite gives seq + 1 as the next key, so next − 1 is stored.
        target.exec(QStringLiteral("delete from sqlite_sequence where name=?"), {table});
        target.exec(QStringLiteral("insert into sqlite_sequence (name, seq) values (?, ?)"), {table, next - 1});
        return;
    }
    // setval with false makes the next nextval() return next itself. The table name is passed
    // quoted because pg_get_serial_sequence reads it as an identifier.
    target.exec(QStringLiteral("select setval(pg_get_serial_sequence(?, ?), ?, false)"),
        {quoteIdentifier(t.name), QString::fromUtf8(key.name), next});
}

struct TableCopy {
    qint64 rows = 0;
    // Indexed by column position; entries for columns that are not money stay zero.
    std::vector<Money> sums; // one per column; only the money columns count
};

QStringList quotedColumns(const TableDef &t)
{
    QStringList cols;
    for (const ColumnDef &c : t.columns)
        cols << quoteIdentifier(c.name);
    return cols;
}

// A batch is written once it holds this many bytes of pictures and texts.
constexpr qint64 kBytesPerBatch = 16 * 1024 * 1024;

// A rough size: two bytes per character or byte, and eight for any other value. It is only used to
// end a batch before it grows too large.
qint64 rowBytes(const QVariantList &row)
{
    qint64 bytes = 0;
    for (const QVariant &v : row) {
        if (v.typeId() == QMetaType::QByteArray)
            bytes += 2 * v.toByteArray().size();
        else if (v.typeId() == QMetaType::QString)
            bytes += 2 * v.toString().size();
        else
            bytes += 8;
    }
    return bytes;
}

// Where the copied rows of one table go, a batch at a time.
class RowWriter {
public:
    virtual ~RowWriter() = default;
    // Adds a row; true when the batch is full and wants a flush.
    bool add(const QVariantList &row)
    {
        append(row);
        m_bytes += rowBytes(row);
        // A batch is full at batchRows() rows or at kBytesPerBatch bytes, whichever comes first.
        return ++m_rows >= batchRows() || m_bytes >= kBytesPerBatch;
    }
    // Writes the rows added since the last flush.
    void flush()
    {
        // An empty flush writes nothing but still resets both counters.
        if (m_rows > 0)
            write(m_rows);
        m_rows = 0;
        m_bytes = 0;
    }

protected:
    virtual int batchRows() const = 0;
    virtual void append(const QVariantList &row) = 0;
    virtual void write(int rows) = 0;

private:
    int m_rows = 0;
    qint64 m_bytes = 0;
};

// Rows as bound values of a many-row insert (the embedded engine).
class BoundRowWriter : public RowWriter {
public:
    BoundRowWriter(Database &db, const TableDef &t)
        : m_db(db), m_table(t), m_batch(std::clamp(kValuesPerStatement / int(t.columns.size()), 1, kRowsPerStatement))
    {
    }

protected:
    int batchRows() const override { return m_batch; }
    void append(const QVariantList &row) override { m_pending += row; }
    void write(int rows) override
    {
        // Only the last, partial batch is smaller than m_batch, and it gets a one-off statement.
        // Full batches share one statement, prepared on the first full batch. m_pending holds rows
        // × width values in placeholder order.
        if (rows < m_batch) {
            m_db.exec(statement(rows), m_pending);
        } else {
            if (!m_prepared) {
                m_full = m_db.prepare(statement(m_batch));
                m_prepared = true;
            }
            for (int i = 0; i < m_pending.size(); ++i)
                m_full.bind(i, m_pending.at(i));
            m_full.exec();
            // finish() releases the results, so the same statement can run again for the next
            // batch.
            m_full.finish();
        }
        m_pending.clear();
    }

private:
    QString statement(int rows) const
    {
        const QStringList cols = quotedColumns(m_table);
        const QString one = QLatin1Char('(') + QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(','))
            + QLatin1Char(')');
        return QStringLiteral("insert into %1 (%2) values %3")
            .arg(quoteIdentifier(m_table.name), cols.join(QLatin1Char(',')),
                QStringList(rows, one).join(QLatin1Char(',')));
    }
    Database &m_db;
    const TableDef &m_table;
    const int m_batch;
    PreparedStatement m_full;
    bool m_prepared = false;
    QVariantList m_pending;
};

// Rows as one bound JSON document a batch, unpacked by the server into the table's row
// type: one value to bind and to parse instead of thousands.
class JsonRowWriter : public RowWriter {
public:
    JsonRowWriter(Database &db, const TableDef &t) : m_table(t)
    {
        const QString cols = quotedColumns(t).join(QLatin1Char(','));
        // json_populate_recordset matches JSON keys to the table's column names, which is why
        // append() keys each value by its column name.
        m_insert = db.prepare(QStringLiteral("insert into %1 (%2) select %2 from json_populate_recordset(null::%1, ?)")
                                  .arg(quoteIdentifier(t.name), cols));
        for (const ColumnDef &c : t.columns)
            m_names << QString::fromUtf8(c.name);
    }

protected:
    // A fixed 2000 rows whatever the width; the byte limit in add() can still end a batch sooner.
    int batchRows() const override { return 2000; }
    void append(const QVariantList &row) override
    {
        QJsonObject o;
        for (int i = 0; i < row.size(); ++i)
            o.insert(m_names.at(i), jsonValue(m_table.columns[i].kind, row.at(i)));
        m_rows.append(o);
    }
    void write(int) override
    {
        // The whole batch is bound as a single compact JSON text.
        m_insert.bind(0, QString::fromUtf8(QJsonDocument(m_rows).toJson(QJsonDocument::Compact)));
        m_insert.exec();
        m_insert.finish();
        m_rows = QJsonArray();
    }

private:
    static QJsonValue jsonValue(ColKind kind, const QVariant &v)
    {
        if (v.isNull())
            return QJsonValue::Null;
        switch (kind) {
        case ColKind::AutoId:
        case ColKind::Integer:
        case ColKind::Counter:
            return v.toLongLong();
        case ColKind::Number:
            return v.toDouble();
        case ColKind::Bool:
            return v.toBool();
        case ColKind::Date:
            return v.toDate().toString(Qt::ISODate);
        case ColKind::Image:
            // bytea's hex input form
            return QString(QStringLiteral("\\x") + QString::fromLatin1(v.toByteArray().toHex()));
        default:
            // Money, DateTime, text and any other kind go as their text form.
            return v.toString();
        }
    }
    const TableDef &m_table;
    QStringList m_names;
    PreparedStatement m_insert;
    QJsonArray m_rows;
};

TableCopy copyTable(Database &source, Database &target, const TableDef &t, const MoveProgress &progress)
{
    const QString name = QString::fromUtf8(t.name);
    const QString table = quoteIdentifier(t.name);
    const int width = int(t.columns.size());
    // The count is read first so progress can show the total before any rows move.
    const qint64 total = source.scalar(QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
    if (progress)
        progress(name, 0, total);

    const QStringList cols = quotedColumns(t);
    const int key = autoIdColumn(t);
    // Rows are read in key order when the table has a key.
    QSqlQuery rows = source.exec(QStringLiteral("select %1 from %2%3")
                                     .arg(cols.join(QLatin1Char(',')), table,
                                         key >= 0 ? QStringLiteral(" order by ") + cols.at(key) : QString()));
    std::unique_ptr<RowWriter> writer;
    if (target.isSqlite())
        writer = std::make_unique<BoundRowWriter>(target, t);
    else
        writer = std::make_unique<JsonRowWriter>(target, t);
    TableCopy copy;
    copy.sums.resize(width);
    qint64 maxKey = 0;
    qint64 inBatch = 0;
    QVariantList row;
    row.reserve(width);
    const auto flush = [&] {
        writer->flush();
        // copy.rows grows only after the writer has flushed, so progress reports rows actually
        // written.
        copy.rows += inBatch;
        inBatch = 0;
        if (progress)
            progress(name, copy.rows, total);
    };
    while (rows.next()) {
        // A table without a key uses its first column to name a row in error messages.
        const QVariant rowKey = rows.value(std::max(key, 0));
        row.clear();
        for (int i = 0; i < width; ++i) {
            const ColumnDef &c = t.columns[i];
            const QVariant v = copiedValue(t, c, rowKey, rows.value(i));
            // The sum uses the converted value, so it matches what the target holds.
            if (c.kind == ColKind::Money)
                copy.sums[i] += Money::fromVariant(v);
            row << v;
        }
        ++inBatch;
        if (key >= 0)
            maxKey = std::max(maxKey, rowKey.toLongLong());
        if (writer->add(row))
            flush();
    }
    // Writes the last, partial batch.
    if (inBatch > 0)
        flush();
    if (key >= 0)
        continueKeysAt(target, t, t.columns[key], std::max(maxKey, highestKeyGiven(source, name)) + 1);
    return copy;
}

[[noreturn]] void mismatch(const QString &what)
{
    // Throws, so copyLibrary() never reaches its commit.
    throw Error(QStringLiteral("迁移后核对不符：%1。迁移已撤销，服务器数据库仍是空的。").arg(what));
}

QMap<QString, qint64> openLoansPerReader(Database &db, const QString &table)
{
    QMap<QString, qint64> out;
    QSqlQuery q = db.exec(QStringLiteral("select %1, count(*) from %2 group by %1")
                              .arg(quoteIdentifier(kReaderColumn), quoteIdentifier(table)));
    while (q.next())
        out.insert(q.value(0).toString(), q.value(1).toLongLong());
    return out;
}

// Compares target with what was copied and with source.
void verify(Database &source, Database &target, const TableDef &t, const TableCopy &copy, MoveReport &report)
{
    const QString name = QString::fromUtf8(t.name);
    const QString table = quoteIdentifier(t.name);
    // Counted again inside the held transaction, so source and copy.rows describe the same rows.
    const qint64 sourceRows = source.scalar(QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
    const qint64 targetRows = target.scalar(QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
    if (sourceRows != copy.rows || targetRows != copy.rows)
        mismatch(QStringLiteral("表“%1”本地 %2 行，服务器 %3 行").arg(name).arg(sourceRows).arg(targetRows));
    report.tables.push_back({name, copy.rows});
    report.rows += copy.rows;
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const ColumnDef &c = t.columns[i];
        if (c.kind != ColKind::Money)
            continue;
        const Money there = Money::fromVariant(
            target.scalar(QStringLiteral("select sum(%1) from %2").arg(quoteIdentifier(c.name), table)));
        const QString column = name + QLatin1Char('.') + QString::fromUtf8(c.name);
        if (there != copy.sums[i])
            mismatch(
                QStringLiteral("“%1”合计本地 %2，服务器 %3").arg(column, copy.sums[i].toString(), there.toString()));
        report.moneySums.insert(column, there);
    }
}

void verifyOpenLoans(Database &source, Database &target, MoveReport &report)
{
    QSet<QString> readers;
    for (const QString &table : openLoanTables()) {
        const QMap<QString, qint64> here = openLoansPerReader(source, table);
        const QMap<QString, qint64> there = openLoansPerReader(target, table);
        if (here != there) {
            QString reader;
            // Names the first differing reader: first among the source's readers, then among
            // readers found only in the target.
            for (auto it = here.cbegin(); it != here.cend() && reader.isEmpty(); ++it) {
                if (there.value(it.key()) != it.value())
                    reader = it.key();
            }
            for (auto it = there.cbegin(); it != there.cend() && reader.isEmpty(); ++it) {
                if (here.value(it.key()) != it.value())
                    reader = it.key();
            }
            mismatch(QStringLiteral("读者“%1”在“%2”中的未还记录本地 %3 条，服务器 %4 条")
                         .arg(reader, table)
                         .arg(here.value(reader))
                         .arg(there.value(reader)));
        }
        // A QSet, so a reader with open loans in two tables counts once.
        for (auto it = here.cbegin(); it != here.cend(); ++it)
            readers.insert(it.key());
    }
    report.readersWithLoans = readers.size();
}

// The tables of an embedded database that the library's schema does not know, leaving out
// the engine's own and the search structures the program keeps beside its tables.
QStringList unknownTables(Database &db)
{
    QStringList out;
    // Only an SQLite database is listed; for any other kind the list is empty.
    if (!db.isSqlite())
        return out;
    QSqlQuery q = db.exec(QStringLiteral("select name from sqlite_master where type='table' order by name"));
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (!findTable(name) && !name.startsWith(QLatin1String("sqlite_")) && !isSearchStructure(name))
            out << name;
    }
    return out;
}

} // namespace

ServerContents inspectServer(Database &db)
{
    // No tables gives Empty. Missing any of the five listed tables, or a stored version of 0 or
    // less, gives Foreign.
    if (!db.hasTables())
        return ServerContents::Empty;
    for (const char *table : {"schema_info", "管理员", "书籍资料", "读者资料", "系统信息"}) {
        if (!db.hasTable(QString::fromUtf8(table)))
            return ServerContents::Foreign;
    }
    return storedSchemaVersion(db) > 0 ? ServerContents::Library : ServerContents::Foreign;
}

void checkServerLibrary(Database &db)
{
    const QString name = db.pgParams().database;
    if (inspectServer(db) != ServerContents::Library)
        throw Error(QStringLiteral("数据库“%1”中没有本程序的图书馆！").arg(name));
    const int version = storedSchemaVersion(db);
    // Only a newer version is refused; an older one passes this check.
    if (version > kSchemaVersion)
        throw Error(QStringLiteral("数据库“%1”的版本是 %2，比本程序的版本 %3 新，请先更新本程序！")
                        .arg(name)
                        .arg(version)
                        .arg(kSchemaVersion));
}

MoveReport copyLibrary(Database &source, Database &target, const MoveProgress &progress)
{
    // The target must have no tables at all, not merely none of the library's.
    if (inspectServer(target) != ServerContents::Empty)
        throw Error(QStringLiteral("目标数据库不是空的：只能迁入一个没有任何表的数据库！"));
    const int version = storedSchemaVersion(source);
    const QStringList missing = missingSchemaItems(source);
    // The source must be exactly this program's version with no schema items missing.
    if (version != kSchemaVersion || !missing.isEmpty())
        throw Error(QStringLiteral("本地数据库的版本是 %1（本程序是 %2），请先运行 tushu-admin upgrade！")
                        .arg(version)
                        .arg(kSchemaVersion));

    // Desks wait while the copy is taken; nothing is written to source.
    Transaction hold(source);
    // The commit at the end is reached only after every check has passed.
    Transaction tx(target);
    // The rows go into bare tables; the indexes are built over them afterwards, which is
    // far quicker than keeping them up row by row.
    if (!target.isSqlite())
        target.exec(QStringLiteral("set local maintenance_work_mem to '256MB'"));
    std::vector<TableCopy> copies;
    const auto &tables = schemaTables();
    for (const TableDef &t : tables) {
        // The version row is made with the tables.
        if (QString::fromUtf8(t.name) == QLatin1String("schema_info")) {
            // An empty entry keeps copies aligned by index with tables; verify() skips it.
            copies.emplace_back();
            continue;
        }
        // Only the first statement runs here, making the bare table; createTables() adds the rest
        // after all rows are in.
        target.exec(createTableStatements(t, target.kind()).constFirst());
        copies.push_back(copyTable(source, target, t, progress));
    }
    createTables(target);
    MoveReport report;
    for (size_t i = 0; i < tables.size(); ++i) {
        if (QString::fromUtf8(tables[i].name) != QLatin1String("schema_info"))
            verify(source, target, tables[i], copies[i], report);
    }
    verifyOpenLoans(source, target, report);
    // Lists source tables outside the schema, which are not copied.
    report.otherTables = unknownTables(source);
    tx.commit();
    return report;
}

void dropLibraryTables(Database &target)
{
    Transaction tx(target);
    const auto &tables = schemaTables();
    // Tables are dropped in the reverse of schemaTables() order; on a server, cascade also drops
    // objects that depend on them.
    for (auto it = tables.rbegin(); it != tables.rend(); ++it)
        target.exec(QStringLiteral("drop table if exists %1%2")
                        .arg(quoteIdentifier(it->name), target.isSqlite() ? QString() : QStringLiteral(" cascade")));
    tx.commit();
}

} // namespace tushu
