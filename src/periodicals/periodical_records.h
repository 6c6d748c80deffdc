#pragma once

#include "database.h"
#include "operators.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace tushu::periodicals {

// One record of 期刊资料 as the entry dialog edits it: each column's value by its name
// (期刊价格 as typed, 馆藏总量 and 馆内剩余 ints, 入库时间 a QDate), the values it was loaded
// with, and a cover picture chosen since (JPEG bytes, filed on save).
struct PeriodicalRecord {
    qint64 id = 0; // 0: not stored yet
    QHash<QString, QVariant> values;
    QHash<QString, QVariant> loaded;
    QByteArray newCover;

    bool isNew() const { return id == 0; }
    QString text(const QString &column) const { return values.value(column).toString(); }
};

// The columns the entry dialog shows, in its up/down order.
const QStringList &periodicalEntryColumns();
// Every column a record carries besides: 在馆状态, 拼音, 图片 and the extended catalogue's
// 统一刊号, 订购号, 地址.
const QStringList &periodicalRecordColumns();

// A new record with the defaults of "添加期刊": 入库时间 today, 在馆状态 "在馆", one copy on
// the shelf.
PeriodicalRecord newPeriodicalRecord();
// A stored record; Error("此期刊已经被删除！") when it is gone.
PeriodicalRecord loadPeriodicalRecord(Database &db, qint64 id);
// The ID of the periodical with a number, if there is one.
std::optional<qint64> periodicalIdByNumber(Database &db, const QString &number);

// The number 自动编号 proposes: the next number of the periodical counter (prefix, digits
// and suffix at least the width long, counted in GBK bytes), skipping numbers a record holds
// already. The counter does not move.
QString proposePeriodicalNumber(Database &db);

// Sets the title and its pinyin initials together.
void setTitle(PeriodicalRecord &r, const QString &title);

// What copying an existing periodical brings into the one being entered: its bibliographic
// fields only, never the number, 在馆状态, the counts, 入库时间, 配送物品, 备注信息 or the cover.
void copyBibliographic(const PeriodicalRecord &from, PeriodicalRecord &to);
// The same from a row of the extended catalogue's masterdbqk (its ISSN into 标准ISSN, its
// price text read as a price).
void copyExtendedRow(const QHash<QString, QVariant> &row, PeriodicalRecord &to);

// The file a record's cover is kept under in bookpic: the number + ".jpg". Refuses a number
// holding a path separator or ".." (FieldError on 期刊编号).
QString periodicalCoverFileName(const QString &number);
// The bytes of the cover a record names in 图片 (empty when it has none or the file is gone).
QByteArray periodicalCover(const QString &coverFolder, const QString &pictureName);

// What a save stored.
struct PeriodicalSaveResult {
    QString number;
    QString coverFileError; // the cover file could not be written (the record is stored)
};

// Stores a record, new or loaded, in one transaction. Checks in the dialog's order:
// "请输入期刊编号！" (not for an automatic number), "请输入期刊名称！", "期刊价格输入错误！"
// (a decimal ≥ 0 with at most two places), "馆藏总量输入错误！", "馆内剩余输入错误！" (whole
// numbers ≥ 0), "馆内剩余不能大于馆藏总量！"; "期刊编号已经存在！请重新输入！" for a number
// another record holds. Each FieldError names its column.
//  - autoNumber: the number shown was proposed by 自动编号; the record takes the next free
//    number as it is stored and the counter moves past it. A typed number moves the counter
//    past it when it is one of the counter's, else by one. Only a new record moves it.
//  - In one-to-one mode a new record is one copy and an edit never writes the counts; in
//    one-to-many mode changed counts are written only while the row still holds the counts
//    that were loaded (loans and returns change them).
//  - A new cover goes into coverFolder as the number's file and 图片 names it.
// New records need 基本操作 or 系统管理; changes need 系统管理.
PeriodicalSaveResult savePeriodical(Database &db, const Operator &actor, bool oneToOne, PeriodicalRecord &record,
    bool autoNumber, const QString &coverFolder);

} // namespace tushu::periodicals
