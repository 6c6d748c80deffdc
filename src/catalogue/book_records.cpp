/*
 * Converts 书籍资料 records between the database and the entry dialog's value map, checks them, and
 * stores them. saveBook checks a copy of the record. Then addBook inserts one row per entry of the
 * copy plan in a single transaction, numbering each row and moving the book counter, or updateBook
 * rewrites the stored row and writes the counts only against the values that were loaded. Cover
 * bytes go into bookimage inside the transaction and into a cover file only after commit, so a
 * failed file write leaves the rows stored and is reported in SaveResult. The remaining functions
 * propose numbers, copy fields for recall and build the picker's queries.
 */
#include "book_records.h"

#include "clock.h"
#include "dates.h"
#include "money.h"
#include "numbering.h"
#include "pinyin.h"
#include "schema.h"
#include "states.h"

#include <QDir>
#include <QSaveFile>

namespace tushu::catalogue {

namespace {

// These names serve both as BookRecord keys and, quoted, as SQL identifiers, so each must match
// the schema and the keys the entry dialog uses.
const QString kBooks = QStringLiteral("书籍资料");
const QString kNumber = QStringLiteral("书籍编号");
const QString kTitle = QStringLiteral("书籍名称");
const QString kPrice = QStringLiteral("书籍价格");
const QString kTotal = QStringLiteral("藏书总量");
const QString kOnShelf = QStringLiteral("馆内剩余");
const QString kClass = QStringLiteral("中图分类");
const QString kVolume = QStringLiteral("当前本数");
const QString kStatus = QStringLiteral("在馆状态");
const QString kPinyin = QStringLiteral("拼音");
const QString kPicture = QStringLiteral("图片");
const QString kImage = QStringLiteral("bookimage");
const QString kEntryDate = QStringLiteral("入库时间");

// Finds the column's kind in the schema definition by comparing names. An unknown table or column
// falls back to Text, so its value is then converted and trimmed as plain text.
ColKind kindOf(const QString &table, const QString &column)
{
    if (const TableDef *t = findTable(table)) {
        for (const ColumnDef &c : t->columns) {
            if (QString::fromUtf8(c.name) == column)
                return c.kind;
        }
    }
    return ColKind::Text;
}

// The multi-line inputs keep their spacing; every other text is trimmed.
bool isMultiLine(const QString &column)
{
    return column == QStringLiteral("内容简介") || column == QStringLiteral("备注信息");
}

} // namespace

// Gives the form the dialog edits. A null counter becomes 0 through toInt, a null picture an empty
// QByteArray, and a null text an empty QString, so these kinds never reach the dialog as null
// variants.
QVariant entryValueFromDb(const QString &table, const QString &column, const QVariant &v)
{
    switch (kindOf(table, column)) {
    case ColKind::Money:
        return Money::fromVariant(v).toString();
    case ColKind::Counter:
        return v.toInt();
    case ColKind::Date:
        return dateFromDb(v);
    case ColKind::Image:
        return v.isNull() ? QByteArray() : v.toByteArray();
    default:
        return v.isNull() ? QString() : v.toString();
    }
}

QVariant entryValueToDb(const QString &table, const QString &column, const QVariant &v)
{
    switch (kindOf(table, column)) {
    case ColKind::Money:
        // An empty price binds as "0". Text that fails to parse binds as a default Money, but
        // check() rejects such prices before saveBook gets this far.
        return Money::parse(v.toString().trimmed().isEmpty() ? QStringLiteral("0") : v.toString())
            .value_or(Money())
            .toDb();
    case ColKind::Counter:
        return v.toInt();
    case ColKind::Date:
        return dateToDb(v.toDate());
    case ColKind::Image: {
        const QByteArray bytes = v.toByteArray();
        // An empty picture binds a null typed as QByteArray rather than an empty blob, so the
        // column is stored as NULL.
        return bytes.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(bytes);
    }
    default:
        return isMultiLine(column) ? v.toString() : v.toString().trimmed();
    }
}

namespace {

// A value as the dialog holds it, from the database, and back.
QVariant fromDb(const QString &column, const QVariant &v)
{
    return entryValueFromDb(kBooks, column, v);
}

QVariant toDb(const QString &column, const QVariant &v)
{
    return entryValueToDb(kBooks, column, v);
}

// Lists every column that load, insert and update use: the entry columns plus the hidden status,
// pinyin, picture name and image bytes. It is built once and shared, so all three keep the same
// set and order.
const QStringList &loadColumns()
{
    static const QStringList cols = [] {
        QStringList c = bookEntryColumns();
        c << kStatus << kPinyin << kPicture << kImage;
        return c;
    }();
    return cols;
}

// Counts the rows whose number matches under sameNumberCondition, leaving out the row whose ID is
// exceptId. With the default 0, a new record is compared against every row whose ID is not 0.
bool numberExists(Database &db, const QString &number, qint64 exceptId = 0)
{
    // B002 and b002 are one number.
    return db.scalar(QStringLiteral(R"(select count(*) from "书籍资料" where %1 and "ID"<>?)")
                         .arg(sameNumberCondition(db.kind(), QStringLiteral(R"("书籍编号")"))),
                 {number, exceptId})
               .toLongLong()
        > 0;
}

// Parses the trimmed text as an int: " 7 " gives 7 and true, while "-1" and "abc" give false. The
// parsed value is written to out even when the result is false.
bool isWholeNumber(const QVariant &v, int *out)
{
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    if (out)
        *out = n;
    return ok && n >= 0;
}

// Checks the fields in a fixed order, each failure throwing a FieldError that names the field:
// number (unless auto-numbered), title, price, total, on-shelf, then on-shelf against total. For
// example, total "3" with on-shelf "5" fails the last check. A record that passes holds its counts
// as ints and pinyin initials taken from the trimmed title.
void check(BookRecord &r, bool autoNumber)
{
    r.set(kNumber, r.text(kNumber).trimmed());
    r.set(kTitle, r.text(kTitle).trimmed());
    if (r.text(kNumber).isEmpty() && !autoNumber)
        throw FieldError(QStringLiteral("请输入书籍编号！"), kNumber);
    if (r.text(kTitle).isEmpty())
        throw FieldError(QStringLiteral("请输入书籍名称！"), kTitle);
    const QString price = r.text(kPrice).trimmed();
    // An empty price counts as a default Money. A negative amount is rejected the same way as text
    // that does not parse.
    const std::optional<Money> money = price.isEmpty() ? Money() : Money::parse(price);
    if (!money || money->fen() < 0)
        throw FieldError(QStringLiteral("书籍价格输入错误！"), kPrice);
    int total = 0;
    int onShelf = 0;
    if (!isWholeNumber(r.value(kTotal), &total))
        throw FieldError(QStringLiteral("藏书总量输入错误！"), kTotal);
    if (!isWholeNumber(r.value(kOnShelf), &onShelf))
        throw FieldError(QStringLiteral("馆内剩余输入错误！"), kOnShelf);
    if (onShelf > total)
        throw FieldError(QStringLiteral("馆内剩余不能大于藏书总量！"), kOnShelf);
    r.set(kTotal, total);
    r.set(kOnShelf, onShelf);
    r.set(kPinyin, pinyinInitials(r.text(kTitle)));
}

} // namespace

// For example, with prefix "B", an empty suffix and counter 5, the number "B012" yields digits
// "012" and value 12, so the counter becomes 13. "B003" (below the counter) or "X9" (no prefix)
// moves the counter by one through incNum.
void advanceCounter(Database &db, NumberKind kind, const QString &number)
{
    NumberSettings s = readNumberSettings(db, kind);
    // The number must be longer than prefix and suffix together, so at least one character lies
    // between them to be read as the digits.
    if (number.size() > s.prefix.size() + s.suffix.size() && number.startsWith(s.prefix) && number.endsWith(s.suffix)) {
        const QString digits = number.mid(s.prefix.size(), number.size() - s.prefix.size() - s.suffix.size());
        bool ok = !digits.isEmpty();
        for (QChar c : digits)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // Only an all-digit middle is parsed. A letter in it leaves ok false, which leads to the
        // increment by one.
        const qint64 value = ok ? digits.toLongLong(&ok) : 0;
        if (ok && value >= s.counter) {
            s.counter = value + 1;
            writeNumberSettings(db, kind, s);
            return;
        }
    }
    incNum(db, kind);
}

namespace {

// Builds an insert over loadColumns with one placeholder each. The number and volume come from the
// caller rather than the record, an empty status becomes state::kOnShelf, and one-to-one mode
// stores both counts as 1. A unique-constraint violation is reported with the same FieldError as
// the explicit duplicate check.
qint64 insertRow(Database &db, const BookRecord &r, const QString &number, const QString &volume, bool oneToOne)
{
    QStringList cols;
    QVariantList params;
    for (const QString &c : loadColumns()) {
        cols << quoteIdentifier(c);
        if (c == kNumber)
            params << number;
        else if (c == kVolume)
            params << volume;
        else if (c == kStatus)
            params << (r.text(kStatus).isEmpty() ? state::kOnShelf : r.text(kStatus));
        else if (oneToOne && (c == kTotal || c == kOnShelf))
            params << 1;
        else
            params << toDb(c, r.value(c));
    }
    const QString placeholders = QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(','));
    try {
        return db.insertReturningId(QStringLiteral(R"(insert into "书籍资料" (%1) values (%2) returning "ID")")
                                        .arg(cols.join(QLatin1Char(',')), placeholders),
            params);
    } catch (const DbError &e) {
        if (e.isUniqueViolation())
            throw FieldError(QStringLiteral("书籍编号已经存在！请重新输入！"), kNumber);
        throw;
    }
}

} // namespace

