// One running program: its state, the services it uses, and its five windows: the main
// window and the splash made at start-up, the others on first use. Each test builds a
// fresh one.
#pragma once

#include "app/state.h"
#include "sound/sound.h"
#include "storage/file_reader.h"
#include "toolkit/clock.h"
#include "toolkit/errors.h"
#include "toolkit/fontdialog.h"
#include "toolkit/timer.h"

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
    // The data folder, held open for the program's life (the current directory at start).
    std::shared_ptr<const tk::files::Folder> dataFolder;
    tk::SoundPlayer* sound = nullptr;
    tk::Clock* clock = nullptr;
    tk::ErrorReporter* errors = nullptr;
    tk::FontChooser* fontChooser = nullptr;
    tk::TickSource* ticks = nullptr; // the timers' ticks; none: the event loop's
    int pixelsPerInch = 96;          // the screen's logical resolution
};

class Program;

// A secondary window made the first time something uses it, so that start-up makes only
// what its first frame shows.
template <typename Window> class MadeOnFirstUse {
public:
    explicit MadeOnFirstUse(Program& program) : program_(program) {}
    Window* get() {
        if (!window_) window_ = std::make_unique<Window>(program_);
        return window_.get();
    }
    Window* operator->() { return get(); }
    Window& operator*() { return *get(); }
    // The window if it has been made, else null; asking makes nothing.
    Window* ifMade() const { return window_.get(); }
    // Whether the window is made and visible; asking makes nothing.
    bool shown() const { return window_ && window_->isVisible(); }

private:
    Program& program_;
    std::unique_ptr<Window> window_;
};

class Program {
public:
    explicit Program(const Services& services);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Shows the main window, then tells the learner over it what the start-up met (a damaged
    // file set aside, a lesson file it could not read...), then lets the splash come. A
    // start-up that cannot go on shows only its report; false then, and nothing is shown.
    bool showMainWindow();

    // The data folder's file at a fixed relative path such as "\savedata\save.dat".
    tk::files::Place path(std::string_view relative) const;

    Services services;
    State state;
    std::unique_ptr<MainWindow> mainWindow;
    MadeOnFirstUse<MessageDialog> messageDialog;
    MadeOnFirstUse<ResultsWindow> resultsWindow;
    MadeOnFirstUse<SettingsWindow> settingsWindow;
    std::unique_ptr<SplashWindow> splashWindow;
};

} // namespace lumina
