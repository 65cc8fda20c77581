// The launcher with nothing to start on: one message that names the folder, exit code 1;
// and the desktop it starts the program on.
#include "wayland_server.h"
#include "x_desktop.h"

#include "support/temporary_folder.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testing_support::SilentDisplay;
using testing_support::WaylandServer;
using testing_support::XDesktop;
using testing_support::XServer;

// The launcher alone in a prefix of its own, without the program or a course beside it.
class BareLauncher : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(prefix.filePath("bin")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(LUMINA_LAUNCHER), launcher()));
    }
    QString launcher() const { return prefix.filePath("bin/lumina"); }

    // The environment of a terminal without a desktop, where the message goes to stderr alone.
    QProcessEnvironment terminal() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DATA_HOME"})
            env.remove(name);
        env.insert("HOME", home.path());
        return env;
    }

    // Runs the launcher to its end, which must be status 1 with its own message; returns
    // the message.
    QString refusal(const QProcessEnvironment& env, const QStringList& arguments) const {
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(launcher(), arguments);
        EXPECT_TRUE(run.waitForFinished(20000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 1);
        const QString message = QString::fromUtf8(run.readAllStandardError());
        EXPECT_TRUE(message.contains("ルミナを始められません")) << message.toStdString();
        return message;
    }

    // Enough of a course to get past the course checks, in `folder`.
    static void makeCourse(const QString& folder) {
        for (const char* file : {"text/c1.txt", "bmp/bg.bmp"}) {
            QDir().mkpath(QFileInfo(folder + "/" + file).absolutePath());
            QFile out(folder + "/" + file);
            out.open(QIODevice::WriteOnly);
        }
    }

    // An installed course and, in the program's place, a stand-in that says which platform
    // it was asked to open.
    void installStandIn() const {
        makeCourse(prefix.filePath("share/lumina/course"));
        const QString program = prefix.filePath("libexec/lumina/lumina");
        QDir().mkpath(QFileInfo(program).absolutePath());
        QFile standIn(program);
        ASSERT_TRUE(standIn.open(QIODevice::WriteOnly));
        standIn.write("#!/bin/sh\nprintf '%s' \"$QT_QPA_PLATFORM\"\n");
        standIn.close();
        ASSERT_TRUE(standIn.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }

    // Runs the launcher with the stand-in to its end; the platform the program was started
    // on.
    QString platformStartedOn(const QProcessEnvironment& env) const {
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(launcher(), {});
        EXPECT_TRUE(run.waitForFinished(20000));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        return QString::fromUtf8(run.readAllStandardOutput());
    }

    QTemporaryDir prefix;
    // The learner's home, under a path that is not text.
    testing_support::TemporaryFolder home;
};

} // namespace

