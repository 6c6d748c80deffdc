#pragma once

#include "database.h"
#include "error.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tushu::web {

// Readers' reviews of books (我的评论): written under a book's record by a logged-in reader,
// shown newest first with the reader's name shortened, topped ("顶") once per reader,
// deleted by their writer or by a web administrator.

// A refusal of the review rules: message() for the page, status() the HTTP status (400 for a
// missing or too long text, 404 for an unknown book or review, 409 for a second 顶, 429
// when the reader writes too often).
class ReviewRefused : public Error {
public:
    ReviewRefused(QString message, int status) : Error(std::move(message)), m_status(status) { }
    int status() const { return m_status; }

private:
    int m_status;
};

constexpr int kMaxReviewTitle = 50;
constexpr int kMaxReviewText = 2000;
// The reviews a reader may write in an hour.
constexpr int kReviewsPerHour = 5;

struct Review {
    qint64 id = 0;
    qint64 bookId = 0;
    QString bookTitle;
    QString reader; // 读者编号
    QString shownName; // the reader's name shortened: 张*
    QString title;
    QString text;
    QDateTime time;
    int tops = 0; // 被顶次数
};

// The first character of the name, then "*".
QString shortenedName(const QString &name);

// The reviews of a book, newest first (at most limit).
QList<Review> bookReviews(Database &db, qint64 bookId, int limit);
// The latest reviews of all books, newest first (the administrator's page).
QList<Review> latestReviews(Database &db, int limit);

// Adds a review: "请输入评论标题！", "评论标题不能超过50个字符！", "请输入评论内容！",
// "评论内容不能超过2000个字符！", "没有找到该书籍！", "评论太频繁，请稍后再试！". Gives its ID.
qint64 addReview(Database &db, const QString &reader, qint64 bookId, const QString &title, const QString &text);
// One 顶 of a reader: "没有找到该评论！", "您已经顶过这条评论了！".
void topReview(Database &db, const QString &reader, qint64 reviewId);
// The reader deletes his own review: "没有找到该评论！" for any other. Gives its book.
qint64 deleteOwnReview(Database &db, const QString &reader, qint64 reviewId);
// A web administrator deletes any review; an unknown one is ignored.
void deleteReview(Database &db, qint64 reviewId);

} // namespace tushu::web
