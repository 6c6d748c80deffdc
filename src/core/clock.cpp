/*
 * Keeps one process-wide optional fixed moment behind a mutex. now() returns that moment when it
 * is set, and the system's local time otherwise; today() takes the date of now().
 */
#include "clock.h"

#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace tushu {

namespace {

QMutex s_mutex;
std::optional<QDateTime> s_fixed;

} // namespace

QDate Clock::today()
{
    return now().date();
}

QDateTime Clock::now()
{
    {
        // The lock covers only the read of the fixed moment and is released before the system
        // clock is asked.
        QMutexLocker lock(&s_mutex);
        if (s_fixed)
            return *s_fixed;
    }
    return QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime &dt)
{
    QMutexLocker lock(&s_mutex);
    s_fixed = dt;
}

void Clock::reset()
{
    QMutexLocker lock(&s_mutex);
    s_fixed.reset();
}

} // namespace tushu
