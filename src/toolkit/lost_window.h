// Notices a window taken off the screen from outside: destroyed or withdrawn by another
// program while the program still has it open. A window minimised, or gone with the window
// it belongs to (its owner minimised, on another desktop), is not lost.
#pragma once

#include <QObject>
#include <functional>

class QTimer;
class QWidget;

namespace tk {

class LostWindowWatch : public QObject {
public:
    // Watches `window`, which belongs to its parent's window, from each showing on; `lost`
    // is called once the window has stayed off the screen for a moment with its owner on it.
    LostWindowWatch(QWidget* window, std::function<void()> lost);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check();

    QWidget* window_;
    std::function<void()> lost_;
    QTimer* settle_;
};

// Whether a window is on the screen as far as the window system says: shown, not
// minimised, and exposed.
bool onScreen(const QWidget* window);

} // namespace tk
