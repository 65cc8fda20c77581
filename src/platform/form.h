// A top-level window: caption, fixed client size, frame kind, stays-on-top, placement in
// the middle of the screen, key preview, and the activate and close-query events.
#pragma once

#include "platform/control.h"
#include "platform/errors.h"

#include <functional>
#include <string>

namespace tk {

// The toolkit's virtual key codes of the keys the program uses.
namespace vk {
constexpr int Back = 8;
constexpr int Return = 13;
constexpr int Escape = 27;
constexpr int F1 = 112;
constexpr int F2 = 113;
constexpr int F3 = 114;
constexpr int F4 = 115;
constexpr int F5 = 116;
} // namespace vk

// The virtual key code of a Qt key, or 0 for a key the program has no code for.
int virtualKey(int qtKey);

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

    std::function<void(int key)> onKeyDown;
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
};

} // namespace tk
