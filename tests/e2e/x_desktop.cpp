#include "x_desktop.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testing_support {

XServer::XServer() {
    // Xvfb picks a free display itself and names it on standard output once it serves, so
    // that test runs side by side never share a server. It never resets: by default it does
    // whenever its last client leaves (a killed program, each xdotool), and a program that
    // starts during the reset cannot connect.
    server_.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1024x768x24",
                                           "-nolisten", "tcp", "-noreset"});
    QByteArray display;
    while (!display.endsWith('\n') && server_.waitForReadyRead(10000))
        display += server_.readAllStandardOutput();
    if (display.trimmed().isEmpty()) return;
    name_ = QStringLiteral(":") + QString::fromLatin1(display.trimmed());
}

XServer::~XServer() {
    server_.terminate();
    server_.waitForFinished(5000);
}

namespace {

// A socket listening at `address` (abstract where it starts with a NUL) that never accepts:
// the system completes each connection, and no byte ever comes back. -1 when taken.
int listenSilently(const std::string& address) {
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    std::memcpy(name.sun_path, address.data(), address.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + address.size());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&name), length) != 0 || ::listen(fd, 16)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

SilentDisplay::SilentDisplay() {
    for (int number = 7392; number < 7492 && x_ < 0; ++number) {
        x_ = listenSilently(
            std::string(1, '\0').append("/tmp/.X11-unix/X" + std::to_string(number)));
        if (x_ >= 0) xDisplay_ = QStringLiteral(":%1").arg(number);
    }
    wayland_ = listenSilently(runtime_.filePath(waylandSocket()).toStdString());
}

SilentDisplay::~SilentDisplay() {
    ::close(x_);
    ::close(wayland_);
}

QProcessEnvironment XDesktop::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.name());
    env.remove("QT_QPA_PLATFORM");
    env.insert("PULSE_SERVER", "unix:/nonexistent"); // a desktop without sound
    return env;
}

QString XDesktop::xdotool(const QStringList& arguments) const {
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start("xdotool", arguments);
    EXPECT_TRUE(tool.waitForFinished(20000)) << arguments.join(' ').toStdString();
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

QString XDesktop::waitForWindow(const QString& title) const {
    // Asked again until it is there: on a loaded machine `search --sync` was seen to give
    // up at once with nothing found while the window was still to come.
    QElapsedTimer waited;
    waited.start();
    do {
        const QString found = xdotool({"search", "--name", title}).section('\n', 0, 0);
        if (!found.isEmpty()) return found;
        QThread::msleep(100);
    } while (waited.elapsed() < 20000);
    return {};
}

void XDesktop::click(const QString& window, int x, int y) const {
    xdotool({"mousemove", "--window", window, QString::number(x), QString::number(y)});
    xdotool({"click", "1"});
    QThread::msleep(300);
}

void XDesktop::answerYes() const {
    // YES is at 90, 72 in the 330 × 110 dialog.
    xdotool({"mousemove", QString::number((kScreenWidth - 330) / 2 + 90 + 29),
             QString::number((kScreenHeight - 110) / 2 + 72 + 9)});
    xdotool({"click", "1"});
}

int XDesktop::redPixels(const QString& window, int top, int bottom) const {
    QProcess dump;
    dump.setProcessEnvironment(environment());
    dump.start("xwd", {"-silent", "-id", window});
    EXPECT_TRUE(dump.waitForFinished(20000));
    const QByteArray image = dump.readAllStandardOutput();
    // The image as xwd writes it: a header of 32-bit fields, most significant byte first,
    // the colour table, then the rows of 32-bit pixels in the server's byte order.
    if (image.size() < 100) return 0;
    auto field = [&](int index) { return qFromBigEndian<quint32>(image.constData() + 4 * index); };
    const quint32 width = field(4), height = field(5), bytesPerLine = field(12);
    const bool leastFirst = field(7) == 0;
    const qsizetype start = qsizetype(field(0) + field(19) * 12);
    if (field(11) != 32 || image.size() < start + qsizetype(bytesPerLine * height)) return 0;
    auto level = [](quint32 pixel, quint32 mask) {
        return (pixel & mask) >> std::countr_zero(mask);
    };
    int count = 0;
    for (quint32 y = quint32(std::max(top, 0)); y < std::min(quint32(bottom), height); ++y)
        for (quint32 x = 0; x < width; ++x) {
            const char* at = image.constData() + start + y * bytesPerLine + x * 4;
            const quint32 pixel =
                leastFirst ? qFromLittleEndian<quint32>(at) : qFromBigEndian<quint32>(at);
            count += level(pixel, field(14)) > 200 && level(pixel, field(15)) < 60 &&
                     level(pixel, field(16)) < 60;
        }
    return count;
}

} // namespace testing_support