// Creates the folder if needed. QSaveFile writes to a temporary file and replaces the target only
// on commit, so a failed write leaves no half-written cover. The result is an error text that
// names the file path.
QString writeCoverFile(const QString &folder, const QString &fileName, const QByteArray &bytes)
{
    if (folder.isEmpty() || bytes.isEmpty())
        return {};
    QDir().mkpath(folder);
    QSaveFile f(QDir(folder).filePath(fileName));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return QStringLiteral("封面图片文件保存失败：") + f.fileName();
    return {};
}

namespace {

SaveResult addBook(
    Database &db, bool oneToOne, BookRecord &r, bool autoNumber, const CopyPlan &plan, const QString &coverFolder)
{
    SaveResult result;
    // Holds one entry per row to insert. A TwoVolumes plan, for example, gives two rows, 上册 and
    // 下册.
    const QStringList volumes = copyVolumes(plan);
    const bool hasCover = !r.value(kImage).toByteArray().isEmpty();
    {
        Transaction tx(db);
        // Desks adding books queue here, so the counter moves in order.
        db.exec(QStringLiteral(R"(update "系统信息" set "编号值"="编号值")"));
        QString number = r.text(kNumber);
        for (int i = 0; i < volumes.size(); ++i) {
            // An empty plan entry keeps the 当前本数 the operator typed.
            const QString volume = volumes.at(i).isEmpty() ? r.text(kVolume) : volumes.at(i);
            // Each row starts from the record, so the cover name set for one row does not carry
            // over to the next.
            BookRecord row = r;
            if (autoNumber) {
                qint64 id = 0;
                // takeNextNumber hands a candidate number to the callback, which names the cover
                // after it and inserts the row. The row's ID is captured through the reference,
                // and the number returned becomes the row's number.
                number = takeNextNumber(db, NumberKind::Book, [&](const QString &n) {
                    if (hasCover)
                        row.set(kPicture, coverFileName(n));
                    id = insertRow(db, row, n, volume, oneToOne);
                });
                result.ids << id;
            } else {
                // The first row uses the typed number. Each further copy counts on from the
                // previous row's number, so B0099 is followed by B0100, then B0101.
                if (i > 0)
                    number = nextCopyNumber(number);
                // This check runs inside the transaction before the insert. For later rows the
                // message names the copy's own number, so the operator sees which number clashed.
                if (numberExists(db, number))
                    throw FieldError(i == 0 ? QStringLiteral("书籍编号已经存在！请重新输入！")
                                            : QStringLiteral("复本的书籍编号【%1】已经存在！请重新输入！").arg(number),
                        kNumber);
                if (hasCover)
                    row.set(kPicture, coverFileName(number));
                result.ids << insertRow(db, row, number, volume, oneToOne);
                // The counter moves once for each row stored under a typed number.
                advanceCounter(db, NumberKind::Book, number);
            }
            result.numbers << number;
        }
        tx.commit();
    }
    // The record takes the first row's ID and number. The lists are never empty, because
    // copyVolumes always returns at least one entry.
    r.id = result.ids.first();
    r.set(kNumber, result.numbers.first());
    if (hasCover) {
        r.set(kPicture, coverFileName(result.numbers.first()));
        // One cover file is written per row number, since each row's 图片 names its own file. If
        // several writes fail, only the last error is kept in the result.
        for (const QString &n : std::as_const(result.numbers)) {
            const QString error = writeCoverFile(coverFolder, coverFileName(n), r.value(kImage).toByteArray());
            if (!error.isEmpty())
                result.coverFileError = error;
        }
    }
    // Setting loaded to the saved values makes a later edit compare against what was just stored.
    r.loaded = r.values;
    return result;
}

// Rewrites a loaded record in one transaction: a duplicate-number check, then an update of every
// descriptive column, then a guarded update of the counts.
SaveResult updateBook(Database &db, bool oneToOne, BookRecord &r, const QString &coverFolder)
{
    const QString number = r.text(kNumber);
    const bool hasCover = !r.value(kImage).toByteArray().isEmpty();
    if (hasCover)
        r.set(kPicture, coverFileName(number));
    {
        Transaction tx(db);
        // Another row holding the same number is a duplicate. The record's own row is excluded by
        // its ID.
        if (numberExists(db, number, r.id))
            throw FieldError(QStringLiteral("书籍编号已经存在！请重新输入！"), kNumber);
        QStringList sets;
        QVariantList params;
        for (const QString &c : loadColumns()) {
            // An edit never writes the status. The counts are written only through the guarded
            // update below.
            if (c == kTotal || c == kOnShelf || c == kStatus)
                continue;
            sets << quoteIdentifier(c) + QStringLiteral("=?");
            params << toDb(c, r.value(c));
        }
        params << r.id;
        int n = 0;
        try {
            n = db.execAffected(
                QStringLiteral(R"(update "书籍资料" set %1 where "ID"=?)").arg(sets.join(QLatin1Char(','))), params);
        } catch (const DbError &e) {
            if (e.isUniqueViolation())
                throw FieldError(QStringLiteral("书籍编号已经存在！请重新输入！"), kNumber);
            throw;
        }
        // No affected row means the row was deleted after it was loaded.
        if (n != 1)
            throw Error(QStringLiteral("此书籍已经被删除！"));
        // The counts change with every loan and return: they are written only when the
        // operator changed them, and only over the counts that were loaded.
        const bool countsChanged = r.value(kTotal).toInt() != r.loaded.value(kTotal).toInt()
            || r.value(kOnShelf).toInt() != r.loaded.value(kOnShelf).toInt();
        if (!oneToOne && countsChanged) {
            const int m = db.execAffected(
                QStringLiteral(
                    R"(update "书籍资料" set "藏书总量"=?, "馆内剩余"=? where "ID"=? and "藏书总量"=? and "馆内剩余"=?)"),
                {r.value(kTotal).toInt(), r.value(kOnShelf).toInt(), r.id, r.loaded.value(kTotal).toInt(),
                    r.loaded.value(kOnShelf).toInt()});
            // If the row's counts no longer equal the loaded ones, nothing is changed. The throw
            // leaves the transaction uncommitted, including the field update above.
            if (m != 1)
                throw Error(QStringLiteral("此书的馆藏数量已经被借还操作改变！请重新打开后再修改！"));
        }
        tx.commit();
    }
    SaveResult result;
    result.ids << r.id;
    result.numbers << number;
    if (hasCover)
        result.coverFileError = writeCoverFile(coverFolder, coverFileName(number), r.value(kImage).toByteArray());
    // In one-to-one mode the counts were not written, so the record takes back the loaded counts
    // to match the stored row.
    if (oneToOne) {
        r.set(kTotal, r.loaded.value(kTotal));
        r.set(kOnShelf, r.loaded.value(kOnShelf));
    }
    r.loaded = r.values;
    return result;
}

} // namespace

