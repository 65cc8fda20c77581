// The desktop the windows open on. Qt ends the process, with its own English complaint, when
// the connection to the display fails, and waits for good on a display that accepts and never
// answers; so the connection is tried first, in a child process, with a time limit.
#pragma once

#include <optional>
#include <string>

namespace lumina::display {

// The platform the windows open on: the one QT_QPA_PLATFORM names, else X11 wherever its
// server answers (XWayland too: there the windows place themselves), else Wayland. Nothing
// when it does not open. Needs no QApplication, and is called before there is one.
std::optional<std::string> usablePlatform();

// Whether `platform` draws without a screen (offscreen, minimal), where no learner sees a
// window.
bool drawsWithoutScreen(const std::string& platform);

// Why no window can open here, in the learner's words, naming the display that was tried.
std::string noDesktopMessage();

} // namespace lumina::display
