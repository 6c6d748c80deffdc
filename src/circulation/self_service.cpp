#include "self_service.h"

namespace tushu::circulation {

// Placeholders until the self-service rules land.
void reserveBook(Database &, const QString &, qint64, const QDate &)
{
    throw Error(QStringLiteral("暂不可用"));
}
void cancelReservation(Database &, const QString &, qint64, const QDate &)
{
    throw Error(QStringLiteral("暂不可用"));
}
void requestReturn(Database &, const QString &, qint64, const QDate &)
{
    throw Error(QStringLiteral("暂不可用"));
}
int onlineRenewalLimit(Database &)
{
    return 1;
}
QDate renewOnline(Database &, const QString &, qint64, const QDate &)
{
    throw Error(QStringLiteral("暂不可用"));
}
void addToList(Database &, ReaderList, const QString &, qint64)
{
    throw Error(QStringLiteral("暂不可用"));
}
void removeFromList(Database &, ReaderList, const QString &, qint64)
{
    throw Error(QStringLiteral("暂不可用"));
}
QList<DeskBook> readerListBooks(Database &, ReaderList, const QString &)
{
    return {};
}
ReaderAccount readerAccount(Database &, const QString &reader, const QDate &)
{
    ReaderAccount a;
    a.reader = reader;
    return a;
}
QList<PastLoan> pastLoans(Database &, const QString &, int, int, bool *more)
{
    if (more)
        *more = false;
    return {};
}

} // namespace tushu::circulation
