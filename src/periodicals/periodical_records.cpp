/*
 * Reads and writes 期刊资料 records through the shared catalogue entry helpers, all configured by one
 * EntryTable. A new record starts from defaults, and a loaded one keeps a loaded copy that update
 * compares against. setTitle keeps 拼音 in step with the title, and the copy helpers fill
 * bibliographic columns from another record or an external row. savePeriodical checks rights,
 * values and the cover, then inserts or updates inside a transaction. It writes the cover file
 * after commit and hands the saved state back to the caller's record.
 */
#include "periodical_records.h"

#include "book_records.h"
#include "book_rules.h"
#include "entry_records.h"
#include "numbering.h"
#include "pinyin.h"

#include <QDir>
#include <QFile>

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

// The columns a copy from another periodical brings along, beyond the title.
const QStringList &bibliographicColumns()
{
    // 期刊名称 is left out because copyBibliographic sets it through setTitle, which also fills 拼音.
    static const QStringList cols = QStringLiteral("标准ISSN,主编信息,期刊价格,中图分类,分类名称,出版社名,出版地点,"
                                                   "期刊刊次,总刊次数,期刊刊期,所属语种,期刊开本,期刊页数,存放位置,"
                                                   "统一刊号,订购号,地址")
                                        .split(QLatin1Char(','));
    return cols;
}

// 期刊资料 as the periodical entry dialog stores it.
const catalogue::EntryTable &entryTable()
{
    static const catalogue::EntryTable t = {
        kTable,
        kNumber,
        kTitle,
        kPinyin,
        kPrice,
        kTotal,
        kOnShelf,
        periodicalRecordColumns(),
        {},
        QStringLiteral("请输入期刊编号！"),
        QStringLiteral("请输入期刊名称！"),
        QStringLiteral("期刊价格输入错误！"),
        QStringLiteral("馆藏总量输入错误！"),
        QStringLiteral("馆内剩余输入错误！"),
        QStringLiteral("馆内剩余不能大于馆藏总量！"),
        QStringLiteral("期刊编号已经存在！请重新输入！"),
        QStringLiteral("此期刊已经被删除！"),
        QStringLiteral("此期刊的馆藏数量已经被借还操作改变！请重新打开后再修改！"),
    };
    return t;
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
    // The stored columns are the dialog's columns plus status, pinyin, picture and three more that
    // the dialog does not list.
    static const QStringList cols = periodicalEntryColumns()
        + QStringList {
            kStatus, kPinyin, kPicture, QStringLiteral("统一刊号"), QStringLiteral("订购号"), QStringLiteral("地址")};
    return cols;
}

PeriodicalRecord newPeriodicalRecord()
{
    PeriodicalRecord r;
    r.values = catalogue::newEntryValues(entryTable());
    // loaded starts equal to values, so a fresh record compares as unchanged.
    r.loaded = r.values;
    return r;
}

PeriodicalRecord loadPeriodicalRecord(Database &db, qint64 id)
{
    PeriodicalRecord r;
    r.values = catalogue::loadEntryValues(db, entryTable(), id);
    r.id = id;
    r.loaded = r.values;
    return r;
}

std::optional<qint64> periodicalIdByNumber(Database &db, const QString &number)
{
    return catalogue::entryIdByNumber(db, entryTable(), number);
}

QString proposePeriodicalNumber(Database &db)
{
    return nextFreeNumber(db, NumberKind::Periodical);
}

void setTitle(PeriodicalRecord &r, const QString &title)
{
    r.values.insert(kTitle, title);
    // The pinyin initials are taken from the trimmed title, even though the untrimmed title is
    // what gets stored.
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
    // The external row's ISSN key maps to 标准ISSN. Its price is reparsed by priceInText, and an
    // empty price stays empty.
    auto text = [&](const char *column) { return row.value(QString::fromUtf8(column)).toString().trimmed(); };
    setTitle(to, text("期刊名称"));
    to.values.insert(QStringLiteral("标准ISSN"), text("ISSN"));
    const QString price = text("期刊价格");
    to.values.insert(kPrice, price.isEmpty() ? QString() : priceInText(price).toString());
    for (const char *c : {"主编信息", "中图分类", "分类名称", "出版社名", "出版地点", "期刊刊期", "所属语种",
             "期刊开本", "统一刊号", "订购号", "地址"})
        to.values.insert(QString::fromUtf8(c), text(c));
}

