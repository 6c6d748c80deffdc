#pragma once

#include "book_catalogue.h"
#include "database.h"
#include "operators.h"
#include "record_query.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace tushu::items {

// One record of 音像制品 as the entry screen edits it: each column's value by its name
// (价格 as typed, 总数量 and 剩余数量 ints, 入库时间 a QDate), the values it was loaded with,
// and a picture chosen since (JPEG bytes, filed on save).
struct ItemRecord {
    qint64 id = 0; // 0: not stored yet
    QHash<QString, QVariant> values;
    QHash<QString, QVariant> loaded;
    QByteArray newPicture;
    bool dropPicture = false; // "取消图片": the record names no picture any more

    bool isNew() const { return id == 0; }
    QString text(const QString &column) const { return values.value(column).toString(); }
};

// The columns the entry screen shows, in its up/down order.
const QStringList &itemEntryColumns();
// Every column a record carries: those and 在馆状态, 图片.
const QStringList &itemRecordColumns();

// A new record: 入库时间 today, 在馆状态 "在馆", one of one on the shelf.
ItemRecord newItemRecord();
// A stored record; Error("此音像制品已经被删除！") when it is gone.
ItemRecord loadItemRecord(Database &db, qint64 id);
// The ID of the item with a number (in any case of letters), if there is one.
std::optional<qint64> itemIdByNumber(Database &db, const QString &number);

// "复制当前信息": the new record that follows a saved one, carrying everything the saved
// record holds but its number and picture (and a new record's 入库时间 and 在馆状态).
ItemRecord nextItemCopy(const ItemRecord &saved);

// The file a record's picture is kept under in bookpic: "yx_" + ID + ".jpg".
QString itemPictureFileName(qint64 id);
// A picture name as the database holds it, reduced to a file name inside bookpic (a path
// written with \ or / keeps only its last part; "." and ".." give nothing).
QString itemPictureName(const QString &stored);
// The bytes of the picture a record names (empty when it has none or the file is gone).
QByteArray itemPicture(const QString &pictureFolder, const QString &stored);

// What a save stored.
struct ItemSaveResult {
    QString pictureFileError; // the picture file could not be written (the record is stored)
};

// Stores a record, new or loaded, in one transaction. Checks in the screen's order:
// "请输入编号！", "请输入名称！", "价格输入错误！" (a decimal ≥ 0 with at most two places),
// "总数量输入错误！", "剩余数量输入错误！" (whole numbers ≥ 0), "剩余数量不能大于总数量！";
// "编号已经存在！请重新输入！" for a number another item holds in any case of letters. Each
// FieldError names its column.
// In one-to-one mode a new record is one copy and an edit never writes the counts or the
// state; in one-to-many mode changed counts are written only while the row still holds the
// counts loaded (loans and returns change them). A new picture goes into pictureFolder under
// the record's own name. Needs 系统管理.
ItemSaveResult saveItem(
    Database &db, const Operator &actor, bool oneToOne, ItemRecord &record, const QString &pictureFolder);

// The item list: the catalogue list's rules (marks, counts) over 音像制品.
const catalogue::CatalogueTables &itemTables();
// Every item in 编号 order, in the grid's columns (选中 as "√"), then ID and 图片.
query::RecordQuery itemListQuery();
// The quick searches: the number exactly (in any case of letters), a part of the name.
query::SqlFragment itemNumberFilter(Database::Kind kind, const QString &number);
query::SqlFragment itemNameFilter(Database::Kind kind, const QString &text);
query::SqlFragment itemMarkedFilter();

// Deletes an item; refused while it has open loans. Needs 系统管理.
void deleteItem(Database &db, const Operator &actor, qint64 id);
// Deletes every marked item; refused when any has open loans or the number marked is no
// longer `expected`. Gives the number deleted. Needs 系统管理.
qint64 deleteMarkedItems(Database &db, const Operator &actor, qint64 expected);

} // namespace tushu::items
