#pragma once

#include "holding_kind.h"
#include "money.h"
#include "operators.h"
#include "record_query.h"

#include <QDate>
#include <functional>

namespace tushu::circulation {

// A catalogue row as the write-off dialog shows it.
struct WriteOffCandidate {
    qint64 id = 0;
    QString number;
    QString title;
    QString standardNumber; // 标准ISBN / 标准ISSN
    QString author; // 作者信息 / 主编信息
    Money price;
    QString publisher;
    QString classCode; // 中图分类
    QString className;
    QString location; // 存放位置
    QString pages; // 书籍页码 / 期刊刊次
    // Not all of it is on the shelf: lent (one-to-one mode), or fewer on the shelf than held.
    bool out = false;
};

// The rows with this number (exact, without regard to case); none when nothing matches.
QList<WriteOffCandidate> findForWriteOff(Database &db, const HoldingKind &kind, const QString &number, bool oneToOne);

// The write-off of one row.
struct WriteOffRequest {
    qint64 id = 0;
    QDate date; // 注销日期
    QString reason; // 注销原因
    QString note; // 备注
    // The lending mode: how the copies of ended loans go back on the shelf (在馆状态 "在馆"
    // one-to-one, 馆内剩余 up by one a loan one-to-many), as a return would.
    bool oneToOne = true;
};

// Writes a catalogue row off in one transaction: a full copy goes into 书籍注销 (期刊注销)
// with the date, reason, note and operator, and the row is deleted. A copy still out on
// loan is taken off its readers' accounts in the same transaction: each open loan (and,
// for books, each reservation) of the row is deleted and recorded in the copy's 备注
// with the reader's number and the loan's dates, so nothing points at the row any more
// and each reader's limit frees up; the copies of those loans are given back first, so
// that a re-shelved row counts none as lent. Needs 基本操作. The new write-off row's ID.
qint64 writeOffItem(Database &db, const Operator &actor, const HoldingKind &kind, const WriteOffRequest &request);

// Puts a written-off row back on the shelf in one transaction: a new catalogue row (a
// new ID) with every column of the copy, 入库时间 today and 在馆状态 "在馆", and the
// write-off row deleted. Needs 系统管理. The new catalogue ID.
qint64 reshelve(Database &db, const Operator &actor, const HoldingKind &kind, qint64 writeOffId, const QDate &today);

// Re-shelves the rows one transaction each, first to last, telling `progress` (done,
// total) after each; progress answering false stops. How many were re-shelved.
qint64 reshelveAll(Database &db, const Operator &actor, const HoldingKind &kind, const QList<qint64> &writeOffIds,
    const QDate &today, const std::function<bool(qint64, qint64)> &progress = {});

// Deletes a write-off row for good. Needs 系统管理.
void deleteWriteOff(Database &db, const Operator &actor, const HoldingKind &kind, qint64 writeOffId);

// The write-off list: every row, in number order.
query::RecordQuery writeOffQuery(const HoldingKind &kind);
// The quick search: the rows with exactly this number, or when there are none, the rows
// whose title holds the text. "请输入书籍编号或书籍名称！" ("请输入期刊编号或期刊名称！")
// for an empty text.
query::SqlFragment writeOffSearch(Database &db, const HoldingKind &kind, const QString &text);

} // namespace tushu::circulation
