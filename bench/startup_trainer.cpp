// The trainer's start-up as a learner meets it: the program's own entry, up to its main
// window shown and painted. Started in the data folder, as the program is, with the sound
// library beside it, as installed. With "--play=PATH" (after "--linger=MS"), the program's
// own player plays PATH the moment the window is painted: the sound bench's first sound of
// the trainer itself.
#include "app/desktop.h"
#include "app/main_window.h"
#include "bench/startup_shown.h"
#include "display/display.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
    const int linger = lumina::startup::lingerMs(argc, argv);
    const std::optional<std::string> sound = lumina::startup::takeOption(argc, argv, "--play=");
    if (!lumina::display::watchPlatformOpening(argv)) return 1;
    lumina::useWholeNumberScaling();
    QApplication application(argc, argv);
    lumina::display::platformOpened();
    lumina::fitScaleToScreen(argv);
    application.setQuitOnLastWindowClosed(false);
    lumina::DesktopProgram trainer(tk::files::Folder::open(".", QDir::currentPath()));
    if (trainer.handedOver()) return 0;
    if (!trainer.showMainWindow()) return 1;
    lumina::startup::reportWhenPainted(*trainer.program().mainWindow, linger, [&] {
        if (sound) trainer.program().services.sound->play(QString::fromStdString(*sound));
    });
}
