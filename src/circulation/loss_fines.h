#pragma once

#include "database.h"
#include "money.h"
#include "operators.h"
#include "record_query.h"

#include <QDate>

namespace tushu::circulation {

// The reader a loss fine is recorded for, as the dialog shows him after the look-up.
struct FineReader {
    QString number; // as stored
    QString name;
    QString sex;
    QString type;
};

// Looks a reader up for a loss fine: "请输入读者编号！" or "没有找到该读者编号！" (FieldErrors
// on "reader"). The reader's status and card expiry play no part: a fine can be
// recorded for a lost or cancelled card.
FineReader lookupFineReader(Database &db, const QString &number);

// The amount of a loss fine as typed: "请输入罚款金额！" when it is empty or zero,
// "罚款金额输入错误！" when it is not a decimal above 0 with at most two places
// (FieldErrors on "amount").
Money parseFineAmount(const QString &text);

// A loss fine as the dialog gathers it.
struct LossFine {
    QString readerNumber; // the number box; the reader is looked up again
    QString amount; // as typed
    QString bookTitle; // free text, may be empty
    QDate date;
    QString note;
    // 序号 of one of the reader's open book loans: the copy he lost, written off with the
    // fine; 0 for none (the title is free text then).
    qint64 lostLoan = 0;
    bool oneToOne = true; // the lending mode, for the write-off
};

// Records a loss fine (one 丢失罚款 row with the reader's stored number, name, gender and
// type). Without a lost loan nothing else changes: no loan, catalogue row or deposit.
// With one, in the same transaction the loan ends and the lost copy leaves the
// collection: the catalogue row is written off (reason "丢失") when it is that one copy
// (one-to-one mode, or a title of one copy), else its 藏书总量 goes down by one. An empty
// title is then the book's. "请先输入读者编号！" when the reader is not found, then the
// amount's refusals, "该借阅记录已经归还！" when the loan is not the reader's open loan.
// Needs 基本操作. The new row's ID.
qint64 saveLossFine(Database &db, const Operator &actor, const LossFine &fine);

// Deletes one loss fine. Needs 系统管理.
void deleteLossFine(Database &db, const Operator &actor, qint64 id);

// The loss fine list: every fine, the newest first; the searches narrow it.
query::RecordQuery lossFinesQuery();
// 编号: the fines of one reader number.
query::SqlFragment fineReaderFilter(const QString &number);
// 读者姓名: the fines of readers whose name holds the text.
query::SqlFragment fineNameFilter(Database::Kind kind, const QString &name);
// 罚款时间: the fines from one day to another, both included.
query::SqlFragment fineDateFilter(const QDate &from, const QDate &to);

} // namespace tushu::circulation
