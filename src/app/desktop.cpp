#include "app/desktop.h"

#include "app/fonts.h"
#include "app/main_window.h"
#include "platform/font.h"

#include <QApplication>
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
                                                     QStringLiteral("/" LUMINA_SOUND_LIBRARY))),
      claim_(baseDir) {
    tk::installFontSubstitutes();
    if (qtTexts_.load(QStringLiteral("qtbase_ja"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts_);
    if (claim_.outcome() == tk::DataFolderClaim::Outcome::Unreachable)
        errors_.report(
            QStringLiteral("このフォルダーのルミナはすでに起動しています。\n%1").arg(baseDir));
    if (claim_.outcome() != tk::DataFolderClaim::Outcome::Ours) return;
    Services services;
    services.baseDir = baseDir;
    services.sound = sound_.get();
    services.clock = &clock_;
    services.errors = &errors_;
    services.fontChooser = &fontChooser_;
    services.pixelsPerInch = screenPixelsPerInch();
    // Qt's default font in the interface face: a control made before its own font is set,
    // such as the answer box, then loads no face that the program does not show.
    QApplication::setFont(uiFont(12, false, tk::clWindowText, services.pixelsPerInch).toQFont());
    program_ = std::make_unique<Program>(services);
    claim_.onAskedToFront([this] { bringToFront(); });
}

DesktopProgram::~DesktopProgram() = default;

bool DesktopProgram::showMainWindow() {
    if (!program_ || !program_->mainWindow->started()) return false;
    program_->mainWindow->show();
    sound_->contactAfterFirstFrame(*program_->mainWindow);
    return true;
}

void DesktopProgram::bringToFront() {
    MainWindow& window = *program_->mainWindow;
    if (!window.isVisible()) return;
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    // Activating the main window hands the keyboard on to the window the learner was in.
    window.giveFocus();
    if (QWidget* question = QApplication::activeModalWidget()) {
        question->raise();
        question->activateWindow();
    }
}

} // namespace lumina
