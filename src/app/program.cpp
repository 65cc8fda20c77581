/*
 * Assembles the program object, shows its main window and resolves relative data paths against the
 * folder held in the services.
 */
#include "app/program.h"

#include "app/main_window.h"
#include "app/message_dialog.h"
#include "app/results_window.h"
#include "app/settings_window.h"
#include "app/splash_window.h"
#include "storage/files.h"

namespace lumina {

Program::Program(const Services& services_)
    : services(services_), messageDialog(*this), resultsWindow(*this), settingsWindow(*this) {
    mainWindow = std::make_unique<MainWindow>(*this);
    splashWindow = std::make_unique<SplashWindow>(*this);
}

bool Program::showMainWindow() {
    if (mainWindow->started()) mainWindow->show();
    mainWindow->reportStartUp();
    return mainWindow->started();
}

// Defaulted here, not in the header, because unique_ptr needs the window types complete to delete
// them.
Program::~Program() = default;

tk::files::Place Program::path(std::string_view relative) const {
    return tk::files::resolve(services.dataFolder, relative);
}

} // namespace lumina
