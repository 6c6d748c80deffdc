/*
 * Holds the database side of item lending and returning. Every item query reads the same eight
 * columns in one order, which itemFrom() turns into a DeskItem; loansWhere() reads the loan
 * columns after them. The desk lookups find an item by number or ID and a reader with the fixed
 * item limits. lendItems and returnItemLoans each hand one attempt to retryOnConflict; an attempt
 * checks the operator's right, looks up the reader, locks rows, changes each item with an update
 * guarded by its state or count, writes the list rows and commits only at the end. One-to-one mode
 * tracks 在馆状态, the other mode 剩余数量.
 */
#include "item_loans.h"

#include "dates.h"
#include "numbering.h"
#include "states.h"

#include <QSet>

namespace tushu::items {

namespace {

// The order here must match the indexes 0 to 7 in itemFrom(), and kItemFields must equal the
// count, since loansWhere() reads its own columns from that index on.
const QString kItemColumns = QStringLiteral(R"("音像制品"."ID","音像制品"."编号","音像制品"."名称",
    "音像制品"."分类名称","音像制品"."出版社名","音像制品"."在馆状态","音像制品"."剩余数量","音像制品"."价格")");
constexpr int kItemFields = 8;

DeskItem itemFrom(const QSqlQuery &q)
{
    DeskItem i;
    i.id = q.value(0).toLongLong();
    i.number = q.value(1).toString();
    i.name = q.value(2).toString();
    i.className = q.value(3).toString();
    i.publisher = q.value(4).toString();
    // The state is trimmed before checkItemForLoan() compares it with state::kOnShelf.
    i.state = q.value(5).toString().trimmed();
    i.remaining = q.value(6).toInt();
    i.price = Money::fromVariant(q.value(7));
    return i;
}

QString itemRefusal(const DeskItem &i, const QString &message)
{
    // For an item numbered "A01" and "不在馆内！" this gives "【A01】不在馆内！".
    return QStringLiteral("【%1】%2").arg(i.number, message);
}

// The condition text goes into the where clause as given, its placeholders bound from params in
// order; rows come back by ascending 序号.
QList<OpenItemLoan> loansWhere(Database &db, const QString &condition, const QVariantList &params)
{
    QSqlQuery q = db.exec(QStringLiteral(R"(select %1,"音像借阅清单"."序号","音像借阅清单"."读者索引",
        "音像借阅清单"."借阅日期","音像借阅清单"."应还日期"
        from "音像借阅清单" join "音像制品" on "音像制品"."ID"="音像借阅清单"."音像索引"
        where %2 order by "音像借阅清单"."序号")")
                              .arg(kItemColumns, condition),
        params);
    QList<OpenItemLoan> out;
    while (q.next()) {
        OpenItemLoan l;
        l.item = itemFrom(q);
        l.serial = q.value(kItemFields).toLongLong();
        l.reader = q.value(kItemFields + 1).toString().trimmed();
        l.lent = dateFromDb(q.value(kItemFields + 2));
        l.due = dateFromDb(q.value(kItemFields + 3));
        out.append(l);
    }
    return out;
}

QString sameItemNumber(Database &db)
{
    return sameNumberCondition(db.kind(), QStringLiteral(R"("音像制品"."编号")"));
}

int openItemLoanCount(Database &db, const QString &readerNumber)
{
    // A return deletes the loan row, so each remaining row of the reader is one open item loan.
    return db.scalar(QStringLiteral(R"(select count(*) from "音像借阅清单" where "读者索引"=?)"), {readerNumber})
        .toInt();
}

} // namespace

std::optional<DeskItem> findItem(Database &db, const QString &number)
{
    // If several items match the number, the one with the lowest ID is taken.
    QSqlQuery q = db.exec(QStringLiteral(R"(select %1 from "音像制品" where %2 order by "音像制品"."ID" limit 1)")
                              .arg(kItemColumns, sameItemNumber(db)),
        {number.trimmed()});
    if (!q.next())
        return std::nullopt;
    return itemFrom(q);
}

std::optional<DeskItem> itemById(Database &db, qint64 id)
{
    QSqlQuery q = db.exec(QStringLiteral(R"(select %1 from "音像制品" where "ID"=?)").arg(kItemColumns), {id});
    if (!q.next())
        return std::nullopt;
    return itemFrom(q);
}

DeskItem itemForDesk(Database &db, const QString &number)
{
    // A box holding only spaces counts as empty and is refused before any query.
    if (number.trimmed().isEmpty())
        throw FieldError(QStringLiteral("请输入编号！"), QStringLiteral("item"));
    const std::optional<DeskItem> item = findItem(db, number);
    if (!item)
        throw FieldError(QStringLiteral("没有找到该编号！"), QStringLiteral("item"));
    return *item;
}

DeskReader lookupItemReader(Database &db, const QString &number, ReaderCheck check, const QDate &today)
{
    DeskReader r = circulation::lookupReader(db, number, check, today);
    // The reader-type limits from lookupReader are replaced, and rent and fine are zero, so items
    // never cost money.
    r.loanLimit = kItemLoanLimit;
    r.loanDays = kItemLoanDays;
    r.dailyRent = Money();
    r.dailyFine = Money();
    // Only item loans count here, looked up by the number lookupReader returned rather than the
    // number typed.
    r.openLoans = openItemLoanCount(db, r.number);
    return r;
}

std::optional<PendingItemLoan> checkItemForLoan(const DeskReader &reader, const DeskItem &item,
    const QList<PendingItemLoan> &pending, bool oneToOne, const QDate &today)
{
    // An item already pending yields nothing, so the caller does not list it again; this is
    // checked before its state, so a listed item never raises an error.
    for (const PendingItemLoan &p : pending) {
        if (p.item.id == item.id)
            return std::nullopt;
    }
    if (oneToOne && item.state != state::kOnShelf)
        throw Error(QStringLiteral("不在馆内！"));
    if (!oneToOne && item.remaining < 1)
        throw Error(QStringLiteral("剩余数量不足！"));
    // The due date is today plus the reader's loanDays, which lookupItemReader sets to
    // kItemLoanDays.
    return PendingItemLoan {item, today.addDays(reader.loanDays)};
}

static void lendOnce(Database &db, const Operator &actor, const QString &readerNumber, const QList<qint64> &itemIds,
    bool oneToOne, const QDate &today)
{
    requireRight(actor, Right::BasicOperations);
    QList<qint64> ids;
    // Repeated IDs are dropped while the order is kept: {5, 7, 5} lends 5 and 7 once each.
    for (qint64 id : itemIds) {
        if (!ids.contains(id))
            ids.append(id);
    }
    if (ids.isEmpty())
        throw Error(QStringLiteral("请输入音像资料物品信息！"));
    Transaction tx(db);
    // The reader is looked up inside the transaction, so every desk check runs again against the
    // current data.
    const DeskReader reader = lookupItemReader(db, readerNumber, ReaderCheck::Lend, today);
    // Counting the reader's lending actions first also holds his row, so two desks lending
    // to the same reader queue here and the limit is counted once.
    if (db.execAffected(
            QStringLiteral(R"(update "读者资料" set "借阅次数"="借阅次数"+1 where "读者编号"=?)"), {reader.number})
        != 1)
        throw Error(QStringLiteral("没有找到该读者编号！"));
    // The limit counts open loans plus this batch: 998 open and 3 new make 1001, which is over
    // 1000 and refused.
    if (openItemLoanCount(db, reader.number) + ids.size() > reader.loanLimit)
        throw Error(QStringLiteral("借阅数量已经到达可借数量！"));
    // The item rows are locked before they are read, so two desks lending the same items queue
    // here.
    db.lockRows(QStringLiteral(R"("音像制品")"), QStringLiteral(R"("ID")"), QVariantList(ids.begin(), ids.end()));
    for (qint64 id : ids) {
        const std::optional<DeskItem> item = itemById(db, id);
        if (!item)
            throw Error(QStringLiteral("没有找到该编号！"));
        // Each guarded update changes one row only while the item is still on the shelf, or still
        // has one left; otherwise the throw leaves tx uncommitted and no item of the batch is
        // lent.
        if (oneToOne) {
            if (db.execAffected(QStringLiteral(R"(update "音像制品" set "在馆状态"=?,"借出次数"="借出次数"+1
                    where "ID"=? and "在馆状态"=?)"),
                    {state::kLent, id, state::kOnShelf})
                != 1)
                throw Error(itemRefusal(*item, QStringLiteral("不在馆内！")));
        } else if (db.execAffected(
                       QStringLiteral(R"(update "音像制品" set "剩余数量"="剩余数量"-1,"借出次数"="借出次数"+1
                       where "ID"=? and "剩余数量">=1)"),
                       {id})
            != 1) {
            throw Error(itemRefusal(*item, QStringLiteral("剩余数量不足！")));
        }
        // One loan row is written per item, due today plus loanDays.
        db.exec(
            QStringLiteral(
                R"(insert into "音像借阅清单" ("读者索引","音像索引","借阅日期","应还日期","操作员") values (?,?,?,?,?))"),
            {reader.number, id, dateToDb(today), dateToDb(today.addDays(reader.loanDays)), actor.name});
    }
    tx.commit();
}

void lendItems(Database &db, const Operator &actor, const QString &readerNumber, const QList<qint64> &itemIds,
    bool oneToOne, const QDate &today)
{
    // A conflict reruns the whole attempt, with the reader lookup, the checks and a new
    // transaction.
    retryOnConflict(db, [&] { lendOnce(db, actor, readerNumber, itemIds, oneToOne, today); });
}

QList<OpenItemLoan> openItemLoansOfReader(Database &db, const QString &readerNumber)
{
    return loansWhere(db, QStringLiteral(R"("音像借阅清单"."读者索引"=?)"), {readerNumber.trimmed()});
}

QList<OpenItemLoan> openItemLoansOfItem(Database &db, const QString &itemNumber)
{
    return loansWhere(db, sameItemNumber(db), {itemNumber.trimmed()});
}

QList<OpenItemLoan> openItemLoansOf(Database &db, const QString &readerNumber, const QString &itemNumber)
{
    return loansWhere(db, QStringLiteral(R"("音像借阅清单"."读者索引"=? and %1)").arg(sameItemNumber(db)),
        {readerNumber.trimmed(), itemNumber.trimmed()});
}

circulation::ReturnAmounts itemReturnAmounts(const OpenItemLoan &loan, const QDate &today)
{
    // Rent and fine are zero, so only the counted days matter.
    return circulation::computeReturn(loan.lent, loan.due, today, Money(), Money());
}

static void returnOnce(Database &db, const Operator &actor, const QString &readerNumber, const QList<qint64> &serials,
    bool oneToOne, const QDate &today)
{
    requireRight(actor, Right::BasicOperations);
    if (serials.isEmpty())
        throw Error(QStringLiteral("请选中要归还的！"));
    Transaction tx(db);
    const DeskReader reader = lookupItemReader(db, readerNumber, ReaderCheck::Return, today);
    // The reader row is locked so two desks returning for the same reader queue.
    db.lockRows(QStringLiteral(R"("读者资料")"), QStringLiteral(R"("读者编号")"), {reader.number});
    QSet<qint64> done;
    // A serial listed twice is returned once.
    for (qint64 serial : serials) {
        if (done.contains(serial))
            continue;
        done.insert(serial);
        // The loan must belong to this reader; it is read before the delete so its item ID and
        // lending date can go into 音像归还清单.
        const QList<OpenItemLoan> loans = loansWhere(
            db, QStringLiteral(R"("音像借阅清单"."序号"=? and "音像借阅清单"."读者索引"=?)"), {serial, reader.number});
        if (loans.isEmpty())
            throw Error(QStringLiteral("该借阅记录已经归还！"));
        const OpenItemLoan &loan = loans.first();
        // The affected-count check catches a loan returned by another desk between the read and
        // the delete.
        if (db.execAffected(QStringLiteral(R"(delete from "音像借阅清单" where "序号"=? and "读者索引"=?)"),
                {serial, reader.number})
            != 1)
            throw Error(QStringLiteral("该借阅记录已经归还！"));
        db.exec(QStringLiteral(R"(insert into "音像归还清单" ("读者索引","音像索引","借阅日期","归还日期","借出天数",
                "操作员") values (?,?,?,?,?,?))"),
            {reader.number, loan.item.id, dateToDb(loan.lent), dateToDb(today), itemReturnAmounts(loan, today).days,
                actor.name});
        // The item goes back the way it was lent: its state set to on shelf in one-to-one mode,
        // otherwise one added to 剩余数量.
        if (oneToOne)
            db.exec(
                QStringLiteral(R"(update "音像制品" set "在馆状态"=? where "ID"=?)"), {state::kOnShelf, loan.item.id});
        else
            db.exec(QStringLiteral(R"(update "音像制品" set "剩余数量"="剩余数量"+1 where "ID"=?)"), {loan.item.id});
    }
    tx.commit();
}

void returnItemLoans(Database &db, const Operator &actor, const QString &readerNumber, const QList<qint64> &serials,
    bool oneToOne, const QDate &today)
{
    // As with lending, a conflict reruns the whole return attempt.
    retryOnConflict(db, [&] { returnOnce(db, actor, readerNumber, serials, oneToOne, today); });
}

} // namespace tushu::items
