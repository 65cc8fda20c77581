#include "support/keyboard.h"

#include <QTest>

namespace testing_support {

namespace {
// The text a key types, as the window system gives it with the event.
QString textOf(Qt::Key key, Qt::KeyboardModifiers held) {
    if (held & (Qt::ControlModifier | Qt::AltModifier)) return {};
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QChar letter = QChar(char16_t(key));
        return held & Qt::ShiftModifier ? QString(letter) : QString(letter.toLower());
    }
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) return QString(QChar(char16_t(key)));
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return QStringLiteral("\r");
    if (key == Qt::Key_Escape) return QStringLiteral("\x1b");
    return {};
}
} // namespace

void sendKey(QWindow* window, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers held,
             bool autoRepeat) {
    qt_handleKeyEvent(window, type, key, held, textOf(key, held), autoRepeat);
    QCoreApplication::processEvents();
}

void strokeKey(QWindow* window, Qt::Key key, Qt::KeyboardModifiers held) {
    sendKey(window, QEvent::KeyPress, key, held);
    sendKey(window, QEvent::KeyRelease, key, held);
}

void holdKey(QWindow* window, Qt::Key key, int repeats, Qt::KeyboardModifiers held) {
    sendKey(window, QEvent::KeyPress, key, held);
    for (int i = 0; i < repeats; ++i) {
        sendKey(window, QEvent::KeyRelease, key, held, true);
        sendKey(window, QEvent::KeyPress, key, held, true);
    }
    sendKey(window, QEvent::KeyRelease, key, held);
}

void typeText(QWindow* window, const QString& text) {
    for (const QChar character : text) {
        const int key = character.toUpper().unicode();
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            qt_handleKeyEvent(window, type, key, {}, QString(character));
        QCoreApplication::processEvents();
    }
}

} // namespace testing_support
