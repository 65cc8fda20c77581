// One running program: its state, the services it uses, and its five windows, created
// in the program's order. Each test builds a fresh one.
#pragma once

#include "app/state.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/fontdialog.h"
#include "platform/sound.h"
#include "platform/timer.h"

#include <QString>
#include <memory>
#include <string_view>

namespace lumina {

class MainWindow;
class MessageDialog;
class ResultsWindow;
class SettingsWindow;
class SplashWindow;

struct Services {
    QString baseDir; // the current directory at start
    tk::SoundPlayer* sound = nullptr;
    tk::Clock* clock = nullptr;
    tk::ErrorReporter* errors = nullptr;
    tk::FontChooser* fontChooser = nullptr;
    tk::TickSource* ticks = nullptr; // the timers' ticks; none: the event loop's
    int pixelsPerInch = 96;          // the screen's logical resolution
};

class Program {
public:
    explicit Program(const Services& services);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The base folder joined with a fixed relative path such as "\savedata\save.dat".
    QString path(std::string_view relative) const;

    Services services;
    State state;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<MessageDialog> messageDialog;
    std::unique_ptr<ResultsWindow> resultsWindow;
    std::unique_ptr<SettingsWindow> settingsWindow;
    std::unique_ptr<SplashWindow> splashWindow;
};

} // namespace lumina
