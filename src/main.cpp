// Program entry: creates the windows and runs the message loop until the main window closes.
#include "app/desktop.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
    lumina::useWholeNumberScaling();
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    lumina::DesktopProgram trainer(QDir::currentPath());
    if (!trainer.showMainWindow()) return 1;
    return application.exec();
}
