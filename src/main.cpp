// Program entry: creates the windows and runs the message loop until the main window closes;
// a start on a folder where the program already runs brings that copy to the front instead.
#include "app/desktop.h"
#include "display/display.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <climits>
#include <unistd.h>

namespace {

// The data folder, which is the current directory, by the name the program opens its files
// under: its path, or "." when the path holds bytes that are not UTF-8 and would not survive
// the way to a name and back.
QString dataFolder() {
    const QString current = QDir::currentPath();
    char bytes[PATH_MAX];
    return getcwd(bytes, sizeof bytes) && QFile::encodeName(current) == bytes ? current
                                                                              : QStringLiteral(".");
}

} // namespace

int main(int argc, char** argv) {
    // Qt would end the process in English on a display it cannot open, and wait for good on
    // one that never answers: the learner reads why in Japanese instead, and the status is 1.
    if (!lumina::display::watchPlatformOpening(argv)) return 1;
    lumina::useWholeNumberScaling();
    QApplication application(argc, argv);
    lumina::display::platformOpened();
    lumina::fitScaleToScreen(argv);
    application.setQuitOnLastWindowClosed(false);
    lumina::DesktopProgram trainer(dataFolder());
    if (trainer.handedOver()) return 0;
    if (!trainer.showMainWindow()) return 1;
    return application.exec();
}
