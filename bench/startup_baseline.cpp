// The floor of a start-up: the least any Qt Widgets program pays for an 800 x 600 main
// window, empty ("empty") or holding one line of Japanese in the program's interface face
// at 21 pixels ("text"). Linked to Qt Widgets only.
#include "bench/startup_shown.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <cstring>

int main(int argc, char** argv) {
    const int linger = lumina::startup::lingerMs(argc, argv);
    QApplication application(argc, argv);
    QMainWindow window;
    window.setFixedSize(800, 600);
    if (argc >= 2 && std::strcmp(argv[1], "text") == 0) {
        auto* line = new QLabel(QStringLiteral("これは私のかばんです。 This is my bag."));
        QFont face(QStringLiteral("IPAPGothic"));
        face.setPixelSize(21);
        line->setFont(face);
        window.setCentralWidget(line);
    }
    lumina::startup::reportWhenPainted(window, linger);
}
