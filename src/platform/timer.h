// A timer owned by a control. Switching on a timer that runs keeps its interval;
// switching it off and on again starts the interval anew.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace tk {

class Timer : public QObject {
    Q_OBJECT
public:
    Timer(QObject* owner, const char* name, int intervalMs, bool enabled);

    bool enabled() const { return timer_.isActive(); }
    void setEnabled(bool enabled);
    int interval() const { return timer_.interval(); }

    std::function<void()> onTimer;

private:
    QTimer timer_;
};

} // namespace tk
