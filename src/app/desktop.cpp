#include "app/desktop.h"

#include "app/main.h"
#include "platform/font.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace lumina {

namespace {
// Sound comes with the voice player; until then the program is silent.
class NoSound : public tk::SoundPlayer {
public:
    void play(const QString&) override {}
    void beep() override {}
};

int screenPixelsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? int(std::lround(screen->logicalDotsPerInchY())) : 96;
}
} // namespace

DesktopProgram::DesktopProgram(const QString& baseDir) : sound_(std::make_unique<NoSound>()) {
    tk::installFontSubstitutes();
    Services services;
    services.baseDir = baseDir;
    services.sound = sound_.get();
    services.clock = &clock_;
    services.errors = &errors_;
    services.pixelsPerInch = screenPixelsPerInch();
    program_ = std::make_unique<Program>(services);
}

DesktopProgram::~DesktopProgram() = default;

void DesktopProgram::showMainWindow() {
    program_->Form1->show();
}

} // namespace lumina
