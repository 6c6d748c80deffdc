#include "periodical_records.h"

#include "book_records.h"
#include "book_rules.h"
#include "clock.h"
#include "money.h"
#include "numbering.h"
#include "pinyin.h"
#include "states.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace tushu::periodicals {

namespace {

const QString kTable = QStringLiteral("期刊资料");
const QString kNumber = QStringLiteral("期刊编号");
const QString kTitle = QStringLiteral("期刊名称");
const QString kPrice = QStringLiteral("期刊价格");
const QString kTotal = QStringLiteral("馆藏总量");
const QString kOnShelf = QStringLiteral("馆内剩余");
const QString kStatus = QStringLiteral("在馆状态");
const QString kPinyin = QStringLiteral("拼音");
const QString kPicture = QStringLiteral("图片");
const QString kEntryDate = QStringLiteral("入库时间");

// The columns a copy from another periodical brings along, beyond the title.
const QStringList &bibliographicColumns()
{
    static const QStringList cols = QStringLiteral("标准ISSN,主编信息,期刊价格,中图分类,分类名称,出版社名,出版地点,"
                                                   "期刊刊次,总刊次数,期刊刊期,所属语种,期刊开本,期刊页数,存放位置,"
                                                   "统一刊号,订购号,地址")
                                        .split(QLatin1Char(','));
    return cols;
}

QString columnList()
{
    QStringList cols;
    for (const QString &c : periodicalRecordColumns())
        cols << quoteIdentifier(c);
    return cols.join(QLatin1Char(','));
}

// A whole number of copies ≥ 0 as typed, or nullopt.
std::optional<int> copies(const QVariant &v)
{
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok && n >= 0 ? std::optional<int>(n) : std::nullopt;
}

// The checks of a save, in the dialog's order; the record comes back with its values tidied.
void check(PeriodicalRecord &r, bool autoNumber)
{
    r.values.insert(kNumber, r.text(kNumber).trimmed());
    setTitle(r, r.text(kTitle).trimmed());
    if (r.text(kNumber).isEmpty() && !autoNumber)
        throw FieldError(QStringLiteral("请输入期刊编号！"), kNumber);
    if (r.text(kTitle).isEmpty())
        throw FieldError(QStringLiteral("请输入期刊名称！"), kTitle);
    static const QRegularExpression price(QStringLiteral(R"(^\d+(\.\d{1,2})?$)"));
    const QString typed = r.text(kPrice).trimmed();
    if (!typed.isEmpty() && !price.match(typed).hasMatch())
        throw FieldError(QStringLiteral("期刊价格输入错误！"), kPrice);
    const std::optional<int> total = copies(r.values.value(kTotal));
    if (!total)
        throw FieldError(QStringLiteral("馆藏总量输入错误！"), kTotal);
    const std::optional<int> onShelf = copies(r.values.value(kOnShelf));
    if (!onShelf)
        throw FieldError(QStringLiteral("馆内剩余输入错误！"), kOnShelf);
    if (*onShelf > *total)
        throw FieldError(QStringLiteral("馆内剩余不能大于馆藏总量！"), kOnShelf);
    r.values.insert(kPrice, typed);
    r.values.insert(kTotal, *total);
    r.values.insert(kOnShelf, *onShelf);
}

FieldError numberTaken()
{
    return FieldError(QStringLiteral("期刊编号已经存在！请重新输入！"), kNumber);
}

bool numberTakenByOther(Database &db, const QString &number, qint64 id)
{
    const QString sql = QStringLiteral(R"(select count(*) from "期刊资料" where %1 and "ID"<>?)")
                            .arg(sameNumberCondition(db.kind(), QStringLiteral(R"("期刊编号")")));
    return db.scalar(sql, {number, id}).toLongLong() > 0;
}

// Runs a statement that may meet the unique index on 期刊编号.
template<class Fn> auto guardNumber(Fn fn)
{
    try {
        return fn();
    } catch (const DbError &e) {
        if (e.isUniqueViolation())
            throw numberTaken();
        throw;
    }
}

qint64 insertRecord(Database &db, const PeriodicalRecord &r, const QString &number, bool oneToOne)
{
    QVariantList params;
    for (const QString &c : periodicalRecordColumns()) {
        if (c == kNumber)
            params << number;
        else if (oneToOne && (c == kTotal || c == kOnShelf))
            params << 1;
        else
            params << catalogue::entryValueToDb(kTable, c, r.values.value(c));
    }
    const QString marks = QStringList(params.size(), QStringLiteral("?")).join(QLatin1Char(','));
    return guardNumber([&] {
        return db.insertReturningId(
            QStringLiteral(R"(insert into "期刊资料" (%1) values (%2) returning "ID")").arg(columnList(), marks),
            params);
    });
}

void updateRecord(Database &db, const PeriodicalRecord &r, bool oneToOne)
{
    if (numberTakenByOther(db, r.text(kNumber), r.id))
        throw numberTaken();
    QStringList sets;
    QVariantList params;
    for (const QString &c : periodicalRecordColumns()) {
        if (c == kTotal || c == kOnShelf || c == kStatus)
            continue;
        sets << quoteIdentifier(c) + QStringLiteral("=?");
        params << catalogue::entryValueToDb(kTable, c, r.values.value(c));
    }
    params << r.id;
    const int n = guardNumber([&] {
        return db.execAffected(
            QStringLiteral(R"(update "期刊资料" set %1 where "ID"=?)").arg(sets.join(QLatin1Char(','))), params);
    });
    if (n != 1)
        throw Error(QStringLiteral("此期刊已经被删除！"));
    const int total = r.values.value(kTotal).toInt();
    const int onShelf = r.values.value(kOnShelf).toInt();
    const int loadedTotal = r.loaded.value(kTotal).toInt();
    const int loadedOnShelf = r.loaded.value(kOnShelf).toInt();
    if (oneToOne || (total == loadedTotal && onShelf == loadedOnShelf))
        return;
    // The counts move with every loan and return: they are written only over the ones loaded.
    if (db.execAffected(QStringLiteral(R"(update "期刊资料" set "馆藏总量"=?, "馆内剩余"=?
            where "ID"=? and "馆藏总量"=? and "馆内剩余"=?)"),
            {total, onShelf, r.id, loadedTotal, loadedOnShelf})
        != 1)
        throw Error(QStringLiteral("此期刊的馆藏数量已经被借还操作改变！请重新打开后再修改！"));
}

} // namespace

