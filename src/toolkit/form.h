// A top-level window: caption, fixed client size, frame kind, stays-on-top, placement in
// the middle of the screen, key preview, and the activate and close-query events.
#pragma once

#include "toolkit/control.h"
#include "toolkit/errors.h"

#include <functional>
#include <string>

namespace tk {

// The toolkit's virtual key codes of the keys the program uses.
namespace vk {
constexpr int Back = 8;
constexpr int Return = 13;
constexpr int Escape = 27;
constexpr int Prior = 33; // Page Up
constexpr int Next = 34;  // Page Down
constexpr int F1 = 112;
constexpr int F2 = 113;
constexpr int F3 = 114;
constexpr int F4 = 115;
constexpr int F5 = 116;
} // namespace vk

// The virtual key code of a Qt key, or 0 for a key the program has no code for. Digits
// and letters are their ASCII capitals' codes.
int virtualKey(int qtKey);

// The modifier keys held with a key.
struct Shift {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    // Neither Ctrl nor Alt: the key as typed, Shift or not.
    bool plain() const { return !ctrl && !alt; }
};

class Form : public QWidget, public FontHolder {
    Q_OBJECT
public:
    enum class Frame {
        Dialog, // a title bar with a close box only; not resizable
        None,   // no border and no title bar
    };

    Form(ErrorReporter* reporter, const char* name);

    ErrorReporter* reporter() const { return reporter_; }
    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& cp932);
    void setClientSize(int width, int height);
    void setFrame(Frame frame, bool stayOnTop);
    // The main form: closing it ends the program.
    void setMainForm(bool mainForm) { mainForm_ = mainForm; }
    // Every key reaches `onKeyDown` before the control that has the focus.
    void setKeyPreview(bool keyPreview) { keyPreview_ = keyPreview; }
    // Makes the window the active one, with the keyboard.
    void giveFocus();
    // Forgets a key held down now, so that its release raises no `onKeyStroke`: what the
    // window shows has changed since it was pressed.
    void forgetKeyPress() { pressedKey_ = 0; }

    // A key pressed, and each auto-repeat of it held down, before the control that has the
    // focus sees it (with key preview). Setting `key` to 0 keeps it from that control.
    std::function<void(int& key, Shift shift)> onKeyDown;
    // A key pressed and released on purpose: its press came while the window was shown (and
    // after `forgetKeyPress`), was no auto-repeat, and it is released now. A key held since
    // before the window appeared, or repeating, never raises it.
    std::function<void(int key, Shift shift)> onKeyStroke;
    // The form becomes the program's active form: it was shown, or the keyboard came to it
    // from another of the program's forms. Coming back from one of Qt's own dialogs or from
    // another application is no new activation.
    std::function<void()> onActivate;
    std::function<void(bool& canClose)> onCloseQuery;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void fontChanged() override;

private:
    void centreOnScreen();

    ErrorReporter* reporter_;
    std::string caption_;
    bool mainForm_ = false;
    bool keyPreview_ = false;
    int pressedKey_ = 0; // the key whose press may become a stroke, or 0
};

} // namespace tk
