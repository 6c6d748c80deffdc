#pragma once

#include "database.h"
#include "numbering.h"
#include "operators.h"
#include "record_query.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QVariant>
#include <optional>

namespace tushu::catalogue {

// One record of 书籍资料 as the entry dialog edits it: the value of each column by its name.
// Texts are QStrings (书籍价格 as typed), 藏书总量 and 馆内剩余 ints, 入库时间 a QDate and
// bookimage the JPEG bytes of the cover.
struct BookRecord {
    qint64 id = 0; // 0: not stored yet
    QHash<QString, QVariant> values;
    // The values as they were loaded (edit mode), to tell what the operator changed.
    QHash<QString, QVariant> loaded;

    bool isNew() const { return id == 0; }
    QVariant value(const QString &column) const { return values.value(column); }
    QString text(const QString &column) const { return values.value(column).toString(); }
    void set(const QString &column, const QVariant &v) { values.insert(column, v); }
    // True when the class code differs from the one loaded (always true for a new record).
    bool classChanged() const;
};

// The columns the entry dialog edits, in its order (without the hidden 拼音, 图片, bookimage).
const QStringList &bookEntryColumns();

// A new record with the defaults of "添加新书": 入库时间 today, 在馆状态 "在馆", one copy on the shelf.
BookRecord newBookRecord();
// A stored record; Error("此书籍已经被删除！") when it is gone.
BookRecord loadBookRecord(Database &db, qint64 id);

// The number 自动编号 proposes: the next number of the book counter, skipping numbers a
// record holds already. The counter does not move.
QString proposeBookNumber(Database &db);

// How one entry becomes several rows (add mode only).
struct CopyPlan {
    enum class Kind {
        Single, // one row
        CopyThis, // one row; the dialog then keeps the data for the next copy
        Copies, // 书籍为复本：count rows
        TwoVolumes, // 上册, 下册
        ThreeVolumes, // 上册, 中册, 下册
        Volumes, // 书籍为卷或集：第1卷 ... 第count卷 (unit as given)
    };
    Kind kind = Kind::Single;
    int count = 2;
    QString unit = QStringLiteral("卷");
};
// The 当前本数 of each row a plan makes; an empty text keeps the record's own.
QStringList copyVolumes(const CopyPlan &plan);

// What a save stored.
struct SaveResult {
    QList<qint64> ids;
    QStringList numbers;
    QString coverFileError; // the cover file could not be written (the record is stored)
};

// Stores a record: a new one (with the rows of the plan, each with its own number and the
// record's 种次号 and 索书号) or the changes of a loaded one, in one transaction.
//  - "请输入书籍编号！" (field 书籍编号), "请输入书籍名称！" (field 书籍名称),
//    "书籍编号已经存在！请重新输入！" (field 书籍编号), "书籍价格输入错误！" (field 书籍价格),
//    count checks (fields 藏书总量, 馆内剩余).
//  - autoNumber: the number shown was proposed by 自动编号; each row then takes the next free
//    number as it is stored. Otherwise the typed number is stored and further copies count
//    on from its last digits.
//  - A new record moves the book counter on (past the stored number when it is one of the
//    counter's, else by one per row).
//  - In one-to-one mode every row is one copy (藏书总量 = 馆内剩余 = 1) and an edit never
//    writes the counts; in one-to-many mode changed counts are written only when the row
//    still holds the counts that were loaded.
//  - The cover goes into bookimage and into coverFolder as a file named after the book number.
// New records need 基本操作 or 系统管理; changes need 系统管理. On success the record's id
// and number are those of the first row stored.
SaveResult saveBook(Database &db, const Operator &actor, bool oneToOne, BookRecord &record, bool autoNumber,
    const CopyPlan &plan = {}, const QString &coverFolder = QString());

// A column's value as an entry dialog holds it, from the database (money as "12.50", counters
// as int, dates as QDate, pictures as bytes, the rest as text), and the value to bind for it
// from the dialog's value once checked (texts trimmed but the multi-line 内容简介 and 备注信息).
QVariant entryValueFromDb(const QString &table, const QString &column, const QVariant &v);
QVariant entryValueToDb(const QString &table, const QString &column, const QVariant &v);

// Moves the counter of a kind on after a new record was stored under `number`: past it when
// it is one of the counter's numbers at or beyond the counter, else by one.
void advanceCounter(Database &db, NumberKind kind, const QString &number);
// Writes a cover's bytes as folder/fileName (made safe by the caller); the error text, or
// empty when it was written (or there was nothing to write).
QString writeCoverFile(const QString &folder, const QString &fileName, const QByteArray &bytes);

// The book number after this one for a further copy: its last run of digits counted on.
QString nextCopyNumber(const QString &number);
// The file name a cover is kept under: the book number made safe for a file name, ".jpg".
QString coverFileName(const QString &bookNumber);
bool isJpeg(const QByteArray &bytes);

// Books with a value of 书籍编号, 标准ISBN or 书籍名称 (exactly), for the recall look-ups and
// the book picker; another column is an error.
query::RecordQuery booksWith(const QString &column, const QString &value);
// The books the picker lists: every column but the picture, in 书籍编号 order, filtered; or
// the books of the given IDs (none for an empty list).
query::RecordQuery pickerBooks(const query::SqlFragment &filter);
query::RecordQuery pickerBooksByIds(const QList<qint64> &ids);
qint64 countBooksWith(Database &db, const QString &column, const QString &value);
// The ID of the first of those books in 书籍编号 order; none when there is none.
std::optional<qint64> firstBookWith(Database &db, const QString &column, const QString &value);
// Every book column but the picture, as the lists and the picker select them.
QString bookSelectList();

// What a recall copies from an existing record into the one being entered: descriptive
// fields only, never the number, status, counts or dates. By ISBN the title comes along,
// by title the ISBN.
enum class RecallBy { Isbn, Title, Copy };
void copyDescriptive(const BookRecord &from, BookRecord &to, RecallBy by);

} // namespace tushu::catalogue
