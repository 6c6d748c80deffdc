#pragma once

#include "loans.h"
#include "record_query.h"

namespace tushu::circulation {

// The quantity of a distribution line as typed: "请输入发放数量！" when empty,
// "发放数量输入错误！" unless a whole number of at least 1 (FieldErrors on "quantity").
int parseQuantity(const QString &text);

// A line of the distribution list.
struct DistributionLine {
    DeskBook book;
    int quantity = 1;
};

// Whether a book may join the distribution list: the lines of one title together may not
// exceed 馆内剩余 ("此书馆内剩余数量小于发放数量！"). In one-to-one mode each row is one
// copy: the quantity must be 1 ("一对一模式下每次只能发放一本！") and the copy on the shelf
// ("此书不在馆内！"). Gives the line.
DistributionLine checkDistributionLine(
    const DeskBook &book, int quantity, const QList<DistributionLine> &pending, bool oneToOne);

// Who receives: a registered reader (number, name and type as the lookup filled them) or
// just a typed name and type.
struct Recipient {
    QString number;
    QString name;
    QString type;
};

// Distributes the lines in one transaction: per line one 书籍发放 row (the book's details,
// the recipient, the quantity, 价值金额 = quantity × price, today, the operator). The
// copies leave the collection: one-to-many, 藏书总量 and 馆内剩余 go down together by a
// conditional update, so that desks distributing and lending at once never take the
// shelf below 0 and the copies handed out are not counted as lent. In one-to-one mode the distributed copy is written
// off with the reason "书籍发放" in the same transaction, so it is no longer lendable. Needs 基本操作.
void distribute(Database &db, const Operator &actor, const Recipient &recipient, const QList<DistributionLine> &lines,
    bool oneToOne, const QDate &today);

// The distribution list: every row in 书籍编号 order.
query::RecordQuery distributionQuery();
// 书籍编号或名称: the rows of exactly this number, or when none, those whose title holds
// the text; "请输入书籍编号或书籍名称！" for an empty text.
query::SqlFragment distributionBookSearch(Database &db, const QString &text);
// 读者编号或名称: the rows whose reader number holds the text, or when none, those whose
// reader name holds it; "请输入读者编号或读者名称！" for an empty text.
query::SqlFragment distributionReaderSearch(Database &db, const QString &text);
// Deletes a distribution row; the copies are not given back. Needs 系统管理.
void deleteDistribution(Database &db, const Operator &actor, qint64 id);

} // namespace tushu::circulation
