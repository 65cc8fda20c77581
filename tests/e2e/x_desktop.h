// A private X server and the learner's hands on it: xdotool typing and clicking into the
// windows of a program started from outside.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testing_support {

// Xvfb with a 1024 × 768 screen on a display of its own.
class XServer {
public:
    XServer();
    ~XServer();
    // Empty when no server could be started.
    const QString& name() const { return name_; }

private:
    QProcess server_;
    QString name_;
};

// A display that accepts connections and never answers: an X display (as the X library
// first looks for one, on Linux's abstract socket of its number) and a Wayland socket in a
// runtime folder of its own.
class SilentDisplay {
public:
    SilentDisplay();
    ~SilentDisplay();
    // DISPLAY of the silent X display; empty when none could be made.
    const QString& xDisplay() const { return xDisplay_; }
    // WAYLAND_DISPLAY and XDG_RUNTIME_DIR of the silent Wayland socket.
    QString waylandSocket() const { return QStringLiteral("wayland-silent"); }
    QString runtimeDir() const { return runtime_.path(); }

private:
    QTemporaryDir runtime_;
    int x_ = -1;
    int wayland_ = -1;
    QString xDisplay_;
};

class XDesktop {
public:
    static constexpr int kScreenWidth = 1024;
    static constexpr int kScreenHeight = 768;

    // The caller's environment on this desktop, without sound.
    QProcessEnvironment environment() const;
    // Runs xdotool and returns what it printed.
    QString xdotool(const QStringList& arguments) const;
    // Waits for a window whose title holds `title`; its id, or empty.
    QString waitForWindow(const QString& title) const;
    void click(const QString& window, int x, int y) const;
    // Answers the trainer's exit question with YES; the dialog stands in the middle of the
    // screen.
    void answerYes() const;
    // How many pixels of `window` in its rows `top` to `bottom` (not included) are red.
    int redPixels(const QString& window, int top, int bottom) const;

    XServer x;
};

} // namespace testing_support
