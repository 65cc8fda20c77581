// The end of a start-up sample: a window shown, exposed by the platform and painted once.
// The process reports that moment, lets its event loop run on for a while as a learner's
// program would (the splash, the sound server's contact), reports its memory and leaves at
// once, tearing nothing down.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumina::startup {

// A field of /proc/self/status in kilobytes, such as "VmHWM:" (the peak resident set so
// far) or "VmRSS:" (the resident set now).
inline long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// The value of the option `flag` ("--linger=") when it is the process's first argument,
// which is then taken out of the arguments; else nothing.
inline std::optional<std::string> takeOption(int& argc, char** argv, std::string_view flag) {
    if (argc < 2 || std::string_view(argv[1]).substr(0, flag.size()) != flag) return std::nullopt;
    std::string value = argv[1] + flag.size();
    for (int i = 1; i + 1 < argc; ++i)
        argv[i] = argv[i + 1];
    --argc;
    return value;
}

// How long a sample runs on after its window is painted: the first argument
// "--linger=MS" of the process, else 0 (the process ends at the painted frame).
inline int lingerMs(int& argc, char** argv) {
    const std::optional<std::string> ms = takeOption(argc, argv, "--linger=");
    return ms ? std::atoi(ms->c_str()) : 0;
}

// Shows `window` (unless it is already on its way), waits until it is exposed and paints
// it, then prints the monotonic clock in nanoseconds and calls `atPaint`. After `lingerMs`
// more of the event loop it prints the peak and the present resident set in kilobytes, and
// ends the process.
[[noreturn]] inline void reportWhenPainted(QWidget& window, int lingerMs,
                                           const std::function<void()>& atPaint = {}) {
    if (!window.isVisible()) window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.repaint();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("%lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
    std::fflush(stdout);
    if (atPaint) atPaint();
    if (lingerMs > 0) {
        QEventLoop lingering;
        QTimer::singleShot(lingerMs, &lingering, &QEventLoop::quit);
        lingering.exec();
    }
    std::printf("%ld %ld\n", statusKb("VmHWM:"), statusKb("VmRSS:"));
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace lumina::startup
