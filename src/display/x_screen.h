// The primary screen of an X display as Qt's X11 platform (Qt 6.4) takes it, read before Qt
// connects: the program chooses its scale from it, so that it starts once at a scale whose
// window fits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumina::display {

struct XScreen {
    // The monitor's name, which Qt gives the screen; empty for a display without monitors.
    std::string name;
    // The part of the screen the desktop's panels leave free, in screen pixels.
    int availableWidth = 0;
    int availableHeight = 0;
    // The desktop's resolution for text, 96 at 100 %: XSETTINGS' Xft/DPI, else the resource
    // Xft.dpi, else 96.
    int dotsPerInch = 96;
};

// The primary screen of the display DISPLAY names: the monitor RandR marks primary, else its
// first one, else the whole root window; its free area is the window manager's _NET_WORKAREA
// within it, or all of it where there is none (and, unless QT_RELY_ON_NET_WORKAREA_ATOM is
// set, where the display has several monitors). Nothing when the display cannot be read, or
// has no RandR 1.5, where Qt finds its screens another way.
std::optional<XScreen> readPrimaryXScreen();

// The resolution the desktop's stores hold, read as Qt reads them: the last line
// "Xft.dpi:<tab>N" of the resource database (a fraction rounded), and the integer setting
// Xft/DPI (in 1024ths) of an XSETTINGS property, which comes first. Nothing when not there;
// a value not above 0 stands for none, 96.
std::optional<int> resourceDotsPerInch(std::string_view resources);
std::optional<int> settingsDotsPerInch(std::string_view settings);

} // namespace lumina::display
