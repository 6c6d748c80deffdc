#pragma once

#include "desk_reader.h"
#include "loans.h"
#include "operators.h"

#include <QList>
#include <optional>

namespace tushu::items {

using circulation::DeskReader;
using circulation::ReaderCheck;

// Item lending ignores reader types: every reader may hold this many items for this many days.
constexpr int kItemLoanLimit = 1000;
constexpr int kItemLoanDays = 1000;

// An item of 音像制品 as the desks show it.
struct DeskItem {
    qint64 id = 0;
    QString number;
    QString name;
    QString className; // 分类名称
    QString publisher; // 出版社名
    QString state; // 在馆状态
    int remaining = 0; // 剩余数量
    Money price;
};

// The item with a number (in any case of letters), if there is one.
std::optional<DeskItem> findItem(Database &db, const QString &number);
std::optional<DeskItem> itemById(Database &db, qint64 id);
// The item a desk box names: "请输入编号！" for an empty box, "没有找到该编号！" when no item has
// the number (FieldErrors on the field "item").
DeskItem itemForDesk(Database &db, const QString &number);

// A reader as the item desks see him: the desk checks of lookupReader (lending refuses an
// expired card, return does not), the fixed item limits, and his open item loans as 已借数量.
DeskReader lookupItemReader(Database &db, const QString &number, ReaderCheck check, const QDate &today);

// An item waiting in the lending list, with its due date.
struct PendingItemLoan {
    DeskItem item;
    QDate due;
};

// Whether an item may join the pending list: "借阅数量已经到达可借数量！"; one-to-one mode
// "不在馆内！", one-to-many mode "剩余数量不足！". An item listed already gives nothing (it is
// listed once).
std::optional<PendingItemLoan> checkItemForLoan(const DeskReader &reader, const DeskItem &item,
    const QList<PendingItemLoan> &pending, bool oneToOne, const QDate &today);

// Lends the items to the reader in one transaction: every check made again, each item
// changed only while it is still on the shelf (or has one left); any refusal rolls the
// whole action back. The reader's 借阅次数 rises once. Needs 基本操作.
void lendItems(Database &db, const Operator &actor, const QString &readerNumber, const QList<qint64> &itemIds,
    bool oneToOne, const QDate &today);

// An open item loan with its item.
struct OpenItemLoan {
    qint64 serial = 0; // 序号
    QString reader;
    DeskItem item;
    QDate lent;
    QDate due;
};
QList<OpenItemLoan> openItemLoansOfReader(Database &db, const QString &readerNumber);
// The open loans of the item with a number (any reader).
QList<OpenItemLoan> openItemLoansOfItem(Database &db, const QString &itemNumber);
// The open loans of one reader for the item with a number.
QList<OpenItemLoan> openItemLoansOf(Database &db, const QString &readerNumber, const QString &itemNumber);

// The days a loan returned today counts (items carry no rent and no fine): the loan period
// when it is overdue, else the days since lending, at least 1.
circulation::ReturnAmounts itemReturnAmounts(const OpenItemLoan &loan, const QDate &today);

// Returns the loans (by 序号) of a reader in one transaction: each loan row deleted, an
// 音像归还清单 row written, the item put back. Needs 基本操作.
void returnItemLoans(Database &db, const Operator &actor, const QString &readerNumber, const QList<qint64> &serials,
    bool oneToOne, const QDate &today);

} // namespace tushu::items
