/*
 * Stores and checks the records of an entry table through one EntryTable description, so the
 * periodical and the item screens share the same SQL and the same refusals. A screen starts from
 * newEntryValues or loadEntryValues, runs checkEntryValues to tidy and validate the hash, then
 * saves through insertEntry or updateEntry. Every statement is built from the table's column list
 * with quoted identifiers and bound parameters. Number clashes are caught in two ways:
 * entryNumberTaken asks before an update, and guardNumber turns a unique-index violation into the
 * same numberTaken FieldError.
 */
#include "entry_records.h"

#include "book_records.h"
#include "clock.h"
#include "numbering.h"
#include "pinyin.h"
#include "states.h"

#include <QRegularExpression>

namespace tushu::catalogue {

namespace {

// Joins the quoted column names with commas in t.columns order; the select of loadEntryValues and
// the insert of insertEntry both depend on that same order.
QString columnList(const EntryTable &t)
{
    QStringList cols;
    for (const QString &c : t.columns)
        cols << quoteIdentifier(c);
    return cols.join(QLatin1Char(','));
}

// A whole number ≥ 0 as typed, or nullopt.
std::optional<int> count(const QVariant &v)
{
    bool ok = false;
    // Trims before converting, so " 7 " gives 7; "1.5", "abc" and an empty text fail toInt and
    // give nullopt, and "-3" converts but fails the n >= 0 test.
    const int n = v.toString().trimmed().toInt(&ok);
    return ok && n >= 0 ? std::optional<int>(n) : std::nullopt;
}

// Runs a statement that may meet the unique index on the number.
template<class Fn> auto guardNumber(const EntryTable &t, Fn fn)
{
    // Passes on whatever fn returns: the new ID for insertEntry, the affected row count for
    // updateEntry. Any DbError other than a unique violation is rethrown unchanged.
    try {
        return fn();
    } catch (const DbError &e) {
        if (e.isUniqueViolation())
            throw entryNumberTakenError(t);
        throw;
    }
}

} // namespace

QHash<QString, QVariant> newEntryValues(const EntryTable &t)
{
    QHash<QString, QVariant> values;
    // Every column starts from what entryValueFromDb gives for a database null; the lines below
    // then override the columns a new record must not leave empty.
    for (const QString &c : t.columns)
        values.insert(c, entryValueFromDb(t.table, c, QVariant()));
    values.insert(t.price, QString());
    values.insert(QStringLiteral("入库时间"), Clock::today());
    values.insert(QStringLiteral("在馆状态"), state::kOnShelf);
    values.insert(t.total, 1);
    values.insert(t.onShelf, 1);
    return values;
}

QHash<QString, QVariant> loadEntryValues(Database &db, const EntryTable &t, qint64 id)
{
    QSqlQuery q = db.exec(
        QStringLiteral(R"(select %1 from %2 where "ID"=?)").arg(columnList(t), quoteIdentifier(t.table)), {id});
    // No row for the ID means the record was deleted after the list was read.
    if (!q.next())
        throw Error(t.gone);
    QHash<QString, QVariant> values;
    for (const QString &c : t.columns)
        values.insert(c, entryValueFromDb(t.table, c, q.value(c)));
    return values;
}

std::optional<qint64> entryIdByNumber(Database &db, const EntryTable &t, const QString &number)
{
    const QVariant id
        = db.scalar(QStringLiteral(R"(select "ID" from %1 where %2 order by "ID" limit 1)")
                        .arg(quoteIdentifier(t.table), sameNumberCondition(db.kind(), quoteIdentifier(t.number))),
            {number.trimmed()});
    // An invalid or null value means no row matched; when several numbers match in different
    // letter case, the order by picks the lowest ID.
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

void checkEntryValues(QHash<QString, QVariant> &values, const EntryTable &t, bool numberRequired)
{
    const auto text = [&](const QString &column) { return values.value(column).toString().trimmed(); };
    // The trimmed number and title are written back before any check, so the hash is tidied even
    // when a later check throws.
    values.insert(t.number, text(t.number));
    values.insert(t.title, text(t.title));
    // The initials come from the trimmed title and are set before the empty-title check, only on
    // tables whose pinyin column name is set.
    if (!t.pinyin.isEmpty())
        values.insert(t.pinyin, pinyinInitials(text(t.title)));
    // The checks throw in this order, so the first failing field is the one reported; a missing
    // number passes only when numberRequired is false.
    if (text(t.number).isEmpty() && numberRequired)
        throw FieldError(t.enterNumber, t.number);
    if (text(t.title).isEmpty())
        throw FieldError(t.enterTitle, t.title);
    // Digits with an optional one or two decimals: "12" and "12.5" pass, while "12.345", ".5" and
    // "-1" are refused.
    static const QRegularExpression price(QStringLiteral(R"(^\d+(\.\d{1,2})?$)"));
    const QString typed = text(t.price);
    if (!typed.isEmpty() && !price.match(typed).hasMatch())
        throw FieldError(t.badPrice, t.price);
    const std::optional<int> total = count(values.value(t.total));
    if (!total)
        throw FieldError(t.badTotal, t.total);
    const std::optional<int> onShelf = count(values.value(t.onShelf));
    if (!onShelf)
        throw FieldError(t.badOnShelf, t.onShelf);
    // Example: a total of 3 with 4 left is refused on the copies-left column.
    if (*onShelf > *total)
        throw FieldError(t.onShelfOverTotal, t.onShelf);
    values.insert(t.price, typed);
    values.insert(t.total, *total);
    values.insert(t.onShelf, *onShelf);
}

bool entryNumberTaken(Database &db, const EntryTable &t, const QString &number, qint64 id)
{
    // The "ID"<>? clause leaves out the record being edited; with id 0 every row with the number
    // counts.
    const QString sql = QStringLiteral(R"(select count(*) from %1 where %2 and "ID"<>?)")
                            .arg(quoteIdentifier(t.table), sameNumberCondition(db.kind(), quoteIdentifier(t.number)));
    return db.scalar(sql, {number, id}).toLongLong() > 0;
}

FieldError entryNumberTakenError(const EntryTable &t)
{
    return FieldError(t.numberTaken, t.number);
}

qint64 insertEntry(Database &db, const EntryTable &t, const QHash<QString, QVariant> &values, bool oneToOne)
{
    QVariantList params;
    // One value per column in t.columns order. In one-to-one mode both counts are forced to 1
    // whatever was typed, and columns written apart go in empty for the caller to fill afterwards.
    for (const QString &c : t.columns) {
        if (oneToOne && (c == t.total || c == t.onShelf))
            params << 1;
        else if (t.writtenApart.contains(c))
            params << QString();
        else
            params << entryValueToDb(t.table, c, values.value(c));
    }
    // One placeholder per value: three columns give "?,?,?".
    const QString marks = QStringList(params.size(), QStringLiteral("?")).join(QLatin1Char(','));
    return guardNumber(t, [&] {
        return db.insertReturningId(QStringLiteral(R"(insert into %1 (%2) values (%3) returning "ID")")
                                        .arg(quoteIdentifier(t.table), columnList(t), marks),
            params);
    });
}

void updateEntry(Database &db, const EntryTable &t, qint64 id, const QHash<QString, QVariant> &values,
    const QHash<QString, QVariant> &loaded, bool oneToOne)
{
    // Asked before writing, so a clash is refused without any change; the unique index still
    // guards the update itself through guardNumber.
    if (entryNumberTaken(db, t, values.value(t.number).toString(), id))
        throw entryNumberTakenError(t);
    QStringList sets;
    QVariantList params;
    for (const QString &c : t.columns) {
        // The counts go through the guarded statement below; the state and the columns written
        // apart are not written here at all.
        if (c == t.total || c == t.onShelf || c == QStringLiteral("在馆状态") || t.writtenApart.contains(c))
            continue;
        sets << quoteIdentifier(c) + QStringLiteral("=?");
        params << entryValueToDb(t.table, c, values.value(c));
    }
    params << id;
    const int n = guardNumber(t, [&] {
        return db.execAffected(QStringLiteral(R"(update %1 set %2 where "ID"=?)")
                                   .arg(quoteIdentifier(t.table), sets.join(QLatin1Char(','))),
            params);
    });
    // Any count other than one row is reported as the record being gone.
    if (n != 1)
        throw Error(t.gone);
    const int total = values.value(t.total).toInt();
    const int onShelf = values.value(t.onShelf).toInt();
    const int loadedTotal = loaded.value(t.total).toInt();
    const int loadedOnShelf = loaded.value(t.onShelf).toInt();
    // Counts stay untouched in one-to-one mode and when neither changed. Example: loaded 3 and 2,
    // typed 5 and 2, while a loan meanwhile made the row 3 and 1: the guarded update matches no
    // row and countsMoved is thrown, after the other columns were already written above.
    if (oneToOne || (total == loadedTotal && onShelf == loadedOnShelf))
        return;
    // The counts move with every loan and return: they are written only over the ones loaded.
    if (db.execAffected(QStringLiteral(R"(update %1 set %2=?, %3=? where "ID"=? and %2=? and %3=?)")
                            .arg(quoteIdentifier(t.table), quoteIdentifier(t.total), quoteIdentifier(t.onShelf)),
            {total, onShelf, id, loadedTotal, loadedOnShelf})
        != 1)
        throw Error(t.countsMoved);
}

} // namespace tushu::catalogue
