#pragma once

#include <QDate>
#include <QDateTime>

namespace tushu {

// The one place the program asks for the current date and time. Due dates,
// fines and reports all go through it, so tests can pin the calendar.
class Clock {
public:
    // The current local date, or the date of the fixed moment.
    static QDate today();
    // The current local date and time, or the fixed moment.
    static QDateTime now();
    // From now on today() and now() report dt until reset() is called.
    static void setFixed(const QDateTime &dt);
    // Goes back to the system clock.
    static void reset();
};

} // namespace tushu
