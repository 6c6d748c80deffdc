/*
 * Converts dates to and from database values: dateToDb binds an invalid date as NULL, dateFromDb
 * accepts QDate, QDateTime or text and drops any time of day, and formatDate writes the ISO form.
 */
#include "dates.h"

#include <QDateTime>
#include <QTime>

namespace tushu {

namespace {

QDate dateFromText(const QString &raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return QDate();

    // A time of day after a blank or a 'T'; it must be well formed but is not kept.
    qsizetype split = text.indexOf(u' ');
    if (split < 0)
        split = text.indexOf(u'T');
    // A text with a time needs a full hh:mm:ss time and an ISO date before it, so "2024-03-01
    // 09:30" gives an invalid date.
    if (split >= 0) {
        if (!QTime::fromString(text.mid(split + 1), QStringLiteral("hh:mm:ss")).isValid())
            return QDate();
        return QDate::fromString(text.left(split), QStringLiteral("yyyy-MM-dd"));
    }

    const QDate iso = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (iso.isValid())
        return iso;
    // The slash form allows unpadded month and day, as in "2024/3/1", and is tried only when the
    // ISO form fails.
    return QDate::fromString(text, QStringLiteral("yyyy/M/d"));
}

} // namespace

QVariant dateToDb(const QDate &d)
{
    if (!d.isValid())
        return QVariant();
    return QVariant(d);
}

QDate dateFromDb(const QVariant &v)
{
    if (v.isNull())
        return QDate();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return dateFromText(v.toString());
    default:
        return QDate();
    }
}

QString formatDate(const QDate &d)
{
    if (!d.isValid())
        return QString();
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace tushu
