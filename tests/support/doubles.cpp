/*
 * Records what a program plays, reports and asks in lists that a test reads afterwards, and turns
 * time by hand for its timers. Timers that are on wait in one list with their due times; only
 * `advance` moves the clock and ticks them.
 */
#include "support/doubles.h"

#include <QFileInfo>
#include <QTest>
#include <algorithm>

namespace testing_support {

void SoundRecorder::play(const tk::files::Place& path, tk::Pace pace) {
    const QString name = QFile::decodeName(path.fileName());
    played << (pace == tk::Pace::Slow ? QStringLiteral("slow ") + name : name);
}

void SoundRecorder::beep() {
    played << QStringLiteral("beep");
}

void ErrorRecorder::report(const QString& message) {
    // Listed first, so that onReport and the events run during the wait find it.
    reports << message;
    if (onReport) onReport();
    if (openMs > 0) QTest::qWait(openMs);
}

bool ErrorRecorder::ask(const QString& question) {
    questions << question;
    return answer;
}

void ManualTicks::start(tk::Timer& timer) {
    pending_.push_back({&timer, now_ + timer.interval()});
}

void ManualTicks::stop(tk::Timer& timer) {
    std::erase_if(pending_, [&](const Pending& p) { return p.timer == &timer; });
}

long long ManualTicks::untilNextTick() const {
    if (pending_.empty()) return -1;
    const auto next =
        std::min_element(pending_.begin(), pending_.end(),
                         [](const Pending& a, const Pending& b) { return a.due < b.due; });
    return next->due - now_;
}

// With a 100 ms timer started at 0, advance(250) ticks at 100 and 200, leaves now_ at 250 and the
// next tick 50 ms off.
void ManualTicks::advance(int ms) {
    const long long end = now_ + ms;
    for (;;) {
        // The earliest due; of two due at once, the one switched on first.
        auto next =
            std::min_element(pending_.begin(), pending_.end(),
                             [](const Pending& a, const Pending& b) { return a.due < b.due; });
        if (next == pending_.end() || next->due > end) break;
        now_ = next->due;
        // Copied out because the handler may start or stop timers, which changes pending_ and
        // invalidates `next`.
        tk::Timer* timer = next->timer;
        // The next interval begins with this tick; the handler may switch the timer off.
        next->due += timer->interval();
        timer->tick();
    }
    now_ = end;
}

} // namespace testing_support
