// A headless weston on a socket of its own, with XWayland or without: a Wayland desktop
// for the program to open its windows on.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

class WaylandServer {
public:
    enum class X { Without, WithXWayland };
    explicit WaylandServer(X x);
    ~WaylandServer();

    // WAYLAND_DISPLAY and XDG_RUNTIME_DIR of the compositor; empty when it did not start.
    const QString& socket() const { return socket_; }
    QString runtimeDir() const { return runtime_.path(); }
    // DISPLAY of its XWayland; empty without.
    const QString& xDisplay() const { return xDisplay_; }

private:
    QTemporaryDir runtime_;
    QProcess server_;
    QString socket_;
    QString xDisplay_;
};

} // namespace testing_support