// The comparison is on trimmed text, so " R2 " against "R2" does not count as a change.
bool BookRecord::classChanged() const
{
    return isNew() || values.value(kClass).toString().trimmed() != loaded.value(kClass).toString().trimmed();
}

// These columns are listed in the dialog's order, and loadColumns appends the four hidden columns
// after them.
const QStringList &bookEntryColumns()
{
    static const QStringList cols = {
        QStringLiteral("书籍编号"),
        QStringLiteral("标准ISBN"),
        QStringLiteral("书籍名称"),
        QStringLiteral("当前本数"),
        QStringLiteral("出版社名"),
        QStringLiteral("作者信息"),
        QStringLiteral("出版地点"),
        QStringLiteral("书籍价格"),
        QStringLiteral("书籍页码"),
        QStringLiteral("出版日期"),
        QStringLiteral("书籍开本"),
        QStringLiteral("所属语种"),
        QStringLiteral("配送物品"),
        QStringLiteral("书籍版次"),
        QStringLiteral("印刷版面"),
        QStringLiteral("所属丛书"),
        QStringLiteral("藏书总量"),
        QStringLiteral("馆内剩余"),
        QStringLiteral("密级"),
        QStringLiteral("中图分类"),
        QStringLiteral("分类名称"),
        QStringLiteral("种次号"),
        QStringLiteral("索书号"),
        QStringLiteral("存放位置"),
        QStringLiteral("馆藏地"),
        QStringLiteral("内容简介"),
        QStringLiteral("备注信息"),
        QStringLiteral("入库时间"),
    };
    return cols;
}

