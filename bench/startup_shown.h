// The end of a start-up sample: a window shown, exposed by the platform and painted once,
// then the process reports and leaves at once, tearing nothing down, so that a sample
// holds exactly what a learner waits for before the window is there.
#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace lumina::startup {

// The peak resident set of this process so far, in kilobytes.
inline long peakResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Shows `window` (unless it is already on its way), waits until it is exposed, paints it,
// prints the monotonic clock in nanoseconds and the peak resident set in kilobytes, and
// ends the process.
[[noreturn]] inline void reportWhenPainted(QWidget& window) {
    if (!window.isVisible()) window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.repaint();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("%lld %ld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()),
                peakResidentKb());
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace lumina::startup
