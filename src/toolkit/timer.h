// A timer owned by a control. Switching on a timer that runs keeps its interval;
// switching it off and on again starts the interval anew.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace tk {

class Timer;

// Where timers take their ticks from, when not from the event loop: tests turn time by
// hand, so that a tick comes exactly when they say and never by itself.
class TickSource {
public:
    virtual ~TickSource() = default;
    // The timer was switched on: its interval begins now.
    virtual void start(Timer& timer) = 0;
    // The timer was switched off, or is going away.
    virtual void stop(Timer& timer) = 0;
};

class Timer : public QObject {
    Q_OBJECT
public:
    // Without a tick source the event loop delivers the ticks.
    Timer(QObject* owner, const char* name, int intervalMs, bool enabled,
          TickSource* ticks = nullptr);
    ~Timer() override;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int interval() const { return timer_.interval(); }
    // One tick: `onTimer` under the error guard of the window the timer belongs to.
    void tick();

    std::function<void()> onTimer;

private:
    TickSource* ticks_;
    QTimer timer_;
    bool enabled_ = false;
};

} // namespace tk
