#include "toolkit/form.h"

#include "text/codec.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace tk {

int virtualKey(int qtKey) {
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return vk::F1 + (qtKey - Qt::Key_F1);
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) return vk::Return;
    if (qtKey == Qt::Key_Backspace) return vk::Back;
    if (qtKey == Qt::Key_Escape) return vk::Escape;
    if (qtKey == Qt::Key_PageUp) return vk::Prior;
    if (qtKey == Qt::Key_PageDown) return vk::Next;
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey;
    return 0;
}

Form::Form(ErrorReporter* reporter, const char* name) : QWidget(nullptr), reporter_(reporter) {
    setObjectName(QString::fromLatin1(name));
    setFrame(Frame::Dialog, false);
    // The window exists from creation on, so that key preview can watch it.
    winId();
    windowHandle()->installEventFilter(this);
}

void Form::setCaption(const std::string& cp932) {
    caption_ = cp932;
    setWindowTitle(fromCp932(cp932));
}

void Form::setClientSize(int width, int height) {
    setFixedSize(width, height);
}

void Form::setFrame(Frame frame, bool stayOnTop) {
    Qt::WindowFlags flags = Qt::Window;
    if (frame == Frame::Dialog)
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint;
    else
        flags |= Qt::FramelessWindowHint;
    if (stayOnTop) flags |= Qt::WindowStaysOnTopHint;
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    if (windowHandle()) windowHandle()->installEventFilter(this);
    if (wasVisible) show();
}

void Form::giveFocus() {
    raise();
    activateWindow();
    // The control that had the keyboard keeps it: a learner typing an answer goes on typing.
    if (!focusWidget()) setFocus();
}

namespace {
Shift shiftOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers held = event.modifiers();
    return {.shift = held.testFlag(Qt::ShiftModifier),
            .ctrl = held.testFlag(Qt::ControlModifier),
            .alt = held.testFlag(Qt::AltModifier)};
}
} // namespace

bool Form::eventFilter(QObject* watched, QEvent* event) {
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    // A disabled form takes no keys, as its controls take none.
    if (!keyEvent || watched != windowHandle() || !isEnabled())
        return QWidget::eventFilter(watched, event);
    auto* keyEventOf = static_cast<QKeyEvent*>(event);
    const int key = virtualKey(keyEventOf->key());
    const Shift shift = shiftOf(*keyEventOf);
    if (event->type() == QEvent::KeyPress) {
        if (!keyEventOf->isAutoRepeat()) pressedKey_ = key;
        if (keyPreview_ && onKeyDown && key != 0) {
            int previewed = key;
            guardEvent(this, [&] { onKeyDown(previewed, shift); });
            if (previewed == 0) return true;
        }
    } else if (!keyEventOf->isAutoRepeat()) {
        const bool stroke = key != 0 && key == pressedKey_;
        pressedKey_ = 0;
        if (stroke && onKeyStroke) guardEvent(this, [&] { onKeyStroke(key, shift); });
    }
    return QWidget::eventFilter(watched, event);
}

void Form::showEvent(QShowEvent* event) {
    // A key held while the window appears was pressed for what was there before.
    forgetKeyPress();
    if (!event->spontaneous()) centreOnScreen();
    QWidget::showEvent(event);
}

void Form::centreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect desktop = screen->availableGeometry();
    const QSize outer = frameGeometry().size().expandedTo(size());
    move(desktop.x() + (desktop.width() - outer.width()) / 2,
         desktop.y() + (desktop.height() - outer.height()) / 2);
}

namespace {
// The program's active form: the last of its forms that Qt made the active window, until
// that form is hidden.
QPointer<Form> activeForm;
} // namespace

void Form::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && activeForm != this) {
        activeForm = this;
        if (onActivate) guardEvent(this, onActivate);
    }
    QWidget::changeEvent(event);
}

void Form::hideEvent(QHideEvent* event) {
    if (!event->spontaneous() && activeForm == this) activeForm = nullptr;
    QWidget::hideEvent(event);
}

void Form::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    const bool handled = !onCloseQuery || guardEvent(this, [&] { onCloseQuery(canClose); });
    if (!handled || !canClose) {
        event->ignore();
        return;
    }
    event->accept();
    if (mainForm_) QCoreApplication::quit();
}

void Form::fontChanged() {
    setFont(qFont());
}

} // namespace tk
