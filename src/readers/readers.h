#pragma once

#include "database.h"
#include "money.h"
#include "operators.h"
#include "states.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <optional>

namespace tushu::readers {

// The card states of 读者资料.读者状态.
inline const QString &kStatusNormal = state::kReaderNormal;
inline const QString &kStatusLost = state::kReaderLost;
inline const QString &kStatusCancelled = state::kReaderCancelled;

// A reader record (读者资料) without its photo.
struct Reader {
    QString number; // 读者编号
    QString name; // 读者姓名
    QString type; // 读者类型
    QString sex; // 读者性别
    QString department; // 单位部门
    Money deposit; // 押金金额: moved only by deposits
    QDate birthDate; // 出生日期
    QDate issueDate; // 办证日期
    QString unlimited = QStringLiteral("是"); // 无限制: "是" the card never expires
    QDate expiryDate; // 截止日期
    QString phone; // 联系电话
    QString email; // 电子邮件
    QString address; // 联系地址
    QString status = kStatusNormal; // 读者状态
    QString remark; // 备注信息
    QString pinyin; // 拼音
    int loans = 0; // 借阅次数
    bool marked = false; // 选中
    bool hasPhoto = false;

    bool isUnlimited() const { return unlimited == QStringLiteral("是"); }
};

// The refusal of an action by an operator who holds none of the rights.
void requireAnyRight(const Operator &actor, std::initializer_list<Right> rights);

// A new reader as registration starts it: registered today, 正常, deposit 0, card
// without expiry.
Reader newReader();
// The expiry date of a card issued on `from` for a validity of `years` (365 days a year).
QDate cardExpiry(const QDate &from, int years);

// The reader with this number (trimmed). An exact match wins; otherwise the one reader
// whose number differs only in the case of letters. nullopt when there is none.
std::optional<Reader> findReader(Database &db, const QString &number);
// The photo of a reader as stored (JPEG bytes); empty when he has none.
QByteArray readerPhoto(Database &db, const QString &number);

// The number 自动编号 proposes: the counter's number, or the first one after it that no
// reader holds yet. The counter does not move.
QString proposeReaderNumber(Database &db);

// What a save does with the photo.
struct PhotoEdit {
    bool changed = false;
    QByteArray jpeg; // the new photo; empty: remove it
    static PhotoEdit keep() { return {}; }
    static PhotoEdit set(const QByteArray &jpeg) { return {true, jpeg}; }
    static PhotoEdit remove() { return {true, {}}; }
};

struct SaveResult {
    QString number; // the number the reader was stored under
    QString photoFileError; // the photo's file copy could not be written (the row has it)
};

// The checks of the entry dialog, in its order, as FieldErrors on the column to focus:
// "请输入读者编号！" (读者编号), "请输入读者名称！" (读者姓名), "请选择读者类型！" (读者类型),
// "读者类型不存在！请重新选择！" (读者类型), "截止日期不能为空！" (截止日期).
// Numbers, names and types are trimmed first.
void checkReader(Database &db, const Reader &reader);

// Registers a reader; needs 基本操作 or 系统管理. The counter of reader numbers moves on in
// the same transaction. With automaticNumber the reader gets the next free number
// (which may follow reader.number when another desk took that one meanwhile); else
// reader.number, refused with "读者编号已经存在！请重新输入！" (读者编号) when a reader holds
// it. The deposit starts at 0 and the pinyin is made from the name. photoFolder, when
// given, receives a copy of the photo as a file.
SaveResult addReader(Database &db, const Operator &actor, const Reader &reader, bool automaticNumber,
    const PhotoEdit &photo = {}, const QString &photoFolder = QString());
// Stores the changes of the reader with reader.number; needs 系统管理. The number, the
// deposit, the loan count and the mark are not changed here.
// "读者资料已经不存在！" when the reader was deleted meanwhile.
SaveResult updateReader(Database &db, const Operator &actor, const Reader &reader, const PhotoEdit &photo = {},
    const QString &photoFolder = QString());

// Open loans of a reader, by kind.
struct OpenLoans {
    int books = 0;
    int periodicals = 0;
    int items = 0;
    bool any() const { return books + periodicals + items > 0; }
};
OpenLoans openLoans(Database &db, const QString &number);
// Throws the refusal of deleting a reader with open loans: "此读者有书籍未归还，不能删除！",
// "此读者有期刊未归还，不能删除！", "此读者有音像物品未归还，不能删除！".
void refuseOpenLoans(const OpenLoans &loans);

// Deletes one reader; needs 系统管理. Refused while he has open loans of any kind.
// His returned loans, deposits and fines stay. "读者资料已经不存在！" when there is no such reader.
void deleteReader(Database &db, const Operator &actor, const QString &number);

struct BulkDeleteResult {
    int deleted = 0;
    int skipped = 0; // marked readers kept because they have open loans
};
// Deletes the marked readers that have no open loans; needs 系统管理.
BulkDeleteResult deleteMarkedReaders(Database &db, const Operator &actor);

// The marks (选中) of the reader list; each needs 系统管理.
void setReaderMark(Database &db, const Operator &actor, const QString &number, bool marked);
int markAllReaders(Database &db, const Operator &actor);
int clearReaderMarks(Database &db, const Operator &actor);

// Told the rows done and the rows in all; returns false to stop.
using Progress = std::function<bool(int done, int total)>;
// Sets 拼音 of every reader with a name to the initials of his trimmed name; needs 系统管理.
// Returns the number of readers whose pinyin changed. One transaction.
int refreshReaderPinyin(Database &db, const Operator &actor, const Progress &progress = Progress());

} // namespace tushu::readers
