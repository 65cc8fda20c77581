// The life of every top-level window the program shows, whoever made it: the program's own
// windows, its questions and reports, Qt's boxes and the font dialog. Installed once for the
// application as it starts, so that a window added later needs nothing of its own, and
// working before the main window exists (a report at start-up has no other window).
//
// Whatever the desktop or another program does to a window ends in a state the program
// knows:
// - closed from outside, a window gets the close request its close box would give it: a
//   question answers NO, a report OK, a dialog cancels, one of the program's windows asks
//   its own close query;
// - destroyed from outside (minimised first or not), it is closed the same way; a window
//   that refuses to close comes back with a new window from the window system, and a
//   window closed gets one at its next showing;
// - moved off the screen, it comes back over its owner (or in the middle of the screen) with
//   the first key that reaches it, before the key acts.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class QWidget;
class QWindow;

namespace tk {

class WindowLife : public QObject, public QAbstractNativeEventFilter {
public:
    // Watches every window of the application, once. Called as the application starts
    // wherever the toolkit is linked in; a program that uses nothing else of the toolkit
    // calls it to have it.
    static void install();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowLife(QObject* application);
    // Closes a window whose window-system window is gone as its close box would.
    static void endLost(QWidget* window);
};

// Restores a minimised top-level window.
void restore(QWidget* window);

// Brings a top-level window moved off the screen back over its owner.
void bringOnScreen(QWidget* window);

// Places a top-level window in the middle of its owner, or of the screen without one, whole
// on the screen.
void centreOverOwner(QWidget* window);

} // namespace tk
