// The trainer's start-up as a learner meets it: the program's own entry, up to its main
// window shown and painted. Started in the data folder, as the program is, with the sound
// library beside it, as installed.
#include "app/desktop.h"
#include "app/main_window.h"
#include "bench/startup_shown.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
    const int linger = lumina::startup::lingerMs(argc, argv);
    lumina::useWholeNumberScaling();
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    lumina::DesktopProgram trainer(QDir::currentPath());
    if (trainer.handedOver()) return 0;
    if (!trainer.showMainWindow()) return 1;
    lumina::startup::reportWhenPainted(*trainer.program().mainWindow, linger);
}
