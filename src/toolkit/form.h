// A top-level window: caption, fixed client size, frame kind, stays-on-top, centred
// placement, key preview, and the activate and close-query events. A window with an owner
// belongs to it: the window manager keeps it with its owner (minimised and restored with
// it, not listed on its own); whatever the window manager or another program does to it is
// the application's window life (window_life.h).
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

class Form : public QWidget, public FontHolder {
    Q_OBJECT
public:
    enum class Frame {
        Dialog, // a title bar with a close box only; not resizable
        None,   // no border and no title bar
    };

    // `owner`: the window this one belongs to, or none for the program's main window.
    Form(ErrorReporter* reporter, const char* name, Form* owner = nullptr);

    ErrorReporter* reporter() const { return reporter_; }
    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& cp932);
    void setClientSize(int width, int height);
    void setFrame(Frame frame, bool stayOnTop);
    // The main form: closing it ends the program.
    void setMainForm(bool mainForm) { mainForm_ = mainForm; }
    // Every key reaches `onKeyDown` before the control that has the focus.
    void setKeyPreview(bool keyPreview) { keyPreview_ = keyPreview; }
    // Whether the program has the window open: shown by it and not closed or hidden since.
    // A window that the window system took away without the program is open until the
    // program has closed it as it closes one on a close request.
    bool open() const { return open_; }
    void setVisible(bool visible) override;
    // Makes the window the active one, with the keyboard. A window minimised on its own is
    // restored first, and one moved off the screen comes back over its owner.
    void giveFocus();

    // A key pressed (and, only where it types, each repeat of it) before the control that
    // has the focus sees it (with key preview). Setting `key` to 0 keeps it from that
    // control. Every key passes the key gate first (see key_gate.h): a command key held
    // down arrives once.
    std::function<void(int& key, Shift shift)> onKeyDown;
    // A key pressed on purpose while the window is shown: a new press, no repeat, and not
    // kept back by `onKeyDown`. Raised at the press; a release raises nothing, so a key held
    // since before the window appeared never raises it.
    std::function<void(int key, Shift shift)> onDeliberateKey;
    // The form becomes the program's active form: it was shown, or the keyboard came to it
    // from another of the program's forms. Coming back from one of Qt's own dialogs or from
    // another application is no new activation.
    std::function<void()> onActivate;
    // Asked before the window closes, whoever closes it: a close box, the window manager,
    // or another program that destroyed the window (see window_life.h).
    std::function<void(bool& canClose)> onCloseQuery;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void fontChanged() override;

private:
    void watchWindow();

    ErrorReporter* reporter_;
    Form* owner_;
    std::string caption_;
    bool mainForm_ = false;
    bool keyPreview_ = false;
    bool open_ = false;
};

} // namespace tk