// Each column first gets the dialog form of a null value, then the defaults overwrite some of
// them. The price is left as empty text, which check() accepts as a default Money. Setting loaded
// to these values makes a fresh record start unchanged.
BookRecord newBookRecord()
{
    BookRecord r;
    for (const QString &c : loadColumns())
        r.set(c, fromDb(c, QVariant()));
    r.set(kEntryDate, Clock::today());
    r.set(kStatus, state::kOnShelf);
    r.set(kTotal, 1);
    r.set(kOnShelf, 1);
    r.set(kPrice, QString());
    r.loaded = r.values;
    return r;
}

// Selects the load columns for one ID and reads each value by its column name. A missing row
// raises the same error that an update of a deleted row raises.
BookRecord loadBookRecord(Database &db, qint64 id)
{
    QStringList cols;
    for (const QString &c : loadColumns())
        cols << quoteIdentifier(c);
    QSqlQuery q
        = db.exec(QStringLiteral(R"(select %1 from "书籍资料" where "ID"=?)").arg(cols.join(QLatin1Char(','))), {id});
    if (!q.next())
        throw Error(QStringLiteral("此书籍已经被删除！"));
    BookRecord r;
    r.id = id;
    for (const QString &c : loadColumns())
        r.set(c, fromDb(c, q.value(c)));
    r.loaded = r.values;
    return r;
}

