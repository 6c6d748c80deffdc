#pragma once

#include "database.h"
#include "operators.h"
#include "record_query.h"

#include <QDate>
#include <QList>

namespace tushu::circulation {

// A reservation made on the library's web side.
struct Reservation {
    QString reader;
    QString name;
    QString phone;
    QString volume; // 当前本数, shown as "书籍编号"
    QString title;
    QString classCode;
    qint64 bookId = 0;
    QDate reserved;
    QDate ends;
};

// A request to return a book, made on the web side.
struct ReturnRequest {
    qint64 serial = 0;
    QString reader;
    QString name;
    QString department;
    QString phone;
    QString title;
    QString classCode;
    QString bookNumber;
    qint64 bookId = 0;
    QDate requested;
};

// Newest first, then by reader.
QList<Reservation> listReservations(Database &db);
QList<ReturnRequest> listReturnRequests(Database &db);
// Those made on a day (the web administrator's page), in the same order.
QList<Reservation> reservationsMadeOn(Database &db, const QDate &day);
QList<ReturnRequest> returnRequestsMadeOn(Database &db, const QDate &day);
// The requests of one reader, in the same order.
QList<ReturnRequest> returnRequestsOf(Database &db, const QString &readerNumber);

// The reservation screen's deletions; each needs 系统管理. A copy goes back on the shelf
// only when no other valid reservation and no open loan holds it.
// The lists of 读者预定 and 申请归还 for the grids, newest first.
query::RecordQuery reservationsQuery();
query::RecordQuery returnRequestsQuery();

void deleteReservation(Database &db, const Operator &actor, const Reservation &reservation, const QDate &today);
void deleteAllReservations(Database &db, const Operator &actor, const QDate &today);
void deleteReturnRequest(Database &db, const Operator &actor, qint64 serial);
void deleteAllReturnRequests(Database &db, const Operator &actor);

} // namespace tushu::circulation
