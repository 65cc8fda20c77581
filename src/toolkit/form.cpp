#include "toolkit/form.h"

#include "text/codec.h"
#include "toolkit/accessible.h"
#include "toolkit/key_gate.h"
#include "toolkit/window_life.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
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

Form::Form(ErrorReporter* reporter, const char* name, Form* owner)
    : QWidget(owner, owner ? Qt::Dialog : Qt::Window), reporter_(reporter), owner_(owner) {
    KeyGate::install();
    accessible::install();
    setObjectName(QString::fromLatin1(name));
    setFrame(Frame::Dialog, false);
    // The main window exists from creation on, so that key preview can watch it before it
    // shows; a window with an owner gets its window at its first showing (made earlier, it
    // would turn every control of its owner into a window of its own).
    if (!owner_) winId();
    watchWindow();
}

void Form::watchWindow() {
    if (!windowHandle()) return;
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
    // A window with an owner is a dialog of it: kept with it and not listed on its own.
    Qt::WindowFlags flags = owner_ ? Qt::Dialog : Qt::Window;
    if (frame == Frame::Dialog)
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint;
    else
        flags |= Qt::FramelessWindowHint;
    if (stayOnTop) flags |= Qt::WindowStaysOnTopHint;
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    watchWindow();
    if (wasVisible) show();
}

void Form::setVisible(bool visible) {
    open_ = visible;
    QWidget::setVisible(visible);
}

void Form::giveFocus() {
    // Minimised with its owner, it stays so: the learner put the program away.
    if (owner_ && !owner_->isMinimized()) restore(this);
    bringOnScreen(this);
    raise();
    activateWindow();
    // The control that had the keyboard keeps it: a learner typing an answer goes on typing.
    if (!focusWidget()) setFocus();
}

bool Form::eventFilter(QObject* watched, QEvent* event) {
    // A disabled form takes no keys, as its controls take none.
    if (watched != windowHandle() || event->type() != QEvent::KeyPress || !isEnabled())
        return QWidget::eventFilter(watched, event);
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    int key = virtualKey(keyEvent->key());
    if (key == 0) return QWidget::eventFilter(watched, event);
    const Shift shift = shiftOf(keyEvent->modifiers());
    if (keyPreview_ && onKeyDown) {
        guardEvent(this, [&] { onKeyDown(key, shift); });
        if (key == 0) return true;
    }
    if (!keyEvent->isAutoRepeat() && onDeliberateKey)
        guardEvent(this, [&] { onDeliberateKey(key, shift); });
    return QWidget::eventFilter(watched, event);
}

void Form::showEvent(QShowEvent* event) {
    // The control with the keyboard shows its mark from the first moment, not only after a
    // Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);
    watchWindow();
    if (!event->spontaneous()) centreOverOwner(this);
    QWidget::showEvent(event);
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
