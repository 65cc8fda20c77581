#include "x_desktop.h"

#include <QThread>
#include <gtest/gtest.h>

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
    return xdotool({"search", "--sync", "--name", title}).section('\n', 0, 0);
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

} // namespace testing_support