QString proposeBookNumber(Database &db)
{
    return nextFreeNumber(db, NumberKind::Book);
}

// Counts are clamped to the range 1 to 999, so Copies with count 0 gives one row and 5000 gives
// 999. Volumes with count 3 and a blank unit gives 第1卷, 第2卷 and 第3卷.
QStringList copyVolumes(const CopyPlan &plan)
{
    switch (plan.kind) {
    case CopyPlan::Kind::Single:
    case CopyPlan::Kind::CopyThis:
        return {QString()};
    case CopyPlan::Kind::Copies:
        return QStringList(qBound(1, plan.count, 999), QString());
    case CopyPlan::Kind::TwoVolumes:
        return {QStringLiteral("上册"), QStringLiteral("下册")};
    case CopyPlan::Kind::ThreeVolumes:
        return {QStringLiteral("上册"), QStringLiteral("中册"), QStringLiteral("下册")};
    case CopyPlan::Kind::Volumes: {
        QStringList out;
        const QString unit = plan.unit.trimmed().isEmpty() ? QStringLiteral("卷") : plan.unit.trimmed();
        for (int i = 1; i <= qBound(1, plan.count, 999); ++i)
            out << QStringLiteral("第%1%2").arg(i).arg(unit);
        return out;
    }
    }
    // This return is reached only by a kind value outside the enum, and gives one row that keeps
    // the record's volume.
    return {QString()};
}

