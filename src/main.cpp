// Program entry: creates the windows and runs the message loop until the main window closes;
// a start on a folder where the program already runs brings that copy to the front instead.
#include "app/desktop.h"
#include "display/display.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
    // Qt would end the process in English on a display it cannot open, and wait for good on
    // one that never answers: the learner reads why in Japanese instead, and the status is 1.
    if (!lumina::display::watchPlatformOpening(argv)) return 1;
    lumina::useWholeNumberScaling();
    QApplication application(argc, argv);
    lumina::display::platformOpened();
    lumina::fitScaleToScreen(argv);
    application.setQuitOnLastWindowClosed(false);
    // The data folder is the current directory, opened here once: whatever bytes its path
    // holds, every file under it is reached through it. Messages name it as the system's
    // text of its path.
    lumina::DesktopProgram trainer(tk::files::Folder::open(".", QDir::currentPath()));
    if (trainer.handedOver()) return 0;
    if (!trainer.showMainWindow()) return 1;
    return application.exec();
}