TEST_F(BareLauncher, WithoutACourseItNamesTheFolderAndExitsWithOne) {
    QTemporaryDir empty;
    const struct {
        const char* what;
        QStringList arguments;
        QString folder; // named in the message
    } cases[] = {
        {"no installed course", {}, QDir::cleanPath(prefix.filePath("share/lumina/course"))},
        {"--data naming a missing folder",
         {"--data", empty.filePath("gone")},
         empty.filePath("gone")},
        {"--data naming a folder without a course", {"--data", empty.path()}, empty.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString message = refusal(terminal(), c.arguments);
        EXPECT_TRUE(message.contains(c.folder + "\n")) << message.toStdString();
        EXPECT_FALSE(QFile::exists(empty.filePath("savedata")))
            << "nothing is made where no course is";
    }
    EXPECT_FALSE(QFile::exists(home.filePath(".local/share/lumina")))
        << "no learner's folder is made without a course";
}

// Whatever it is given or finds, the launcher ends with a message of its own and status 1,
// never an abort: an empty --data, a link in a loop in the data folder, no HOME, no display,
// a display whose X server is gone.
TEST_F(BareLauncher, WhatItCannotUseGivesAMessageAndStatusOneNeverAnAbort) {
    makeCourse(prefix.filePath("share/lumina/course"));
    QTemporaryDir looped;
    makeCourse(looped.path());
    ASSERT_TRUE(QFile::remove(looped.filePath("text/c1.txt")));
    ASSERT_TRUE(QFile::link(looped.filePath("text/c1.txt"), looped.filePath("text/c1.txt")));
    QTemporaryDir saveIsAFile;
    makeCourse(saveIsAFile.path());
    QFile(saveIsAFile.filePath("savedata")).open(QIODevice::WriteOnly);
    // A display number that no X server of this machine has.
    constexpr const char* kGoneDisplay = ":7391";
    const struct {
        const char* what;
        QStringList arguments;
        QStringList unset;    // besides those a terminal lacks
        QStringList set;      // NAME=value
        const char* platform; // QT_QPA_PLATFORM, when set: a platform that needs no display
        const char* display;  // DISPLAY, when set
        const char* says;
    } cases[] = {
        {"--data \"\"", {"--data", ""}, {}, {}, "offscreen", nullptr, "教材のフォルダー"},
        {"neither HOME nor XDG_DATA_HOME",
         {},
         {"HOME"},
         {},
         "offscreen",
         nullptr,
         "HOME が設定されていません"},
        {"HOME empty", {}, {}, {"HOME="}, "offscreen", nullptr, "HOME が空です"},
        {"HOME relative", {}, {}, {"HOME=home"}, "offscreen", nullptr, "絶対パスではありません"},
        {"XDG_DATA_HOME where no folder can be made",
         {},
         {},
         {"XDG_DATA_HOME=/proc"},
         "offscreen",
         nullptr,
         "この場所には新しいフォルダーを作れません"},
        {"a savedata that is a file",
         {"--data", saveIsAFile.path()},
         {},
         {},
         "offscreen",
         nullptr,
         "フォルダーではなくファイル"},
        {"no display", {}, {}, {}, nullptr, nullptr, "DISPLAY"},
        {"a display whose X server is gone", {}, {}, {}, nullptr, kGoneDisplay, kGoneDisplay},
        {"X11 asked for by name, its server gone", {}, {}, {}, "xcb", kGoneDisplay, kGoneDisplay},
        {"a missing folder, drawn offscreen with a display set",
         {"--data", ""},
         {},
         {},
         "offscreen",
         kGoneDisplay,
         "教材のフォルダー"},
        {"a missing folder, on a display whose X server is gone",
         {"--data", ""},
         {},
         {},
         nullptr,
         kGoneDisplay,
         "教材のフォルダー"},
        // The folder is used: the program, which would report the file, is not installed.
        {"a link in a loop for the first lesson",
         {"--data", looped.path()},
         {},
         {},
         "offscreen",
         nullptr,
         "プログラムを起動できません"},
    };
    ASSERT_FALSE(QFile::exists(QStringLiteral("/tmp/.X11-unix/X") + (kGoneDisplay + 1)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment env = terminal();
        for (const QString& name : c.unset)
            env.remove(name);
        for (const QString& setting : c.set)
            env.insert(setting.section('=', 0, 0), setting.section('=', 1));
        if (c.platform) env.insert("QT_QPA_PLATFORM", c.platform);
        if (c.display) env.insert("DISPLAY", c.display);
        const QString message = refusal(env, c.arguments);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
    }
}

// Started from the menu there is no terminal: the message comes in a box on the desktop.
// However the box ends, answered or destroyed by another program, the launcher ends with it.
TEST_F(BareLauncher, OnADesktopTheMessageComesInABox) {
    const std::pair<const char*, std::function<QStringList(const QString&)>> ends[] = {
        {"Enter",
         [](const QString&) {
             return QStringList{"key", "Return"};
         }},
        {"destroyed from outside",
         [](const QString& box) {
             return QStringList{"windowclose", box};
         }},
    };
    XDesktop desktop;
    ASSERT_FALSE(desktop.x.name().isEmpty()) << "Xvfb did not start";
    for (const auto& [how, xdotool] : ends) {
        SCOPED_TRACE(how);
        QProcess run;
        run.setProcessEnvironment(desktop.environment());
        run.start(launcher(), {"--data", prefix.filePath("gone")});
        ASSERT_TRUE(run.waitForStarted());
        const QString box = desktop.waitForWindow("ルミナ");
        ASSERT_FALSE(box.isEmpty());
        EXPECT_EQ(run.state(), QProcess::Running) << "the box waits for the learner";
        desktop.xdotool({"windowfocus", "--sync", box});
        desktop.xdotool(xdotool(box));
        EXPECT_TRUE(run.waitForFinished(15000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 1);
        if (run.state() != QProcess::NotRunning) run.kill();
        run.waitForFinished();
    }
}

// Whatever DISPLAY and WAYLAND_DISPLAY hold, the launcher opens the connection it will use
// before it starts the program: X11 where an X server answers (XWayland too), Wayland where
// only a compositor does; otherwise the learner reads why, and the status is 1.
TEST_F(BareLauncher, EveryFormOfDisplayIsTriedBeforeTheProgramStarts) {
    installStandIn();
    XServer x;
    WaylandServer wayland(WaylandServer::X::Without);
    WaylandServer withXWayland(WaylandServer::X::WithXWayland);
    ASSERT_FALSE(x.name().isEmpty()) << "Xvfb did not start";
    ASSERT_FALSE(wayland.socket().isEmpty()) << "weston did not start";
    ASSERT_FALSE(withXWayland.xDisplay().isEmpty()) << "weston did not start XWayland";
    SilentDisplay silent;
    ASSERT_FALSE(silent.xDisplay().isEmpty()) << "no silent X display could be made";
    const QString number = x.name().mid(1);
    const struct {
        const char* what;
        QString display;
        const WaylandServer* compositor; // its WAYLAND_DISPLAY set
        QString waylandDisplay;          // set without a compositor, in the silent one's folder
        QString outcome;                 // the program's platform, or what the refusal names
    } cases[] = {
        {"the X server", x.name(), nullptr, {}, "xcb"},
        {"unix:N", "unix:" + number, nullptr, {}, "xcb"},
        {"localhost:N, a server that takes no TCP",
         "localhost:" + number,
         nullptr,
         {},
         "localhost:" + number},
        {"127.0.0.1:N", "127.0.0.1:" + number, nullptr, {}, "127.0.0.1:" + number},
        {"garbage", "garbage", nullptr, {}, "garbage"},
        {"a screen the server does not have", x.name() + ".5", nullptr, {}, x.name() + ".5"},
        {"Wayland alone", {}, &wayland, {}, "wayland"},
        {"Wayland beside an X server that is gone", ":7391", &wayland, {}, "wayland"},
        {"Wayland with XWayland", withXWayland.xDisplay(), &withXWayland, {}, "xcb"},
        {"a Wayland socket left over, alone", {}, nullptr, "wayland-gone", "wayland-gone"},
        {"an X display that never answers", silent.xDisplay(), nullptr, {}, silent.xDisplay()},
        {"a Wayland socket that never answers",
         {},
         nullptr,
         silent.waylandSocket(),
         silent.waylandSocket()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment env = terminal();
        if (!c.display.isEmpty()) env.insert("DISPLAY", c.display);
        env.insert("XDG_RUNTIME_DIR",
                   c.compositor ? c.compositor->runtimeDir() : silent.runtimeDir());
        if (c.compositor) env.insert("WAYLAND_DISPLAY", c.compositor->socket());
        if (!c.waylandDisplay.isEmpty()) env.insert("WAYLAND_DISPLAY", c.waylandDisplay);
        if (c.outcome == "xcb" || c.outcome == "wayland") {
            EXPECT_EQ(platformStartedOn(env), c.outcome);
        } else {
            const QString message = refusal(env, {});
            EXPECT_TRUE(message.contains(c.outcome)) << message.toStdString();
        }
    }
}
