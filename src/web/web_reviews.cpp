/*
 * Lists, adds, tops and deletes readers' reviews of books, which are kept in 我的评论, with each
 * reader's tops kept in 评论被顶. The lists join in the book title and the reader's name and show only
 * the first character of the name. Each refusal is a ReviewRefused that carries an HTTP status
 * (400, 404, 409 or 429). Each write runs in one transaction, and adding a review locks the
 * reader's row so that the hourly limit also counts reviews being written at the same moment.
 */
#include "web_reviews.h"

#include "clock.h"

#include <QSqlQuery>

namespace tushu::web {

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kBookReview = QStringLiteral("书籍");

// The left joins keep a review whose book or reader row is gone, with an empty title or name. The
// limit is the last placeholder, so callers pass it after the condition's own parameters.
QList<Review> reviewsWhere(Database &db, const QString &condition, const QVariantList &params)
{
    QSqlQuery q = db.exec(
        QStringLiteral(R"(select c."序号",c."索引号",b."书籍名称",c."读者编号",r."读者姓名",c."标题",c."内容",)"
                       R"(cast(c."时间" as text),c."被顶次数" from "我的评论" c )"
                       R"(left join "书籍资料" b on b."ID"=c."索引号" )"
                       R"(left join "读者资料" r on r."读者编号"=c."读者编号" )"
                       R"(where %1 order by c."时间" desc,c."序号" desc limit ?)")
            .arg(condition),
        params);
    QList<Review> out;
    while (q.next()) {
        Review r;
        r.id = q.value(0).toLongLong();
        r.bookId = q.value(1).toLongLong();
        r.bookTitle = q.value(2).toString();
        r.reader = q.value(3).toString();
        const QString name = q.value(4).toString().trimmed();
        // A blank name falls back to the reader number, which is then shortened the same way.
        r.shownName = shortenedName(name.isEmpty() ? r.reader : name);
        r.title = q.value(5).toString();
        r.text = q.value(6).toString();
        // 时间 is cast to text and cut to 19 characters, the length of kTimeFormat's output, which
        // drops anything after the seconds.
        r.time = QDateTime::fromString(q.value(7).toString().left(19), kTimeFormat);
        r.tops = q.value(8).toInt();
        out << r;
    }
    return out;
}

} // namespace

QString shortenedName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("*");
    // A character outside the basic plane is two UTF-16 units.
    const int first = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(first) + QLatin1Char('*');
}

QList<Review> bookReviews(Database &db, qint64 bookId, int limit)
{
    return reviewsWhere(db, QStringLiteral(R"(c."索引号"=? and c."评论对象"=?)"), {bookId, kBookReview, limit});
}

QList<Review> latestReviews(Database &db, int limit)
{
    return reviewsWhere(db, QStringLiteral(R"(c."评论对象"=?)"), {kBookReview, limit});
}

qint64 addReview(Database &db, const QString &reader, qint64 bookId, const QString &rawTitle, const QString &rawText)
{
    const QString title = rawTitle.trimmed();
    const QString text = rawText.trimmed();
    if (title.isEmpty())
        throw ReviewRefused(QStringLiteral("请输入评论标题！"), 400);
    if (title.size() > kMaxReviewTitle)
        throw ReviewRefused(QStringLiteral("评论标题不能超过50个字符！"), 400);
    if (text.isEmpty())
        throw ReviewRefused(QStringLiteral("请输入评论内容！"), 400);
    if (text.size() > kMaxReviewText)
        throw ReviewRefused(QStringLiteral("评论内容不能超过2000个字符！"), 400);
    const QDateTime now = Clock::now();
    // Milliseconds are dropped so that the stored time and the start of the hour window are both
    // whole seconds in kTimeFormat.
    const QDateTime wholeNow = now.addMSecs(-now.time().msec());
    qint64 id = 0;
    retryOnConflict(db, [&] {
        Transaction tx(db);
        // The reader's row orders the reviews of one reader written at once by several processes.
        db.lockRows(QStringLiteral(R"("读者资料")"), QStringLiteral(R"("读者编号")"), {reader});
        // The book is checked inside the transaction, after the reader's row is locked.
        if (db.scalar(QStringLiteral(R"(select count(*) from "书籍资料" where "ID"=?)"), {bookId}).toInt() == 0)
            throw ReviewRefused(QStringLiteral("没有找到该书籍！"), 404);
        // Counts the reader's reviews of the last hour; at 10:30:00, for example, it counts those
        // after 09:30:00. Once kReviewsPerHour of them exist, the new review is refused with 429.
        const int recent
            = db.scalar(QStringLiteral(R"(select count(*) from "我的评论" where "读者编号"=? and "时间">?)"),
                    {reader, wholeNow.addSecs(-3600).toString(kTimeFormat)})
                  .toInt();
        if (recent >= kReviewsPerHour)
            throw ReviewRefused(QStringLiteral("评论太频繁，请稍后再试！"), 429);
        id = db.insertReturningId(
            QStringLiteral(R"(insert into "我的评论" ("读者编号","索引号","时间","被顶次数","标题","内容","评论对象") )"
                           R"(values (?,?,?,0,?,?,?) returning "序号")"),
            {reader, bookId, wholeNow.toString(kTimeFormat), title, text, kBookReview});
        tx.commit();
    });
    return id;
}

void topReview(Database &db, const QString &reader, qint64 reviewId)
{
    Transaction tx(db);
    if (db.scalar(QStringLiteral(R"(select count(*) from "我的评论" where "序号"=?)"), {reviewId}).toInt() == 0)
        throw ReviewRefused(QStringLiteral("没有找到该评论！"), 404);
    // The unique index lets one 顶 of a reader in, whoever else tops the review at once.
    const int added = db.execAffected(QStringLiteral(R"(insert into "评论被顶" ("评论序号","读者编号") values (?,?) )"
                                                     R"(on conflict ("评论序号","读者编号") do nothing)"),
        {reviewId, reader});
    // Zero rows added means this reader has already topped the review, so 被顶次数 rises at most once
    // per reader.
    if (added == 0)
        throw ReviewRefused(QStringLiteral("您已经顶过这条评论了！"), 409);
    // This runs in the same transaction as the insert, so the counter and the 评论被顶 rows change
    // together.
    db.exec(QStringLiteral(R"(update "我的评论" set "被顶次数"="被顶次数"+1 where "序号"=?)"), {reviewId});
    tx.commit();
}

namespace {

void removeReview(Database &db, qint64 reviewId)
{
    // The review's tops are deleted before the review itself; callers provide the transaction.
    db.exec(QStringLiteral(R"(delete from "评论被顶" where "评论序号"=?)"), {reviewId});
    db.exec(QStringLiteral(R"(delete from "我的评论" where "序号"=?)"), {reviewId});
}

} // namespace

qint64 deleteOwnReview(Database &db, const QString &reader, qint64 reviewId)
{
    Transaction tx(db);
    // Matching on the reader as well makes another reader's review look absent (404). The review's
    // book ID is read before the delete so that it can be returned.
    const QVariant book = db.scalar(
        QStringLiteral(R"(select "索引号" from "我的评论" where "序号"=? and "读者编号"=?)"), {reviewId, reader});
    if (book.isNull())
        throw ReviewRefused(QStringLiteral("没有找到该评论！"), 404);
    removeReview(db, reviewId);
    tx.commit();
    return book.toLongLong();
}

void deleteReview(Database &db, qint64 reviewId)
{
    Transaction tx(db);
    // There is no owner or existence check here: an unknown ID deletes nothing.
    removeReview(db, reviewId);
    tx.commit();
}

} // namespace tushu::web
