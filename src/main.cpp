// Program entry: creates the windows and runs the message loop.
#include "app/main.h"
#include "app/program.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/font.h"
#include "platform/sound.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <cmath>

namespace {
// Sound comes with the voice player; until then the program is silent.
class NoSound : public tk::SoundPlayer {
public:
    void play(const QString&) override {}
    void beep() override {}
};
} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    tk::installFontSubstitutes();

    NoSound sound;
    tk::SystemClock clock;
    tk::MessageBoxReporter errors;
    lumina::Services services;
    services.baseDir = QDir::currentPath();
    services.sound = &sound;
    services.clock = &clock;
    services.errors = &errors;
    services.pixelsPerInch =
        int(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInchY()));

    lumina::Program program(services);
    program.Form1->show();
    return application.exec();
}
