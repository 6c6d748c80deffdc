/*
 * Builds, loads, copies, saves and deletes records of the 音像制品 table by handing one fixed table
 * description to the shared catalogue helpers, and reads each record's picture from a folder. An
 * ItemRecord keeps its current values beside the values it was loaded with. saveItem passes both
 * sets to updateEntry, then makes the saved values the new loaded set, so the next save compares
 * against what was just stored. The picture file is written only after the transaction commits, so
 * a failed write leaves the row stored and comes back in ItemSaveResult. The deletes check loans
 * and delete inside one transaction.
 */
#include "item_records.h"

#include "book_records.h"
#include "entry_records.h"
#include "numbering.h"
#include "states.h"

#include <QDir>
#include <QFile>

namespace tushu::items {

namespace {

// Table and column names shared by the entry description, the list query and the filters; the raw
// SQL further down spells the same names out literally, so renaming one here means changing those
// strings too.
const QString kTable = QStringLiteral("音像制品");
const QString kNumber = QStringLiteral("编号");
const QString kName = QStringLiteral("名称");
const QString kPrice = QStringLiteral("价格");
const QString kTotal = QStringLiteral("总数量");
const QString kRemaining = QStringLiteral("剩余数量");
const QString kStatus = QStringLiteral("在馆状态");
const QString kPicture = QStringLiteral("图片");
const QString kEntryDate = QStringLiteral("入库时间");

// 音像制品 as the item entry screen stores it.
const catalogue::EntryTable &entryTable()
{
    // Built once on first use and kept for the program's life. The empty QString leaves the field
    // after 名称 unset for this table, and 图片 is passed in a list of its own apart from the other
    // columns.
    static const catalogue::EntryTable t = {
        kTable,
        kNumber,
        kName,
        QString(),
        kPrice,
        kTotal,
        kRemaining,
        itemRecordColumns(),
        {kPicture},
        QStringLiteral("请输入编号！"),
        QStringLiteral("请输入名称！"),
        QStringLiteral("价格输入错误！"),
        QStringLiteral("总数量输入错误！"),
        QStringLiteral("剩余数量输入错误！"),
        QStringLiteral("剩余数量不能大于总数量！"),
        QStringLiteral("编号已经存在！请重新输入！"),
        QStringLiteral("此音像制品已经被删除！"),
        QStringLiteral("此音像制品的数量已经被借还操作改变！请重新打开后再修改！"),
    };
    return t;
}

} // namespace

// The comma-separated literal is split only once. Its order is the screen's order, and
// nextItemCopy walks this same list.
const QStringList &itemEntryColumns()
{
    static const QStringList cols = QStringLiteral("编号,名称,ISBN,主演,价格,分类号,分类名称,出版社名,出版地点,"
                                                   "出版日期,导演,总数量,剩余数量,密级,存放位置,商品类型,区域类型,"
                                                   "所属语种,印刷版面,配送物品,入库时间,备注信息,路径")
                                        .split(QLatin1Char(','));
    return cols;
}

// Appends 在馆状态 and 图片 after every entry column, keeping the entry columns first and in the same
// order.
const QStringList &itemRecordColumns()
{
    static const QStringList cols = itemEntryColumns() + QStringList {kStatus, kPicture};
    return cols;
}

// loaded starts equal to values, so a fresh record counts as unchanged until a field is edited; id
// stays 0, which makes isNew true.
ItemRecord newItemRecord()
{
    ItemRecord r;
    r.values = catalogue::newEntryValues(entryTable());
    r.loaded = r.values;
    return r;
}

// The stored 图片 text is cut down to a bare file name before loaded is taken, so values and loaded
// both hold the cleaned name. For example, a stored "pics\yx_7.jpg" becomes "pics/yx_7.jpg" and
// then "yx_7.jpg".
ItemRecord loadItemRecord(Database &db, qint64 id)
{
    ItemRecord r;
    r.values = catalogue::loadEntryValues(db, entryTable(), id);
    r.id = id;
    r.values.insert(kPicture, itemPictureName(r.text(kPicture)));
    r.loaded = r.values;
    return r;
}

std::optional<qint64> itemIdByNumber(Database &db, const QString &number)
{
    return catalogue::entryIdByNumber(db, entryTable(), number);
}

// Starts from a fresh record, so defaults come from newItemRecord, then copies every entry column
// except 编号 and 入库时间. 在馆状态 and 图片 are not entry columns, so they keep the new record's defaults,
// and newPicture stays empty.
ItemRecord nextItemCopy(const ItemRecord &saved)
{
    ItemRecord r = newItemRecord();
    for (const QString &c : itemEntryColumns()) {
        if (c != kNumber && c != kEntryDate)
            r.values.insert(c, saved.values.value(c));
    }
    // Resetting loaded makes the copied values the baseline, so the copy starts out unchanged.
    r.loaded = r.values;
    return r;
}

// Built from the row ID alone, for example id 42 gives "yx_42.jpg". For a new record the name is
// known only after the insert, which is why saveItem sets 图片 inside the transaction after
// insertEntry.
QString itemPictureFileName(qint64 id)
{
    return QStringLiteral("yx_%1.jpg").arg(id);
}

QString itemPictureName(const QString &stored)
{
    // Backslashes become slashes, then only the text after the last slash is kept. With no slash,
    // lastIndexOf gives -1 and mid(0) keeps the whole name; a trailing slash leaves an empty name.
    QString name = stored.trimmed();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    // Joined to the folder, "." or ".." would name the folder itself or its parent, so they give
    // no name.
    if (name == QStringLiteral(".") || name == QStringLiteral(".."))
        return {};
    return name;
}

// A missing name, a missing file and an unreadable file all yield an empty array, so callers
// cannot tell these cases apart.
QByteArray itemPicture(const QString &pictureFolder, const QString &stored)
{
    const QString name = itemPictureName(stored);
    if (name.isEmpty())
        return {};
    // Because itemPictureName strips every directory part, the file is always looked up directly
    // inside pictureFolder.
    QFile f(QDir(pictureFolder).filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

ItemSaveResult saveItem(
    Database &db, const Operator &actor, bool oneToOne, ItemRecord &record, const QString &pictureFolder)
{
    requireRight(actor, Right::SystemAdministration);
    // Works on a copy, so a throw during the checks or inside the transaction leaves the caller's
    // record as it was; record is overwritten only at the end.
    ItemRecord r = record;
    // Field checks and the JPEG check both run before the transaction opens, so bad input touches
    // nothing in the database.
    catalogue::checkEntryValues(r.values, entryTable(), true);
    const bool hasPicture = !r.newPicture.isEmpty();
    if (hasPicture && !catalogue::isJpeg(r.newPicture))
        throw Error(QStringLiteral("照片格式不对！"));
    {
        Transaction tx(db);
        if (r.isNew()) {
            if (catalogue::entryNumberTaken(db, entryTable(), r.text(kNumber), 0))
                throw catalogue::entryNumberTakenError(entryTable());
            r.id = catalogue::insertEntry(db, entryTable(), r.values, oneToOne);
        } else {
            catalogue::updateEntry(db, entryTable(), r.id, r.values, r.loaded, oneToOne);
        }
        // 图片 is set only after insertEntry has assigned the ID, because the file name is built
        // from it.
        if (hasPicture)
            r.values.insert(kPicture, itemPictureFileName(r.id));
        else if (r.dropPicture)
            r.values.insert(kPicture, QString());
        // The column is written for every new row and whenever the picture was replaced or
        // dropped; other edits leave the stored value alone.
        if (hasPicture || r.dropPicture || r.isNew())
            db.exec(QStringLiteral(R"(update "音像制品" set "图片"=? where "ID"=?)"), {r.text(kPicture), r.id});
        tx.commit();
    }
    ItemSaveResult result;
    // The file is written after commit, so a write error is returned rather than thrown and the
    // stored row stays.
    if (hasPicture)
        result.pictureFileError = catalogue::writeCoverFile(pictureFolder, r.text(kPicture), r.newPicture);
    // In one-to-one mode the returned counts are reset: a new record becomes 1 of 1, and an edit
    // falls back to its loaded counts and loaded 在馆状态.
    if (oneToOne) {
        // record, not r, tells whether this was an insert: insertEntry has already filled r.id, so
        // r.isNew() is false by now.
        const bool added = record.isNew();
        r.values.insert(kTotal, added ? 1 : r.loaded.value(kTotal));
        r.values.insert(kRemaining, added ? 1 : r.loaded.value(kRemaining));
        if (!added)
            r.values.insert(kStatus, r.loaded.value(kStatus));
    }
    // Clearing the picture flags and resetting loaded means a second save of the same record sees
    // no pending picture and compares against what was just stored.
    r.newPicture.clear();
    r.dropPicture = false;
    r.loaded = r.values;
    record = r;
    return result;
}

const catalogue::CatalogueTables &itemTables()
{
    // Built once. The onLoan, goneOrLent and markedOnLoan messages thrown by the deletes below
    // come from here.
    static const catalogue::CatalogueTables t = {
        kTable,
        kNumber,
        kName,
        kPrice,
        kTotal,
        QStringLiteral("音像借阅清单"),
        QStringLiteral("音像归还清单"),
        QStringLiteral("音像索引"),
        QString(), // items are deleted without a write-off
        false,
        QStringLiteral("此音像制品已经被删除！"),
        QStringLiteral("此音像制品已经被借出！请先办理归还后再删除！"),
        QStringLiteral("此音像制品已经被删除或借出！请刷新后再操作！"),
        QStringLiteral("选中的音像制品中有已经被借出的！请先办理归还后再删除！"),
    };
    return t;
}

query::RecordQuery itemListQuery()
{
    // Each name goes through quoteIdentifier, and the lambda runs once, so the joined column
    // string is built only on the first call.
    static const QString columns = [] {
        QStringList out {QStringLiteral(R"(case when "选中" then '√' else '' end as "选中")")};
        for (const char *c : {"在馆状态", "编号", "名称", "ISBN", "密级", "主演", "导演", "价格", "分类号", "分类名称",
                 "商品类型", "总数量", "剩余数量", "出版社名", "出版地点", "出版日期", "存放位置", "所属语种",
                 "配送物品", "区域类型", "印刷版面", "入库时间", "备注信息", "ID", "图片"})
            out << quoteIdentifier(QString::fromUtf8(c));
        return out.join(QLatin1Char(','));
    }();
    query::RecordQuery q;
    q.columns = columns;
    q.from = quoteIdentifier(kTable);
    q.orderBy = quoteIdentifier(kTable, kNumber);
    q.keyColumn = quoteIdentifier(kTable, QStringLiteral("ID"));
    return q;
}

query::SqlFragment itemNumberFilter(Database::Kind kind, const QString &number)
{
    // The number is trimmed and bound as a value rather than put into the SQL text; how an equal
    // number is matched depends on the database kind.
    return {sameNumberCondition(kind, quoteIdentifier(kTable, kNumber)), {number.trimmed()}};
}

query::SqlFragment itemNameFilter(Database::Kind kind, const QString &text)
{
    return query::matchFragment(kind, quoteIdentifier(kTable, kName), text.trimmed(), query::Match::Contains, false);
}

query::SqlFragment itemMarkedFilter()
{
    return catalogue::markedFilter(itemTables());
}

void deleteItem(Database &db, const Operator &actor, qint64 id)
{
    requireRight(actor, Right::SystemAdministration);
    Transaction tx(db);
    // The loan count is checked first to give the specific on-loan message. The delete repeats the
    // check in its not-exists clause, so a loan added in between makes the affected count 0 and
    // the general gone-or-lent error is thrown.
    if (catalogue::openLoanCount(db, id, itemTables()) > 0)
        throw Error(itemTables().onLoan);
    const int deleted = db.execAffected(QStringLiteral(R"(delete from "音像制品" where "ID"=? and not exists
        (select 1 from "音像借阅清单" where "音像借阅清单"."音像索引"="音像制品"."ID"))"),
        {id});
    if (deleted != 1)
        throw Error(itemTables().goneOrLent);
    tx.commit();
}

qint64 deleteMarkedItems(Database &db, const Operator &actor, qint64 expected)
{
    requireRight(actor, Right::SystemAdministration);
    Transaction tx(db);
    // expected is the number of marked rows the caller confirmed. It is checked against the count
    // before the delete and against the affected rows after, so any change in the marks throws
    // before commit.
    if (catalogue::markedCount(db, itemTables()) != expected)
        throw Error(QStringLiteral("选中的记录已经改变！请重新确认后再删除！"));
    if (!catalogue::markedOnLoan(db, 1, itemTables()).isEmpty())
        throw Error(itemTables().markedOnLoan);
    const int deleted = db.execAffected(QStringLiteral(R"(delete from "音像制品" where "选中"=?)"), {true});
    if (deleted != expected)
        throw Error(QStringLiteral("选中的记录已经改变！请重新确认后再删除！"));
    tx.commit();
    return deleted;
}

} // namespace tushu::items
