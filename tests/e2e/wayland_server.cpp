/*
 * Starts weston in a private runtime folder, waits until clients can connect, and stops it on
 * destruction. The socket name is stored only once its file exists and, with XWayland, the log has
 * given the display; after a failed start or a timeout it stays empty.
 */
#include "wayland_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace testing_support {

WaylandServer::WaylandServer(X x) {
    // The compositor's socket is made in a runtime folder that only its user may enter.
    QFile::setPermissions(runtime_.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(name);
    server_.setProcessEnvironment(env);
    // Merged, so the reads below see the log whichever stream it is written to.
    server_.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments = {"--backend=headless-backend.so", "--socket=lumina-test",
                             "--width=1024", "--height=768", "--idle-time=0"};
    if (x == X::WithXWayland) arguments << "--xwayland";
    server_.start(QStringLiteral("weston"), arguments);
    if (!server_.waitForStarted()) return;
    // Weston says in its log which display its XWayland takes, before it serves.
    const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
    const QString socketPath = runtime_.filePath("lumina-test");
    QByteArray log;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000 && server_.state() == QProcess::Running) {
        // Returns after 200 ms even without output, so the socket file is still looked for while
        // weston is quiet.
        server_.waitForReadyRead(200);
        // Accumulated, because one read may end in the middle of the line searched for.
        log += server_.readAll();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(log));
        if (match.hasMatch()) xDisplay_ = match.captured(1);
        if (QFile::exists(socketPath) && (x == X::Without || !xDisplay_.isEmpty())) {
            socket_ = QStringLiteral("lumina-test");
            return;
        }
    }
}

WaylandServer::~WaylandServer() {
    server_.terminate();
    if (!server_.waitForFinished(5000)) server_.kill();
    // Returns at once if weston has already ended; after a kill it waits for the process to go
    // before the runtime folder is removed.
    server_.waitForFinished(5000);
}

} // namespace testing_support
