// The floor of a start-up: the least any Qt Widgets program pays for an 800 x 600 window,
// empty ("empty") or holding one line of Japanese, 24 pixels bold in the course's face
// ("text"). Linked to Qt Widgets only.
#include "bench/startup_shown.h"

#include <QApplication>
#include <QLabel>
#include <cstring>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(800, 600);
    if (argc >= 2 && std::strcmp(argv[1], "text") == 0) {
        auto* line = new QLabel(QStringLiteral("学習 テスト学習 This is my bag."), &window);
        QFont face(QStringLiteral("IPAPGothic"));
        face.setPixelSize(24);
        face.setBold(true);
        line->setFont(face);
        line->move(48, 112);
    }
    lumina::startup::reportWhenPainted(window);
}
