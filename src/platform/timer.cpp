/*
 * Passes each timeout of a Qt timer through guardEvent to onTimer, which is looked up at that
 * moment and so may be set or replaced after construction.
 */
#include "platform/timer.h"

#include "platform/control.h"

namespace tk {

Timer::Timer(QObject* owner, const char* name, int intervalMs, bool enabled) : QObject(owner) {
    setObjectName(QString::fromLatin1(name));
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (onTimer) guardEvent(this, onTimer);
    });
    setEnabled(enabled);
}

void Timer::setEnabled(bool enabled) {
    if (!enabled)
        timer_.stop();
    else if (!timer_.isActive())
        timer_.start();
}

} // namespace tk
