#pragma once

#include "database.h"

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace tushu::catalogue {

// A table whose records an entry screen edits one at a time, kept by number with a count
// of copies and of copies left (期刊资料, 音像制品): its columns and its refusals in its own
// words. The periodical and the item records store and check through the same rules.
struct EntryTable {
    QString table; // 期刊资料
    QString number; // 期刊编号
    QString title; // 期刊名称
    QString pinyin; // 拼音, the title's initials; empty when the table keeps none
    QString price; // 期刊价格
    QString total; // 馆藏总量
    QString onShelf; // 馆内剩余
    QStringList columns; // every column a record carries
    QStringList writtenApart; // columns the save writes by itself (图片 of items, named by the ID)
    // The refusals.
    QString enterNumber; // 请输入期刊编号！
    QString enterTitle; // 请输入期刊名称！
    QString badPrice; // 期刊价格输入错误！
    QString badTotal; // 馆藏总量输入错误！
    QString badOnShelf; // 馆内剩余输入错误！
    QString onShelfOverTotal; // 馆内剩余不能大于馆藏总量！
    QString numberTaken; // 期刊编号已经存在！请重新输入！
    QString gone; // 此期刊已经被删除！
    QString countsMoved; // 此期刊的馆藏数量已经被借还操作改变！请重新打开后再修改！
};

// The values of a new record: every column empty, the price as typed (empty), 入库时间
// today, 在馆状态 "在馆", one of one on the shelf.
QHash<QString, QVariant> newEntryValues(const EntryTable &t);
// The values of a stored record; Error(gone) when it is gone.
QHash<QString, QVariant> loadEntryValues(Database &db, const EntryTable &t, qint64 id);
// The ID of the record with a number (in any case of letters), if there is one.
std::optional<qint64> entryIdByNumber(Database &db, const EntryTable &t, const QString &number);

// The checks of a save, in the entry screens' order: the number (unless numberRequired is
// false, for a number still to be given), the title, the price (a decimal ≥ 0 with at most
// two places, or nothing), the total and the copies left (whole numbers ≥ 0), the copies
// left no more than the total. Each FieldError names its column. The values come back
// tidied: number and title trimmed (with the title's pinyin), the price trimmed, the
// counts as ints.
void checkEntryValues(QHash<QString, QVariant> &values, const EntryTable &t, bool numberRequired);

// Whether a record other than `id` (0: any) holds the number, in any case of letters.
bool entryNumberTaken(Database &db, const EntryTable &t, const QString &number, qint64 id);
// The refusal of a number another record holds (a FieldError on the number).
FieldError entryNumberTakenError(const EntryTable &t);

// Inserts a new record with its values (the columns written apart empty; in one-to-one
// mode one of one copy) and gives its ID. A number another record holds meets the unique
// index and is refused as taken.
qint64 insertEntry(Database &db, const EntryTable &t, const QHash<QString, QVariant> &values, bool oneToOne);
// Writes an edit over a stored record: every column but the counts, the state and the
// columns written apart. In one-to-many mode changed counts are written only while the row
// still holds the counts that were loaded (loans and returns change them): Error(countsMoved)
// otherwise. Error(gone) when the record is gone; a number another record holds is refused.
void updateEntry(Database &db, const EntryTable &t, qint64 id, const QHash<QString, QVariant> &values,
    const QHash<QString, QVariant> &loaded, bool oneToOne);

} // namespace tushu::catalogue
