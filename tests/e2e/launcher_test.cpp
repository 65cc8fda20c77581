// The launcher with nothing to start on: one message that names the folder, exit code 1.
#include "x_desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testing_support::XDesktop;

// The launcher alone in a prefix of its own, without the program or a course beside it.
class BareLauncher : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(prefix.filePath("bin")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(LUMINA_LAUNCHER), launcher()));
        ASSERT_TRUE(QDir().mkpath(prefix.filePath("home")));
    }
    QString launcher() const { return prefix.filePath("bin/lumina"); }

    // The environment of a terminal without a desktop, where the message goes to stderr alone.
    QProcessEnvironment terminal() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DATA_HOME"})
            env.remove(name);
        env.insert("HOME", prefix.filePath("home"));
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

    QTemporaryDir prefix;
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
    EXPECT_FALSE(QFile::exists(prefix.filePath("home/.local/share/lumina")))
        << "no learner's folder is made without a course";
}

// Whatever it is given or finds, the launcher ends with a message of its own and status 1,
// never an abort: an empty --data, a link in a loop in the data folder, no HOME, no display,
// a display whose X server is gone.
TEST_F(BareLauncher, WhatItCannotUseGivesAMessageAndStatusOneNeverAnAbort) {
    // Enough of an installed course and of a data folder to get past the course checks.
    auto course = [](const QString& folder) {
        for (const char* file : {"text/c2.txt", "bmp/bg.bmp"}) {
            QDir().mkpath(QFileInfo(folder + "/" + file).absolutePath());
            QFile out(folder + "/" + file);
            out.open(QIODevice::WriteOnly);
        }
    };
    course(prefix.filePath("share/lumina/course"));
    QFile::copy(prefix.filePath("share/lumina/course/text/c2.txt"),
                prefix.filePath("share/lumina/course/text/c1.txt"));
    QTemporaryDir looped;
    course(looped.path());
    // A display number that no X server of this machine has.
    constexpr const char* kGoneDisplay = ":7391";
    ASSERT_TRUE(QFile::link(looped.filePath("text/c1.txt"), looped.filePath("text/c1.txt")));
    const struct {
        const char* what;
        QStringList arguments;
        QStringList unset;    // besides those a terminal lacks
        const char* platform; // QT_QPA_PLATFORM, when set: a platform that needs no display
        const char* display;  // DISPLAY, when set
        const char* says;
    } cases[] = {
        {"--data \"\"", {"--data", ""}, {}, "offscreen", nullptr, "教材のフォルダー"},
        {"neither HOME nor XDG_DATA_HOME", {}, {"HOME"}, "offscreen", nullptr, "HOME"},
        {"no display", {}, {}, nullptr, nullptr, "DISPLAY"},
        {"a display whose X server is gone", {}, {}, nullptr, kGoneDisplay, kGoneDisplay},
        {"X11 asked for by name, its server gone", {}, {}, "xcb", kGoneDisplay, kGoneDisplay},
        {"a missing folder, drawn offscreen with a display set",
         {"--data", ""},
         {},
         "offscreen",
         kGoneDisplay,
         "教材のフォルダー"},
        {"a missing folder, on a display whose X server is gone",
         {"--data", ""},
         {},
         nullptr,
         kGoneDisplay,
         "教材のフォルダー"},
        // The folder is used: the program, which would report the file, is not installed.
        {"a link in a loop for the first lesson",
         {"--data", looped.path()},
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
        if (c.platform) env.insert("QT_QPA_PLATFORM", c.platform);
        if (c.display) env.insert("DISPLAY", c.display);
        const QString message = refusal(env, c.arguments);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
    }
}

// Started from the menu there is no terminal: the message comes in a box on the desktop.
TEST_F(BareLauncher, OnADesktopTheMessageComesInABox) {
    XDesktop desktop;
    ASSERT_FALSE(desktop.x.name().isEmpty()) << "Xvfb did not start";
    QProcess run;
    run.setProcessEnvironment(desktop.environment());
    run.start(launcher(), {"--data", prefix.filePath("gone")});
    ASSERT_TRUE(run.waitForStarted());
    const QString box = desktop.waitForWindow("ルミナ");
    ASSERT_FALSE(box.isEmpty());
    EXPECT_EQ(run.state(), QProcess::Running) << "the box waits for the learner";
    desktop.xdotool({"windowfocus", "--sync", box});
    desktop.xdotool({"key", "Return"});
    ASSERT_TRUE(run.waitForFinished(15000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 1);
}