const QStringList &periodicalEntryColumns()
{
    // The dialog's up/down order.
    static const QStringList cols = QStringLiteral("期刊编号,标准ISSN,期刊名称,主编信息,期刊价格,中图分类,分类名称,"
                                                   "出版社名,出版地点,期刊刊次,总刊次数,馆藏总量,馆内剩余,期刊刊期,"
                                                   "所属语种,期刊开本,配送物品,期刊页数,存放位置,入库时间,备注信息")
                                        .split(QLatin1Char(','));
    return cols;
}

const QStringList &periodicalRecordColumns()
{
    static const QStringList cols = periodicalEntryColumns()
        + QStringList {
            kStatus, kPinyin, kPicture, QStringLiteral("统一刊号"), QStringLiteral("订购号"), QStringLiteral("地址")};
    return cols;
}

PeriodicalRecord newPeriodicalRecord()
{
    PeriodicalRecord r;
    for (const QString &c : periodicalRecordColumns())
        r.values.insert(c, catalogue::entryValueFromDb(kTable, c, QVariant()));
    r.values.insert(kPrice, QString());
    r.values.insert(kEntryDate, Clock::today());
    r.values.insert(kStatus, state::kOnShelf);
    r.values.insert(kTotal, 1);
    r.values.insert(kOnShelf, 1);
    r.loaded = r.values;
    return r;
}

PeriodicalRecord loadPeriodicalRecord(Database &db, qint64 id)
{
    QSqlQuery q = db.exec(QStringLiteral(R"(select %1 from "期刊资料" where "ID"=?)").arg(columnList()), {id});
    if (!q.next())
        throw Error(QStringLiteral("此期刊已经被删除！"));
    PeriodicalRecord r;
    r.id = id;
    for (const QString &c : periodicalRecordColumns())
        r.values.insert(c, catalogue::entryValueFromDb(kTable, c, q.value(c)));
    r.loaded = r.values;
    return r;
}

