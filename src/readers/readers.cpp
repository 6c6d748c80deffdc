/*
 * Keeps the reader records of 读者资料: lookup, validation, registration, editing with a photo,
 * deletion guarded by open loans, marks and the pinyin refresh. Each write first checks the
 * operator's right, trims the keys through normalised, validates with checkReader, and runs in a
 * Transaction that is committed only after its statements succeeded. The photo is stored in the
 * row's image column; a copy as a file is written after the commit, and its failure is returned in
 * SaveResult rather than thrown. Deletions repeat the open-loan test inside the delete statement
 * itself through kNoOpenLoans, so a loan made at another desk keeps the reader.
 */
#include "readers.h"

#include "clock.h"
#include "dates.h"
#include "numbering.h"
#include "pinyin.h"
#include "reader_photos.h"
#include "reader_types.h"
#include "record_query.h"

#include <QSqlQuery>

namespace tushu::readers {

namespace {

// The order matches fromQuery's indexes 0 to 18; the last column only reports whether a photo is
// stored, so lists never load the photo bytes.
const QString kReaderColumns = QStringLiteral(
    R"("读者编号","读者姓名","读者类型","读者性别","单位部门","押金金额","出生日期","办证日期","无限制",)"
    R"("截止日期","联系电话","电子邮件","联系地址","读者状态","备注信息","拼音","借阅次数","选中",)"
    R"(case when "image" is null then 0 else 1 end)");

const QString kDuplicateNumber = QStringLiteral("读者编号已经存在！请重新输入！");
const QString kReaderGone = QStringLiteral("读者资料已经不存在！");

Reader fromQuery(const QSqlQuery &q)
{
    Reader r;
    r.number = q.value(0).toString();
    r.name = q.value(1).toString();
    r.type = q.value(2).toString();
    r.sex = q.value(3).toString();
    r.department = q.value(4).toString();
    r.deposit = Money::fromVariant(q.value(5));
    r.birthDate = dateFromDb(q.value(6));
    r.issueDate = dateFromDb(q.value(7));
    r.unlimited = q.value(8).toString();
    r.expiryDate = dateFromDb(q.value(9));
    r.phone = q.value(10).toString();
    r.email = q.value(11).toString();
    r.address = q.value(12).toString();
    r.status = q.value(13).toString();
    r.remark = q.value(14).toString();
    r.pinyin = q.value(15).toString();
    r.loans = q.value(16).toInt();
    r.marked = q.value(17).toBool();
    r.hasPhoto = q.value(18).toInt() != 0;
    return r;
}

// The reader as it is checked and stored: keys trimmed.
Reader normalised(const Reader &in)
{
    // Only the number, the name, the type and the department are trimmed; the other text fields
    // are stored as given.
    Reader r = in;
    r.number = r.number.trimmed();
    r.name = r.name.trimmed();
    r.type = r.type.trimmed();
    r.department = r.department.trimmed();
    return r;
}

bool numberTaken(Database &db, const QString &number)
{
    return db.scalar(QStringLiteral(R"(select count(*) from "读者资料" where "读者编号"=?)"), {number}).toInt() > 0;
}

QVariant imageValue(const QByteArray &jpeg)
{
    // An empty JPEG binds as a NULL of byte-array type, which clears the photo, and the case
    // column in kReaderColumns then reports no photo.
    return jpeg.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(jpeg);
}

QString writeFile(const QString &folder, const QString &number, const PhotoEdit &photo)
{
    // Without a folder or with an unchanged photo nothing is written and no error is returned;
    // otherwise the result is writePhotoFile's error text, or empty on success.
    if (folder.isEmpty() || !photo.changed)
        return QString();
    QString error;
    if (!writePhotoFile(folder, number, photo.jpeg, &error))
        return error;
    return QString();
}

// Correlated on the row being deleted: the reader goes only when none of the three loan lists has
// a row whose 读者索引 is his 读者编号.
const QString kNoOpenLoans
    = QStringLiteral(R"(not exists (select 1 from "书籍借阅清单" where "读者索引"="读者资料"."读者编号"))"
                     R"( and not exists (select 1 from "期刊借阅清单" where "读者索引"="读者资料"."读者编号"))"
                     R"( and not exists (select 1 from "音像借阅清单" where "读者索引"="读者资料"."读者编号"))");

} // namespace

// Returns at the first right the operator holds; an empty list always throws.
void requireAnyRight(const Operator &actor, std::initializer_list<Right> rights)
{
    for (Right r : rights) {
        if (actor.has(r))
            return;
    }
    throw Error(noRightMessage());
}

Reader newReader()
{
    Reader r;
    r.issueDate = Clock::today();
    r.status = kStatusNormal;
    r.deposit = Money();
    // "是" means the card does not expire, so a new reader passes checkReader without an expiry
    // date.
    r.unlimited = QStringLiteral("是");
    return r;
}

QDate cardExpiry(const QDate &from, int years)
{
    // Each year counts as 365 days: 2 years adds 730 days, so a span that contains 29 February
    // ends one day before the same calendar date.
    return from.addDays(qint64(365) * years);
}

std::optional<Reader> findReader(Database &db, const QString &rawNumber)
{
    const QString number = rawNumber.trimmed();
    // A blank number never matches any reader.
    if (number.isEmpty())
        return std::nullopt;
    const QString select = QStringLiteral("select ") + kReaderColumns + QStringLiteral(R"( from "读者资料" where )");
    QSqlQuery exact = db.exec(select + QStringLiteral(R"("读者编号"=?)"), {number});
    if (exact.next())
        return fromQuery(exact);
    const query::SqlFragment caseless
        = query::matchFragment(db.kind(), QStringLiteral(R"("读者编号")"), number, query::Match::Exact, true);
    // Two rows are enough to tell whether the caseless match is unique.
    QSqlQuery loose = db.exec(select + caseless.sql + QStringLiteral(" limit 2"), caseless.params);
    if (!loose.next())
        return std::nullopt;
    Reader found = fromQuery(loose);
    if (loose.next())
        return std::nullopt; // several readers differ only in case: none of them is meant
    return found;
}

QByteArray readerPhoto(Database &db, const QString &number)
{
    // A missing reader or a NULL image both give an empty array.
    return db.scalar(QStringLiteral(R"(select "image" from "读者资料" where "读者编号"=?)"), {number.trimmed()})
        .toByteArray();
}

QString proposeReaderNumber(Database &db)
{
    return nextFreeNumber(db, NumberKind::Reader);
}

void checkReader(Database &db, const Reader &in)
{
    // checkReader is public, so it trims again even though addReader and updateReader pass an
    // already normalised reader.
    const Reader r = normalised(in);
    if (r.number.isEmpty())
        throw FieldError(QStringLiteral("请输入读者编号！"), QStringLiteral("读者编号"));
    if (r.name.isEmpty())
        throw FieldError(QStringLiteral("请输入读者名称！"), QStringLiteral("读者姓名"));
    if (r.type.isEmpty())
        throw FieldError(QStringLiteral("请选择读者类型！"), QStringLiteral("读者类型"));
    // The type must exist in 读者类型; findReaderType trims the name as well.
    if (!findReaderType(db, r.type))
        throw FieldError(QStringLiteral("读者类型不存在！请重新选择！"), QStringLiteral("读者类型"));
    if (r.unlimited != QStringLiteral("是") && r.unlimited != QStringLiteral("否"))
        throw FieldError(QStringLiteral("请选择是否无限制！"), QStringLiteral("无限制"));
    // An expiry date is needed only for a limited card.
    if (!r.isUnlimited() && !r.expiryDate.isValid())
        throw FieldError(QStringLiteral("截止日期不能为空！"), QStringLiteral("截止日期"));
    if (r.status != kStatusNormal && r.status != kStatusLost && r.status != kStatusCancelled)
        throw FieldError(QStringLiteral("请选择读者状态！"), QStringLiteral("读者状态"));
}

SaveResult addReader(Database &db, const Operator &actor, const Reader &reader, bool automaticNumber,
    const PhotoEdit &photo, const QString &photoFolder)
{
    requireAnyRight(actor, {Right::BasicOperations, Right::SystemAdministration});
    const Reader r = normalised(reader);
    checkReader(db, r);
    // The pinyin initials are made from the trimmed name.
    const QString pinyin = pinyinInitials(r.name);
    // The insert takes the number as a parameter, so the same statement serves a typed number and
    // takeNextNumber; the deposit is always stored as zero, whatever reader.deposit holds.
    auto insert = [&](const QString &number) {
        try {
            db.exec(QStringLiteral(
                        R"(insert into "读者资料" ("读者编号","读者姓名","读者类型","读者性别","单位部门",)"
                        R"("押金金额","出生日期","办证日期","无限制","截止日期","联系电话","电子邮件","联系地址",)"
                        R"("读者状态","备注信息","拼音","image") values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?))"),
                {number, r.name, r.type, r.sex, r.department, Money().toDb(), dateToDb(r.birthDate),
                    dateToDb(r.issueDate), r.unlimited, dateToDb(r.expiryDate), r.phone, r.email, r.address, r.status,
                    r.remark, pinyin, imageValue(photo.changed ? photo.jpeg : QByteArray())});
        } catch (const DbError &e) {
            if (e.isUniqueViolation())
                throw FieldError(kDuplicateNumber, QStringLiteral("读者编号"));
            throw;
        }
    };
    SaveResult result;
    Transaction tx(db);
    if (automaticNumber) {
        result.number = takeNextNumber(db, NumberKind::Reader, insert);
    } else {
        // The count gives the friendly refusal; a number inserted meanwhile by another desk
        // reaches the insert's catch instead.
        if (numberTaken(db, r.number))
            throw FieldError(kDuplicateNumber, QStringLiteral("读者编号"));
        insert(r.number);
        // A typed number moves the counter on as well.
        incNum(db, NumberKind::Reader);
        result.number = r.number;
    }
    tx.commit();
    // The file is written only for a new, non-empty photo and only after the commit, so a failed
    // file never undoes the registration.
    if (photo.changed && !photo.jpeg.isEmpty())
        result.photoFileError = writeFile(photoFolder, result.number, photo);
    return result;
}

SaveResult updateReader(
    Database &db, const Operator &actor, const Reader &reader, const PhotoEdit &photo, const QString &photoFolder)
{
    // Editing needs 系统管理, while registration also accepts 基本操作.
    requireRight(actor, Right::SystemAdministration);
    const Reader r = normalised(reader);
    checkReader(db, r);
    QString sql
        = QStringLiteral(R"(update "读者资料" set "读者姓名"=?,"读者类型"=?,"读者性别"=?,"单位部门"=?,"出生日期"=?,)"
                         R"("办证日期"=?,"无限制"=?,"截止日期"=?,"联系电话"=?,"电子邮件"=?,"联系地址"=?,"读者状态"=?,)"
                         R"("备注信息"=?,"拼音"=?)");
    // The number, the deposit, the loan count and the mark are not in this list, so an edit never
    // changes them.
    QVariantList params = {r.name, r.type, r.sex, r.department, dateToDb(r.birthDate), dateToDb(r.issueDate),
        r.unlimited, dateToDb(r.expiryDate), r.phone, r.email, r.address, r.status, r.remark, pinyinInitials(r.name)};
    // image is set only for a changed photo; otherwise the stored photo stays, and the parameters
    // keep the order of the SQL.
    if (photo.changed) {
        sql += QStringLiteral(R"(,"image"=?)");
        params << imageValue(photo.jpeg);
    }
    sql += QStringLiteral(R"( where "读者编号"=?)");
    params << r.number;
    Transaction tx(db);
    // Zero rows means the reader was deleted meanwhile.
    if (db.execAffected(sql, params) != 1)
        throw Error(kReaderGone);
    tx.commit();
    SaveResult result;
    result.number = r.number;
    result.photoFileError = writeFile(photoFolder, r.number, photo);
    return result;
}

OpenLoans openLoans(Database &db, const QString &rawNumber)
{
    const QString number = rawNumber.trimmed();
    // One row with three counts; the number is bound once for each subquery.
    QSqlQuery q = db.exec(QStringLiteral(R"(select (select count(*) from "书籍借阅清单" where "读者索引"=?),)"
                                         R"( (select count(*) from "期刊借阅清单" where "读者索引"=?),)"
                                         R"( (select count(*) from "音像借阅清单" where "读者索引"=?))"),
        {number, number, number});
    OpenLoans loans;
    // With no row returned every count stays zero.
    if (q.next()) {
        loans.books = q.value(0).toInt();
        loans.periodicals = q.value(1).toInt();
        loans.items = q.value(2).toInt();
    }
    return loans;
}

void refuseOpenLoans(const OpenLoans &loans)
{
    // Books are tested first, then periodicals, then items; the first kind with open loans gives
    // the message.
    if (loans.books > 0)
        throw Error(QStringLiteral("此读者有书籍未归还，不能删除！"));
    if (loans.periodicals > 0)
        throw Error(QStringLiteral("此读者有期刊未归还，不能删除！"));
    if (loans.items > 0)
        throw Error(QStringLiteral("此读者有音像物品未归还，不能删除！"));
}

void deleteReader(Database &db, const Operator &actor, const QString &rawNumber)
{
    requireRight(actor, Right::SystemAdministration);
    const QString number = rawNumber.trimmed();
    Transaction tx(db);
    // The counts before the delete give the refusal that names the kind of loan.
    refuseOpenLoans(openLoans(db, number));
    // The loans are asked again in the delete itself, so a loan made meanwhile at another desk keeps the reader.
    const int deleted
        = db.execAffected(QStringLiteral(R"(delete from "读者资料" where "读者编号"=? and )") + kNoOpenLoans, {number});
    // Zero rows: counting again tells a loan made meanwhile, with its message, from a reader who
    // no longer exists.
    if (deleted != 1) {
        refuseOpenLoans(openLoans(db, number));
        throw Error(kReaderGone);
    }
    tx.commit();
}

BulkDeleteResult deleteMarkedReaders(Database &db, const Operator &actor)
{
    requireRight(actor, Right::SystemAdministration);
    BulkDeleteResult result;
    Transaction tx(db);
    result.deleted
        = db.execAffected(QStringLiteral(R"(delete from "读者资料" where "选中"=? and )") + kNoOpenLoans, {true});
    // After the delete the only marked rows left are those with open loans: 5 marked with 2 of
    // them lending gives deleted 3 and skipped 2.
    result.skipped = db.scalar(QStringLiteral(R"(select count(*) from "读者资料" where "选中"=?)"), {true}).toInt();
    tx.commit();
    return result;
}

void setReaderMark(Database &db, const Operator &actor, const QString &number, bool marked)
{
    requireRight(actor, Right::SystemAdministration);
    Transaction tx(db);
    // Zero rows means no reader has this trimmed number.
    if (db.execAffected(
            QStringLiteral(R"(update "读者资料" set "选中"=? where "读者编号"=?)"), {marked, number.trimmed()})
        != 1)
        throw Error(kReaderGone);
    tx.commit();
}

int markAllReaders(Database &db, const Operator &actor)
{
    requireRight(actor, Right::SystemAdministration);
    return db.execAffected(QStringLiteral(R"(update "读者资料" set "选中"=?)"), {true});
}

int clearReaderMarks(Database &db, const Operator &actor)
{
    requireRight(actor, Right::SystemAdministration);
    // Only marked rows are updated, so the count returned is the number of marks cleared.
    return db.execAffected(QStringLiteral(R"(update "读者资料" set "选中"=? where "选中"=?)"), {false, true});
}

int refreshReaderPinyin(Database &db, const Operator &actor, const Progress &progress)
{
    requireRight(actor, Right::SystemAdministration);
    struct ReaderName {
        QString number;
        QString name;
        QString pinyin;
    };
    Transaction tx(db);
    QList<ReaderName> rows;
    {
        QSqlQuery q
            = db.exec(QStringLiteral(R"(select "读者编号","读者姓名","拼音" from "读者资料" order by "读者编号")"));
        while (q.next())
            rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    }
    PreparedStatement update = db.prepare(QStringLiteral(R"(update "读者资料" set "拼音"=? where "读者编号"=?)"));
    const int total = int(rows.size());
    int changed = 0;
    for (int i = 0; i < total; ++i) {
        const ReaderName &row = rows.at(i);
        // A blank name keeps its stored pinyin and is not counted.
        const QString name = row.name.trimmed();
        if (!name.isEmpty()) {
            const QString pinyin = pinyinInitials(name);
            // A row is written and counted only when its initials differ from the stored pinyin.
            if (pinyin != row.pinyin) {
                update.bind(0, pinyin);
                update.bind(1, row.number);
                update.exec();
                ++changed;
            }
        }
        // Progress is reported every 200 rows and at the last one: 450 rows report 200, 400 and
        // 450. A false answer returns 0 without reaching the commit.
        if (progress && ((i + 1) % 200 == 0 || i + 1 == total) && !progress(i + 1, total))
            return 0; // stopped: nothing is kept
    }
    tx.commit();
    return changed;
}

} // namespace tushu::readers
