/*
 * Asks the system's local clock anew at each call and keeps nothing.
 */
#include "toolkit/clock.h"

#include <QTime>

namespace tk {

QDate SystemClock::today() const {
    return QDate::currentDate();
}

int SystemClock::millisecondsOfDay() const {
    return QTime::currentTime().msecsSinceStartOfDay();
}

} // namespace tk
