// The desktop the windows open on. Qt ends the process, with its own English complaint, when
// the connection to the display fails, and waits for good on a display that accepts and never
// answers. The launcher tries the connection first in a child process, so that it can still
// show its box on the platform that opens; the program watches its own opening of the
// connection, which costs its start nothing. Both choose the platform by one rule, give up
// after the same time and say why in the same words.
#pragma once

#include <optional>
#include <string>

namespace lumina::display {

// The platform the windows open on, tried in a child process: the one QT_QPA_PLATFORM names,
// else X11 wherever its server answers (XWayland too: there the windows place themselves),
// else Wayland. Nothing when it does not open. Needs no QApplication.
std::optional<std::string> usablePlatform();

// Whether `platform` draws without a screen (offscreen, minimal), where no learner sees a
// window.
bool drawsWithoutScreen(const std::string& platform);

// Why no window can open here, in the learner's words, naming the display that was tried.
std::string noDesktopMessage();

// For the program, before its QApplication is made: asks Qt for the platform by the same rule,
// the first that is set, and watches Qt open it. Where it fails, or stays silent past the time
// limit, the program starts again on the next platform, or says why on standard error and
// ends with status 1. False, said already, when no display is set at all. `argv` as main()
// was given it.
bool watchPlatformOpening(char** argv);

// Once the QApplication is made: ends the watch, and passes on what Qt said meanwhile. A
// platform that opened without a screen counts as failed.
void platformOpened();

} // namespace lumina::display
