#include "support/keyboard.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <map>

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

namespace {
// When each key was last released, on a clock of the test's own.
std::map<int, qint64> releasedAt;
QElapsedTimer sinceStart;

// One key event through the window system's path. A hand presses a key again more than a
// millisecond after its release, so the window system's time stamps of the two differ:
// only a repeat of a held key has one time stamp for both.
void deliver(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers held,
             const QString& text, bool autoRepeat = false) {
    if (!sinceStart.isValid()) sinceStart.start();
    constexpr qint64 kApartNs = 1'100'000;
    const auto released = releasedAt.find(key);
    if (type == QEvent::KeyPress && !autoRepeat && released != releasedAt.end()) {
        const qint64 since = sinceStart.nsecsElapsed() - released->second;
        if (since < kApartNs) QThread::usleep(unsigned((kApartNs - since) / 1000 + 1));
    }
    if (type == QEvent::KeyRelease && !autoRepeat) releasedAt[key] = sinceStart.nsecsElapsed();
    qt_handleKeyEvent(window, type, key, held, text, autoRepeat);
}
} // namespace

void sendKey(QWindow* window, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers held,
             bool autoRepeat) {
    deliver(window, type, key, held, textOf(key, held), autoRepeat);
    QCoreApplication::processEvents();
}

namespace {
QWindow* withTheKeyboard(QWindow* otherwise) {
    QWindow* focus = QGuiApplication::focusWindow();
    return focus ? focus : otherwise;
}
} // namespace

void unmarkedRepeat(QWindow* window, Qt::Key key, Qt::KeyboardModifiers held) {
    // Far from the times the window system gives the other events, and one for both.
    static unsigned long stamp = 1'000'000'000;
    stamp += 40;
    for (QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
        QKeyEvent event(type, key, held, textOf(key, held));
        event.setTimestamp(stamp);
        QCoreApplication::sendEvent(withTheKeyboard(window), &event);
        QCoreApplication::processEvents();
    }
}

void strokeKey(QWindow* window, Qt::Key key, Qt::KeyboardModifiers held) {
    sendKey(window, QEvent::KeyPress, key, held);
    sendKey(window, QEvent::KeyRelease, key, held);
}

void holdKey(QWindow* window, Qt::Key key, int repeats, Qt::KeyboardModifiers held,
             int unmarkedEvery) {
    sendKey(withTheKeyboard(window), QEvent::KeyPress, key, held);
    for (int i = 1; i <= repeats; ++i) {
        if (unmarkedEvery > 0 && i % unmarkedEvery == 0) {
            unmarkedRepeat(window, key, held);
            continue;
        }
        sendKey(withTheKeyboard(window), QEvent::KeyRelease, key, held, true);
        sendKey(withTheKeyboard(window), QEvent::KeyPress, key, held, true);
    }
    sendKey(withTheKeyboard(window), QEvent::KeyRelease, key, held);
}

void typeText(QWindow* window, const QString& text) {
    for (const QChar character : text) {
        const int key = character.toUpper().unicode();
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            deliver(window, type, key, {}, QString(character));
        QCoreApplication::processEvents();
    }
}

} // namespace testing_support
