#include "app/desktop.h"

#include "app/main_window.h"
#include "platform/font.h"
#include "platform/sound_loader.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <cmath>

namespace lumina {

namespace {
int screenPixelsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? int(std::lround(screen->logicalDotsPerInchY())) : 96;
}
} // namespace

void useWholeNumberScaling() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
}

DesktopProgram::DesktopProgram(const QString& baseDir)
    : sound_(std::make_unique<tk::LoadedSoundPlayer>(QCoreApplication::applicationDirPath() +
                                                     QStringLiteral("/" LUMINA_SOUND_LIBRARY))) {
    tk::installFontSubstitutes();
    if (qtTexts_.load(QStringLiteral("qtbase_ja"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts_);
    Services services;
    services.baseDir = baseDir;
    services.sound = sound_.get();
    services.clock = &clock_;
    services.errors = &errors_;
    services.fontChooser = &fontChooser_;
    services.pixelsPerInch = screenPixelsPerInch();
    program_ = std::make_unique<Program>(services);
}

DesktopProgram::~DesktopProgram() = default;

bool DesktopProgram::showMainWindow() {
    if (!program_->mainWindow->started()) return false;
    program_->mainWindow->show();
    return true;
}

} // namespace lumina
