/*
 * Holds the rules and database writes for handing books out for good, and the queries of the 书籍发放
 * list. The desk calls parseQuantity and checkDistributionLine as each line is added and calls
 * distribute once for the whole list. distribute locks the listed book rows and re-checks each
 * line through conditional updates, so a list checked earlier cannot take a shelf count below what
 * it covers. The search builders try a first match and fall back to a second when the first finds
 * no row.
 */
#include "distribution.h"

#include "dates.h"
#include "states.h"
#include "write_offs.h"

#include <QRegularExpression>

namespace tushu::circulation {

int parseQuantity(const QString &raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        throw FieldError(QStringLiteral("请输入发放数量！"), QStringLiteral("quantity"));
    // One to six digits, so toInt cannot overflow. "0" matches but gives 0 and is refused, and a
    // sign, a decimal point or an inner space gives 0 too. For example, "12" gives 12 and "1.5"
    // gives an error.
    static const QRegularExpression whole(QStringLiteral(R"(^\d{1,6}$)"));
    const int quantity = whole.match(text).hasMatch() ? text.toInt() : 0;
    if (quantity < 1)
        throw FieldError(QStringLiteral("发放数量输入错误！"), QStringLiteral("quantity"));
    return quantity;
}

DistributionLine checkDistributionLine(
    const DeskBook &book, int quantity, const QList<DistributionLine> &pending, bool oneToOne)
{
    // Adds up the quantities already listed for the same book ID. For example, with 馆内剩余 5, 3
    // already listed and 3 asked: 5 < 6, so the line is refused.
    int listed = 0;
    for (const DistributionLine &l : pending)
        listed += l.book.id == book.id ? l.quantity : 0;
    if (oneToOne) {
        if (quantity != 1)
            throw FieldError(QStringLiteral("一对一模式下每次只能发放一本！"), QStringLiteral("quantity"));
        // In one-to-one mode each row is a single copy, so any earlier line for the same ID
        // refuses it as off the shelf.
        if (book.state != state::kOnShelf || listed > 0)
            throw Error(QStringLiteral("此书不在馆内！"));
    }
    if (book.onShelf < listed + quantity)
        throw Error(QStringLiteral("此书馆内剩余数量小于发放数量！"));
    return {book, quantity};
}

void distribute(Database &db, const Operator &actor, const Recipient &recipient, const QList<DistributionLine> &lines,
    bool oneToOne, const QDate &today)
{
    requireRight(actor, Right::BasicOperations);
    if (lines.isEmpty())
        throw Error(QStringLiteral("请输入书籍信息！"));
    retryOnConflict(db, [&] {
        Transaction tx(db);
        QVariantList ids;
        for (const DistributionLine &l : lines)
            ids << l.book.id;
        // Locks every listed book row before any of them is updated.
        db.lockRows(QStringLiteral(R"("书籍资料")"), QStringLiteral(R"("ID")"), ids);
        for (const DistributionLine &line : lines) {
            // Re-checks the quantities here, because a caller need not have gone through
            // checkDistributionLine.
            if (line.quantity < 1 || (oneToOne && line.quantity != 1))
                throw Error(QStringLiteral("发放数量输入错误！"));
            const QString refusal = QStringLiteral("【%1】").arg(line.book.number);
            // The shelf count goes down only while it covers the quantity (and the copy is on the shelf).
            const int changed = oneToOne
                ? db.execAffected(QStringLiteral(R"(update "书籍资料" set "馆内剩余"="馆内剩余"-?
                        where "ID"=? and "馆内剩余">=? and "在馆状态"=?)"),
                    {line.quantity, line.book.id, line.quantity, state::kOnShelf})
                : db.execAffected(QStringLiteral(R"(update "书籍资料" set "藏书总量"="藏书总量"-?,
                        "馆内剩余"="馆内剩余"-? where "ID"=? and "馆内剩余">=? and "藏书总量">=?)"),
                    {line.quantity, line.quantity, line.book.id, line.quantity, line.quantity});
            // Zero affected rows means the guard in the WHERE failed; the refusal names the book's
            // number in 【】.
            if (changed != 1)
                throw Error(refusal
                    + (oneToOne ? QStringLiteral("此书不在馆内！") : QStringLiteral("此书馆内剩余数量小于发放数量！")));
            // The catalogue columns are copied from the stored book row, but 价值金额 uses the price
            // the desk holds. For example, 12.50 × 3 gives 37.50.
            db.exec(QStringLiteral(R"(insert into "书籍发放" ("书籍编号","书籍名称","标准ISBN","作者信息","书籍价格",
                "中图分类","分类名称","出版社名","出版地点","出版日期","书籍页码","读者编号","读者姓名","读者类型",
                "发放数量","价值金额","发放日期","操作员")
                select "书籍编号","书籍名称","标准ISBN","作者信息","书籍价格","中图分类","分类名称","出版社名",
                "出版地点","出版日期","书籍页码",?,?,?,?,?,?,? from "书籍资料" where "ID"=?)"),
                {recipient.number.trimmed(), recipient.name, recipient.type, line.quantity,
                    (line.book.price * line.quantity).toDb(), dateToDb(today), actor.name, line.book.id});
            if (oneToOne)
                writeOffItem(db, actor, bookKind(), {line.book.id, today, QStringLiteral("书籍发放"), QString(), true});
        }
        tx.commit();
    });
}

query::RecordQuery distributionQuery()
{
    query::RecordQuery q;
    q.columns = QStringLiteral("*");
    q.from = QStringLiteral(R"("书籍发放")");
    q.orderBy = QStringLiteral(R"("书籍编号")");
    q.keyColumn = QStringLiteral(R"("ID")");
    return q;
}

// The first search when it finds anything, else the second.
static query::SqlFragment firstThatFinds(
    Database &db, const query::SqlFragment &first, const query::SqlFragment &second)
{
    // One extra count over the whole table decides which search is used.
    const int found
        = db.scalar(QStringLiteral(R"(select count(*) from "书籍发放" where %1)").arg(first.sql), first.params).toInt();
    return found > 0 ? first : second;
}

query::SqlFragment distributionBookSearch(Database &db, const QString &text)
{
    if (text.trimmed().isEmpty())
        throw FieldError(QStringLiteral("请输入书籍编号或书籍名称！"), QStringLiteral("bookSearch"));
    // The number must match the trimmed text exactly, while the title search uses the text
    // untrimmed.
    return firstThatFinds(db,
        query::matchFragment(db.kind(), QStringLiteral(R"("书籍编号")"), text.trimmed(), query::Match::Exact, true),
        query::matchFragment(db.kind(), QStringLiteral(R"("书籍名称")"), text, query::Match::Contains, false));
}

query::SqlFragment distributionReaderSearch(Database &db, const QString &text)
{
    if (text.trimmed().isEmpty())
        throw FieldError(QStringLiteral("请输入读者编号或读者名称！"), QStringLiteral("readerSearch"));
    // Both reader searches match on "contains" with the text as typed.
    return firstThatFinds(db,
        query::matchFragment(db.kind(), QStringLiteral(R"("读者编号")"), text, query::Match::Contains, false),
        query::matchFragment(db.kind(), QStringLiteral(R"("读者姓名")"), text, query::Match::Contains, false));
}

void deleteDistribution(Database &db, const Operator &actor, qint64 id)
{
    requireRight(actor, Right::SystemAdministration);
    // An ID with no row deletes nothing and raises nothing here.
    db.exec(QStringLiteral(R"(delete from "书籍发放" where "ID"=?)"), {id});
}

} // namespace tushu::circulation
