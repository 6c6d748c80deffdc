#pragma once

#include "loans.h"
#include "reservations.h"

#include <QDate>
#include <QList>

namespace tushu::circulation {

// What a reader does for himself on the library's web side: reserve, cancel, ask to return,
// renew online, keep favourites and a borrowing cart, and look at his account. The reader is
// the one logged in (the caller has checked the session); refusals throw Error with the text
// the page shows.

// Reserves a book for the reader: his card as the lending desk checks it, the book once
// ("您已经预约了此书！"), open loans plus valid reservations within the type's limit
// ("借阅数量已经到达可借数量！"). One-to-one mode (参数设置.一对一), the copy must be 在馆
// ("此书已经被预定！" while another valid reservation holds it, "此书不在馆内！") and becomes
// 已被预定; one-to-many mode, the reservation holds one of the copies left, so one must be
// left beyond other readers' reservations (copiesLeftFor, "此书馆内剩余不足！"). The 读者预定
// row lasts until today + 系统信息.预约天数. One transaction, locks taken in the lending
// desk's order (the reader, then the book), the copy changed only while it is as it was read.
void reserveBook(Database &db, const QString &reader, qint64 bookId, const QDate &today);
// Drops the reader's reservation of the book ("没有找到该预约！"); the copy goes back on the
// shelf when nothing else holds it.
void cancelReservation(Database &db, const QString &reader, qint64 bookId, const QDate &today);

// A 申请归还 row for one of the reader's open loans, by 序号 ("没有找到该借阅记录！"). A loan
// is its reader and its book: one request for them ("已经申请归还！"), gone when the reader
// returns his last loan of the book.
void requestReturn(Database &db, const QString &reader, qint64 loanSerial, const QDate &today);

// How many times one loan may be renewed online (参数设置, 1 unless the library says otherwise).
int onlineRenewalLimit(Database &db);
// Renews one of the reader's open loans ("没有找到该借阅记录！") as the renewal desk does, from
// today at his type's period, where that is fair without the desk; refusals in this order:
// "此书已超期，请到服务台办理续借！", "此书已被其他读者预定，不能续借！", the lending desk's
// refusal of the card, "网上续借次数已满，请到服务台办理续借！". The loan's count in 网上续借
// (by reader and book) rises; the desk's renewals leave it, and it ends with the reader's
// last open loan of the book.
// Gives the new due date.
QDate renewOnline(Database &db, const QString &reader, qint64 loanSerial, const QDate &today);

// The reader's two lists of books. A book is listed once (adding it again changes nothing);
// an unknown book is "没有找到该书籍！". A reader's favourite raises 书籍资料.收藏次数, which
// falls again when it leaves the list (never below 0). A list holds at most kMaxListBooks books
// ("我的收藏最多存放200本书！", "借书车最多存放200本书！"), so a reader's page stays small.
enum class ReaderList { Favourites, Cart }; // 我的收藏, 我的借书车
constexpr int kMaxListBooks = 200;
void addToList(Database &db, ReaderList list, const QString &reader, qint64 bookId);
void removeFromList(Database &db, ReaderList list, const QString &reader, qint64 bookId);
QList<DeskBook> readerListBooks(Database &db, ReaderList list, const QString &reader);

// An open loan as the reader's page shows it, with what returning it today would cost.
struct AccountLoan {
    qint64 serial = 0;
    DeskBook book;
    QDate lent;
    QDate due;
    int overdueDays = 0; // 0 when not overdue
    Money rentSoFar;
    Money fineSoFar;
    bool returnRequested = false;
    int onlineRenewals = 0;
    QString renewRefusal; // what renewOnline would say now; empty when it may be renewed
};

// Every 读者预定 row of the reader, lapsed ones too until the housekeeping clears them.
struct AccountReservation {
    qint64 bookId = 0;
    QString number; // 书籍编号
    QString title;
    QDate reserved;
    QDate ends;
};

struct ReaderAccount {
    QString reader;
    QString name;
    QString type;
    QString state; // 读者状态
    QDate cardEnds; // invalid when the card has no end
    Money deposit; // 押金金额
    int loanLimit = 0; // 书籍借出册数 of the type; 0 when the type sets none
    QList<AccountLoan> loans;
    QList<AccountReservation> reservations;
    QList<ReturnRequest> requests;
};
ReaderAccount readerAccount(Database &db, const QString &reader, const QDate &today);

// Finished loans of the reader, newest first, a page at a time; more tells whether a
// further page exists.
struct PastLoan {
    DeskBook book;
    QDate lent;
    QDate returned;
    int days = 0;
    Money rent;
    Money fine;
};
QList<PastLoan> pastLoans(Database &db, const QString &reader, int offset, int limit, bool *more);

} // namespace tushu::circulation