QString periodicalCoverFileName(const QString &number)
{
    const QString n = number.trimmed();
    // Rejects an empty number or one with slashes or "..". For example, "Q/12" throws, while "Q12"
    // becomes "Q12.jpg".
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
    // Adding a record needs either right. Editing needs SystemAdministration and never draws a new
    // number.
    if (record.isNew()) {
        if (!actor.has(Right::BasicOperations) && !actor.has(Right::SystemAdministration))
            throw Error(noRightMessage());
    } else {
        requireRight(actor, Right::SystemAdministration);
        autoNumber = false;
    }
    // The work is done on a copy, so the caller's record is unchanged if anything throws before
    // the end.
    PeriodicalRecord r = record;
    catalogue::checkEntryValues(r.values, entryTable(), !autoNumber);
    const bool hasCover = !r.newCover.isEmpty();
    if (hasCover && !catalogue::isJpeg(r.newCover))
        throw Error(QStringLiteral("照片格式不对！"));
    // With a typed number, the picture name is known now. With a drawn number, it is set inside
    // the callback once n is known.
    if (hasCover && !autoNumber)
        r.values.insert(kPicture, periodicalCoverFileName(r.text(kNumber)));
    {
        Transaction tx(db);
        if (!r.isNew()) {
            catalogue::updateEntry(db, entryTable(), r.id, r.values, r.loaded, oneToOne);
        } else if (autoNumber) {
            // takeNextNumber passes the candidate number to the callback, which inserts a copy of
            // the values carrying that number. The number returned is then stored in r.
            const QString number = takeNextNumber(db, NumberKind::Periodical, [&](const QString &n) {
                if (hasCover)
                    r.values.insert(kPicture, periodicalCoverFileName(n));
                QHash<QString, QVariant> values = r.values;
                values.insert(kNumber, n);
                r.id = catalogue::insertEntry(db, entryTable(), values, oneToOne);
            });
            r.values.insert(kNumber, number);
        } else {
            // Desks adding periodicals queue here, so the counter moves in order.
            db.exec(QStringLiteral(R"(update "系统信息" set "期刊编号值"="期刊编号值")"));
            // A typed number already in use aborts the transaction before the insert. After the
            // insert, the counter is advanced past the typed number.
            if (catalogue::entryNumberTaken(db, entryTable(), r.text(kNumber), 0))
                throw catalogue::entryNumberTakenError(entryTable());
            r.id = catalogue::insertEntry(db, entryTable(), r.values, oneToOne);
            catalogue::advanceCounter(db, NumberKind::Periodical, r.text(kNumber));
        }
        tx.commit();
    }
    PeriodicalSaveResult result;
    result.number = r.text(kNumber);
    // The cover file is written only after the commit. A file error is reported in coverFileError,
    // and the saved row is not undone.
    if (hasCover)
        result.coverFileError = catalogue::writeCoverFile(coverFolder, r.text(kPicture), r.newCover);
    // In one-to-one mode, an edited record keeps its loaded stock counts, and a new one is given 1
    // and 1.
    if (oneToOne && !record.isNew()) {
        r.values.insert(kTotal, r.loaded.value(kTotal));
        r.values.insert(kOnShelf, r.loaded.value(kOnShelf));
    }
    if (oneToOne && record.isNew()) {
        r.values.insert(kTotal, 1);
        r.values.insert(kOnShelf, 1);
    }
    r.newCover.clear();
    // loaded is reset to the saved values, so the next save compares against this state.
    r.loaded = r.values;
    record = r;
    return result;
}

} // namespace tushu::periodicals