std::optional<qint64> periodicalIdByNumber(Database &db, const QString &number)
{
    const QVariant id = db.scalar(QStringLiteral(R"(select "ID" from "期刊资料" where %1 order by "ID" limit 1)")
                                      .arg(sameNumberCondition(db.kind(), QStringLiteral(R"("期刊编号")"))),
        {number.trimmed()});
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

QString proposePeriodicalNumber(Database &db)
{
    return nextFreeNumber(db, NumberKind::Periodical);
}

void setTitle(PeriodicalRecord &r, const QString &title)
{
    r.values.insert(kTitle, title);
    r.values.insert(kPinyin, pinyinInitials(title.trimmed()));
}

void copyBibliographic(const PeriodicalRecord &from, PeriodicalRecord &to)
{
    setTitle(to, from.text(kTitle));
    for (const QString &c : bibliographicColumns())
        to.values.insert(c, from.values.value(c));
}

void copyExtendedRow(const QHash<QString, QVariant> &row, PeriodicalRecord &to)
{
    auto text = [&](const char *column) { return row.value(QString::fromUtf8(column)).toString().trimmed(); };
    setTitle(to, text("期刊名称"));
    to.values.insert(QStringLiteral("标准ISSN"), text("ISSN"));
    const QString price = text("期刊价格");
    to.values.insert(kPrice, price.isEmpty() ? QString() : getJG(price).toString());
    for (const char *c : {"主编信息", "中图分类", "分类名称", "出版社名", "出版地点", "期刊刊期", "所属语种",
             "期刊开本", "统一刊号", "订购号", "地址"})
        to.values.insert(QString::fromUtf8(c), text(c));
}

QString periodicalCoverFileName(const QString &number)
{
    const QString n = number.trimmed();
    if (n.isEmpty() || n.contains(QLatin1Char('/')) || n.contains(QLatin1Char('\\'))
        || n.contains(QStringLiteral("..")))
        throw FieldError(QStringLiteral("期刊编号中有路径字符，不能用作图片文件名！"), kNumber);
    return n + QStringLiteral(".jpg");
}

QByteArray periodicalCover(const QString &coverFolder, const QString &pictureName)
{
    const QString name = pictureName.trimmed();
    // Only a file of the folder itself: a name never leads elsewhere.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name == QStringLiteral("..") || name == QStringLiteral("."))
        return {};
    QFile f(QDir(coverFolder).filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

PeriodicalSaveResult savePeriodical(Database &db, const Operator &actor, bool oneToOne, PeriodicalRecord &record,
    bool autoNumber, const QString &coverFolder)
{
    if (record.isNew()) {
        if (!actor.has(Right::BasicOperations) && !actor.has(Right::SystemAdministration))
            throw Error(noRightMessage());
    } else {
        requireRight(actor, Right::SystemAdministration);
        autoNumber = false;
    }
    PeriodicalRecord r = record;
    check(r, autoNumber);
    const bool hasCover = !r.newCover.isEmpty();
    if (hasCover && !catalogue::isJpeg(r.newCover))
        throw Error(QStringLiteral("照片格式不对！"));
    if (hasCover && !autoNumber)
        r.values.insert(kPicture, periodicalCoverFileName(r.text(kNumber)));
    {
        Transaction tx(db);
        if (!r.isNew()) {
            updateRecord(db, r, oneToOne);
        } else if (autoNumber) {
            const QString number = takeNextNumber(db, NumberKind::Periodical, [&](const QString &n) {
                if (hasCover)
                    r.values.insert(kPicture, periodicalCoverFileName(n));
                r.id = insertRecord(db, r, n, oneToOne);
            });
            r.values.insert(kNumber, number);
        } else {
            // Desks adding periodicals queue here, so the counter moves in order.
            db.exec(QStringLiteral(R"(update "系统信息" set "期刊编号值"="期刊编号值")"));
            if (numberTakenByOther(db, r.text(kNumber), 0))
                throw numberTaken();
            r.id = insertRecord(db, r, r.text(kNumber), oneToOne);
            catalogue::advanceCounter(db, NumberKind::Periodical, r.text(kNumber));
        }
        tx.commit();
    }
    PeriodicalSaveResult result;
    result.number = r.text(kNumber);
    if (hasCover)
        result.coverFileError = catalogue::writeCoverFile(coverFolder, r.text(kPicture), r.newCover);
    if (oneToOne && !record.isNew()) {
        r.values.insert(kTotal, r.loaded.value(kTotal));
        r.values.insert(kOnShelf, r.loaded.value(kOnShelf));
    }
    if (oneToOne && record.isNew()) {
        r.values.insert(kTotal, 1);
        r.values.insert(kOnShelf, 1);
    }
    r.newCover.clear();
    r.loaded = r.values;
    record = r;
    return result;
}

} // namespace tushu::periodicals
