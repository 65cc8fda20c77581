#include "app/program.h"

#include "app/main_window.h"
#include "app/message_dialog.h"
#include "app/results_window.h"
#include "app/settings_window.h"
#include "app/splash_window.h"
#include "platform/files.h"

namespace lumina {

Program::Program(const Services& services_) : services(services_) {
    mainWindow = std::make_unique<MainWindow>(*this);
    messageDialog = std::make_unique<MessageDialog>(*this);
    resultsWindow = std::make_unique<ResultsWindow>(*this);
    settingsWindow = std::make_unique<SettingsWindow>(*this);
    splashWindow = std::make_unique<SplashWindow>(*this);
    mainWindow->reportStartUp();
}

Program::~Program() = default;

QString Program::path(std::string_view relative) const {
    return tk::files::resolve(services.baseDir, relative);
}

} // namespace lumina
