#include "toolkit/window_life.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <xcb/xcb.h>

namespace tk {

namespace {

QPointer<WindowLife> installedLife;

// The top-level widget whose window-system window has the id `id`, if any.
QWidget* widgetWithWindowId(WId id) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const QWindow* handle = widget->windowHandle();
        if (handle && handle->handle() && handle->winId() == id) return widget;
    }
    return nullptr;
}

QWidget* widgetOf(const QWindow* window) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window) return widget;
    return nullptr;
}

} // namespace

WindowLife::WindowLife(QObject* application) : QObject(application) {
    application->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

void WindowLife::install() {
    if (!installedLife && QCoreApplication::instance())
        installedLife = new WindowLife(QCoreApplication::instance());
}

namespace {
void installWindowLife() {
    WindowLife::install();
}
} // namespace

// Every application the toolkit is part of watches its windows from its start on: no
// program, window or report can be shown without it.
Q_COREAPP_STARTUP_FUNCTION(installWindowLife)

bool WindowLife::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Only X lets another program destroy the program's windows.
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    // A window the program destroys itself is no longer any widget's by now.
    if (QWidget* window = widgetWithWindowId(destroyed->window)) {
        // Closed once the event is handled: the close may end a dialog's own event loop.
        QTimer::singleShot(0, window, [window] { endLost(window); });
    }
    return false;
}

void WindowLife::endLost(QWidget* window) {
    if (window->close()) {
        // The window system's window is gone: the next showing makes a new one.
        window->windowHandle()->destroy();
        return;
    }
    // Kept open by its own close query: it comes back where the learner can see it.
    window->hide();
    window->windowHandle()->destroy();
    window->show();
}

bool WindowLife::eventFilter(QObject* watched, QEvent* event) {
    // A key reaches the window first, then its control: the window comes back before the
    // key acts.
    if (event->type() != QEvent::KeyPress) return false;
    const auto* handle = qobject_cast<QWindow*>(watched);
    if (!handle) return false;
    if (QWidget* window = widgetOf(handle)) bringOnScreen(window);
    return false;
}

void restore(QWidget* window) {
    if (!window->isMinimized() || !window->windowHandle()) return;
    // Qt's X platform asks the window manager only for a change from the state it last asked
    // for itself, and a window minimised by the window manager or a task bar was never asked
    // minimised by it: asked for first, the minimised state makes the restore a change.
    QWindow* handle = window->windowHandle();
    handle->setWindowStates(Qt::WindowMinimized);
    handle->setWindowStates(window->windowState() & ~Qt::WindowMinimized);
}

void bringOnScreen(QWidget* window) {
    if (!QGuiApplication::screenAt(window->frameGeometry().center())) centreOverOwner(window);
}

void centreOverOwner(QWidget* window) {
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect desktop = screen->availableGeometry();
    const QRect area = owner && owner->isVisible() ? owner->frameGeometry() : desktop;
    const QSize outer = window->frameGeometry().size().expandedTo(window->size());
    QRect placed(QPoint(area.x() + (area.width() - outer.width()) / 2,
                        area.y() + (area.height() - outer.height()) / 2),
                 outer);
    // Over an owner partly off the screen, the window stays whole on the screen.
    placed.moveLeft(std::clamp(placed.left(), desktop.left(),
                               std::max(desktop.left(), desktop.right() - outer.width() + 1)));
    placed.moveTop(std::clamp(placed.top(), desktop.top(),
                              std::max(desktop.top(), desktop.bottom() - outer.height() + 1)));
    window->move(placed.topLeft());
}

} // namespace tk