// An edit always has auto-numbering turned off, so saving an edit never renumbers a book. The work
// is done on the copy r, so the caller's record is left unchanged when anything throws. On success
// it is replaced by the trimmed, numbered copy that carries its ID.
SaveResult saveBook(Database &db, const Operator &actor, bool oneToOne, BookRecord &record, bool autoNumber,
    const CopyPlan &plan, const QString &coverFolder)
{
    if (record.isNew()) {
        if (!actor.has(Right::BasicOperations) && !actor.has(Right::SystemAdministration))
            throw Error(noRightMessage());
    } else {
        requireRight(actor, Right::SystemAdministration);
        autoNumber = false;
    }
    BookRecord r = record;
    check(r, autoNumber);
    if (!autoNumber && r.text(kNumber).isEmpty())
        throw FieldError(QStringLiteral("请输入书籍编号！"), kNumber);
    // A non-empty image must pass isJpeg. An empty image is allowed and means the book has no
    // cover.
    if (!isJpeg(r.value(kImage).toByteArray()) && !r.value(kImage).toByteArray().isEmpty())
        throw Error(QStringLiteral("照片格式不对！"));
    // Without image bytes the picture name is cleared, so no stored row names a cover file.
    if (r.value(kImage).toByteArray().isEmpty())
        r.set(kPicture, QString());
    SaveResult result = r.isNew() ? addBook(db, oneToOne, r, autoNumber, plan, coverFolder)
                                  : updateBook(db, oneToOne, r, coverFolder);
    record = r;
    return result;
}

// Example: "A099" gives digits "099", which count on to "100", so the result is "A100".
QString nextCopyNumber(const QString &number)
{
    int end = int(number.size());
    // Trailing non-digits are skipped and kept: in "B99x" the digits are "99" and the final "x" is
    // copied back after them.
    while (end > 0 && !number.at(end - 1).isDigit())
        --end;
    int start = end;
    while (start > 0 && number.at(start - 1).isDigit())
        --start;
    if (start == end)
        throw FieldError(QStringLiteral("书籍编号中没有数字，无法为复本生成编号！请使用自动编号！"), kNumber);
    QString digits = number.mid(start, end - start);
    // Count on in the text, so any length of digits works.
    int i = int(digits.size()) - 1;
    while (i >= 0) {
        if (digits.at(i) == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
            --i;
        } else {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            break;
        }
    }
    // When every digit was 9, the carry adds a new leading 1: "99" turns into "00" and then "100",
    // so "B99x" becomes "B100x".
    if (i < 0)
        digits.prepend(QLatin1Char('1'));
    return number.left(start) + digits + number.mid(end);
}

// Every character that is not a letter, digit, "-" or "_" becomes "_". For example, "B 01/2" gives
// "B_01_2.jpg", and a blank number gives "book.jpg".
QString coverFileName(const QString &bookNumber)
{
    QString safe;
    for (QChar c : bookNumber.trimmed()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            safe += c;
        else
            safe += QLatin1Char('_');
    }
    if (safe.isEmpty())
        safe = QStringLiteral("book");
    return safe + QStringLiteral(".jpg");
}

// Only the length and the first three bytes are tested; the rest of the data is not checked.
bool isJpeg(const QByteArray &bytes)
{
    return bytes.size() > 3 && uchar(bytes.at(0)) == 0xFF && uchar(bytes.at(1)) == 0xD8 && uchar(bytes.at(2)) == 0xFF;
}

// Built once from the schema. Image-kind columns are left out, so lists and the picker never fetch
// cover bytes.
QString bookSelectList()
{
    static const QString list = [] {
        QStringList cols;
        for (const ColumnDef &c : findTable(QStringLiteral("书籍资料"))->columns) {
            if (c.kind != ColKind::Image)
                cols << quoteIdentifier(QString::fromUtf8(c.name));
        }
        return cols.join(QLatin1Char(','));
    }();
    return list;
}

