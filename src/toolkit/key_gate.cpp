#include "toolkit/key_gate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace tk {

namespace {

QPointer<KeyGate> installedGate;

int keyCode(const QKeyEvent& event) {
    return event.nativeScanCode() != 0 ? int(event.nativeScanCode()) : event.key();
}

// Whether `widget` is a text box the learner types into. Its role decides, not whether an
// input method may compose in it: the answer box takes typing keys and no input method.
bool takesTyping(const QWidget* widget) {
    const auto* box = qobject_cast<const QLineEdit*>(widget);
    return box && box->isEnabled() && !box->isReadOnly();
}

// Whether a key held in a text box types again with each repeat.
bool typesWhenRepeated(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (!takesTyping(QApplication::focusWidget())) return false;
    switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return !event.text().isEmpty() && event.text().at(0).isPrint();
    }
}

} // namespace

KeyGate::KeyGate(QObject* application) : QObject(application) {
    application->installEventFilter(this);
}

void KeyGate::install() {
    if (!installedGate && QCoreApplication::instance())
        installedGate = new KeyGate(QCoreApplication::instance());
}

bool KeyGate::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A key reaches its window first, then the window's control: the gate stands at the
    // window.
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window || (type != QEvent::KeyPress && type != QEvent::KeyRelease)) return false;
    auto& key = static_cast<QKeyEvent&>(*event);
    return type == QEvent::KeyPress ? stopPress(window, key) : stopRelease(key);
}

bool KeyGate::stopPress(QWindow* window, QKeyEvent& event) {
    auto [held, isNew] = keys_.try_emplace(keyCode(event));
    Held& key = held->second;
    // A key that a screen reader's bridge held back and passed on comes without its time
    // stamp (0), so a time stamp tells a repeat only when there is one.
    const bool sameTime = event.timestamp() != 0 && key.releasedAt == event.timestamp();
    const bool repeat = event.isAutoRepeat() || (!isNew && (!key.releasedAt || sameTime));
    key.releasedAt.reset();
    if (!repeat) {
        key.typing = typesWhenRepeated(event);
        return false;
    }
    if (!key.typing) return true;
    if (event.isAutoRepeat()) return false;
    // A repeat read apart from its release goes on marked as the repeat it is.
    QKeyEvent marked(QEvent::KeyPress, event.key(), event.modifiers(), event.nativeScanCode(),
                     event.nativeVirtualKey(), event.nativeModifiers(), event.text(), true);
    marked.setTimestamp(event.timestamp());
    QCoreApplication::sendEvent(window, &marked);
    return true;
}

bool KeyGate::stopRelease(const QKeyEvent& event) {
    if (event.isAutoRepeat()) return true;
    keys_[keyCode(event)].releasedAt = event.timestamp();
    return false;
}

} // namespace tk
