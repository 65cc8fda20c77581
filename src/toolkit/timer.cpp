/*
 * Sends ticks to onTimer from a QTimer of its own or, when one is given, under the control of a
 * TickSource, which setEnabled then starts and stops in its place.
 */
#include "toolkit/timer.h"

#include "toolkit/control.h"

namespace tk {

Timer::Timer(QObject* owner, const char* name, int intervalMs, bool enabled, TickSource* ticks)
    : QObject(owner), ticks_(ticks) {
    setObjectName(QString::fromLatin1(name));
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &Timer::tick);
    // enabled_ is still false here, so a timer created disabled starts nothing.
    setEnabled(enabled);
}

Timer::~Timer() {
    if (ticks_ && enabled_) ticks_->stop(*this);
}

void Timer::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (ticks_) {
        if (enabled)
            ticks_->start(*this);
        else
            ticks_->stop(*this);
    } else if (enabled) {
        timer_.start();
    } else {
        timer_.stop();
    }
}

void Timer::tick() {
    if (onTimer) guardEvent(this, onTimer);
}

} // namespace tk
