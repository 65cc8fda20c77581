// Keys as the window system delivers them: presses and releases on a window, auto-repeat
// included, so that what a window makes of a key held down or pressed twice is tested.
#pragma once

#include <QEvent>
#include <QWindow>

namespace testing_support {

// One press or release of `key` on `window`, through the window system's path.
void sendKey(QWindow* window, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers held = {},
             bool autoRepeat = false);
// A key pressed and released at once.
void strokeKey(QWindow* window, Qt::Key key, Qt::KeyboardModifiers held = {});
// A key held down: its press, `repeats` auto-repeated release and press pairs as the window
// system makes them while a key stays down, then its release, each to the window that has
// the keyboard at its moment (`window` when none has). On a busy machine X11 leaves
// some pairs unmarked: every `unmarkedEvery`-th pair (0: none) comes as a plain release and
// press that share one time stamp.
void holdKey(QWindow* window, Qt::Key key, int repeats, Qt::KeyboardModifiers held = {},
             int unmarkedEvery = 0);
// An unmarked repeat: a release and a press of a held key with one time stamp, each to the
// window that has the keyboard at its moment.
void unmarkedRepeat(QWindow* window, Qt::Key key, Qt::KeyboardModifiers held = {});

// Types `text` a character at a time, each as a key that gives that character.
void typeText(QWindow* window, const QString& text);

} // namespace testing_support
