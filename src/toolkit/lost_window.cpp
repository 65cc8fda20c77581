#include "toolkit/lost_window.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace tk {

namespace {
// How long a window may be off the screen before it counts as lost: a window manager
// minimises a window and its owner one after the other.
constexpr int kSettleMs = 300;
} // namespace

bool onScreen(const QWidget* window) {
    return window->isVisible() && !window->isMinimized() && window->windowHandle() &&
           window->windowHandle()->isExposed();
}

LostWindowWatch::LostWindowWatch(QWidget* window, std::function<void()> lost)
    : QObject(window), window_(window), lost_(std::move(lost)), settle_(new QTimer(this)) {
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    connect(settle_, &QTimer::timeout, this, [this] { check(); });
    window_->installEventFilter(this);
}

bool LostWindowWatch::eventFilter(QObject* watched, QEvent* event) {
    QWindow* handle = window_->windowHandle();
    // The window system's window exists once the window shows, and is new after it was lost.
    if (watched == window_ && event->type() == QEvent::Show && handle)
        handle->installEventFilter(this);
    if (watched == handle && event->type() == QEvent::Expose && !handle->isExposed())
        settle_->start();
    return false;
}

void LostWindowWatch::check() {
    const QWidget* owner = window_->parentWidget() ? window_->parentWidget()->window() : nullptr;
    if (!owner || !window_->isVisible() || window_->isMinimized() || onScreen(window_) ||
        !onScreen(owner))
        return;
    lost_();
}

} // namespace tk
