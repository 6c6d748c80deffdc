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

// Reserves a book for the reader: his card and the lending desk's limits are checked (open
// loans plus reservations within the type's limit); the copy becomes 已被预定 and a 读者预定
// row holds it until today + 系统信息.预约天数, in one transaction that takes its locks in the
// order the lending desk takes them.
void reserveBook(Database &db, const QString &reader, qint64 bookId, const QDate &today);
// Drops the reader's reservation of the book; the copy goes back on the shelf when nothing
// else holds it.
void cancelReservation(Database &db, const QString &reader, qint64 bookId, const QDate &today);

// A 申请归还 row for one of the reader's open loans (by 序号), once per loan.
void requestReturn(Database &db, const QString &reader, qint64 loanSerial, const QDate &today);

// How many times one loan may be renewed online (参数设置, 1 unless the library says otherwise).
int onlineRenewalLimit(Database &db);
// Renews one of the reader's open loans from today at his type's period, where that is fair
// without the desk: not overdue, not reserved by another reader, card valid, fewer online
// renewals than the limit. Gives the new due date.
QDate renewOnline(Database &db, const QString &reader, qint64 loanSerial, const QDate &today);

// The reader's two lists of books.
enum class ReaderList { Favourites, Cart }; // 我的收藏, 我的借书车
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
    QString renewRefusal; // empty when it may be renewed online now
};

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
