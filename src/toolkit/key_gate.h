// The one gate every key of the program passes before a window or control sees it. A key
// held down acts as one press: the gate marks every repeat of a held key as an auto-repeat
// and hands it on only where repeating means typing (a printable character, Backspace,
// Delete or an arrow in a text box); every other repeat stops here. A release is never a
// command, and the release of a repeat stops here too.
//
// X11 marks a repeat only when its release and the next press reach the program together;
// a busy program may read them apart, as an unmarked release and a new press. Both carry
// the same time stamp from the X server, which no hand's release and next press share, so
// a press at its key's last release time is a repeat and the key never went up. A key
// passed on by the accessibility bridge (while a screen reader listens) has no time stamp;
// such a key is a repeat only when marked so.
#pragma once

#include <QObject>
#include <map>
#include <optional>

class QKeyEvent;
class QWindow;

namespace tk {

class KeyGate : public QObject {
public:
    // Puts the gate in front of every window of the application, once.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyGate(QObject* application);
    // True when the press is to be kept from the window.
    bool stopPress(QWindow* window, QKeyEvent& event);
    bool stopRelease(const QKeyEvent& event);

    struct Held {
        std::optional<unsigned long> releasedAt; // empty while the key is down
        bool typing = false;                     // its repeats type into a text box
    };
    std::map<int, Held> keys_; // by the key's scan code, or its Qt key without one
};

} // namespace tk