// Only these three columns are allowed, because the column name is placed into the SQL text while
// the value is bound as a parameter. The value is trimmed and must match exactly.
query::RecordQuery booksWith(const QString &column, const QString &value)
{
    if (column != kNumber && column != kTitle && column != QStringLiteral("标准ISBN"))
        throw Error(QStringLiteral("不能按此字段查找书籍：") + column);
    return pickerBooks({quoteIdentifier(column) + QStringLiteral("=?"), {value.trimmed()}});
}

// Every book query sorts by 书籍编号 and uses ID as the key column. The given filter is added as the
// where condition.
query::RecordQuery pickerBooks(const query::SqlFragment &filter)
{
    query::RecordQuery q;
    q.columns = bookSelectList();
    q.from = quoteIdentifier(kBooks);
    q.orderBy = quoteIdentifier(kNumber);
    q.keyColumn = QStringLiteral(R"("ID")");
    q.where(filter);
    return q;
}

query::RecordQuery pickerBooksByIds(const QList<qint64> &ids)
{
    QStringList marks;
    QVariantList values;
    for (qint64 id : ids) {
        marks << QStringLiteral("?");
        values << id;
    }
    // An empty ID list gives "ID" in (null), which no row satisfies, so the picker lists nothing.
    return pickerBooks(
        {QStringLiteral(R"("ID" in (%1))").arg(marks.isEmpty() ? QStringLiteral("null") : marks.join(QLatin1Char(','))),
            values});
}

qint64 countBooksWith(Database &db, const QString &column, const QString &value)
{
    const query::SqlFragment sql = booksWith(column, value).countSql();
    return db.scalar(sql.sql, sql.params).toLongLong();
}

std::optional<qint64> firstBookWith(Database &db, const QString &column, const QString &value)
{
    // Takes a page of one row from the same query, so the result is the match with the lowest 书籍编号
    // order.
    const query::SqlFragment first = booksWith(column, value).pageSql(0, 1);
    QSqlQuery q = db.exec(first.sql, first.params);
    if (!q.next())
        return std::nullopt;
    return q.value(QStringLiteral("ID")).toLongLong();
}

// Copies the columns for the recall mode plus the common ones, including the picture name and
// bytes. 拼音 travels with 书籍名称 so the two stay consistent. A column absent from `from` is set in
// `to` as an invalid QVariant rather than left as it was.
void copyDescriptive(const BookRecord &from, BookRecord &to, RecallBy by)
{
    static const QStringList common = {
        QStringLiteral("作者信息"),
        QStringLiteral("书籍价格"),
        QStringLiteral("中图分类"),
        QStringLiteral("分类名称"),
        QStringLiteral("出版社名"),
        QStringLiteral("出版地点"),
        QStringLiteral("出版日期"),
        QStringLiteral("书籍页码"),
        QStringLiteral("存放位置"),
        QStringLiteral("密级"),
        QStringLiteral("当前本数"),
        QStringLiteral("书籍开本"),
        QStringLiteral("所属语种"),
        QStringLiteral("配送物品"),
        QStringLiteral("书籍版次"),
        QStringLiteral("所属丛书"),
        QStringLiteral("印刷版面"),
        QStringLiteral("备注信息"),
        QStringLiteral("内容简介"),
        QStringLiteral("图片"),
        QStringLiteral("bookimage"),
        QStringLiteral("索书号"),
        QStringLiteral("种次号"),
    };
    QStringList cols;
    switch (by) {
    case RecallBy::Isbn:
        cols << kTitle << kPinyin;
        break;
    case RecallBy::Title:
        cols << QStringLiteral("标准ISBN");
        break;
    case RecallBy::Copy:
        cols << kTitle << kPinyin << QStringLiteral("标准ISBN");
        break;
    }
    cols += common;
    for (const QString &c : std::as_const(cols))
        to.set(c, from.value(c));
}

} // namespace tushu::catalogue
