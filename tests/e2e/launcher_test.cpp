// The launcher with nothing to start on: one message that names the folder, exit code 1.
#include "x_desktop.h"

#include <QDir>
#include <QFile>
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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY"); // a terminal without a desktop: the message goes to stderr
        env.remove("WAYLAND_DISPLAY");
        env.insert("HOME", prefix.filePath("home"));
        env.remove("XDG_DATA_HOME");
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(launcher(), c.arguments);
        ASSERT_TRUE(run.waitForFinished(20000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 1);
        const QString message = QString::fromUtf8(run.readAllStandardError());
        EXPECT_TRUE(message.contains("ルミナを始められません")) << message.toStdString();
        EXPECT_TRUE(message.contains(c.folder + "\n")) << message.toStdString();
        EXPECT_FALSE(QFile::exists(empty.filePath("savedata")))
            << "nothing is made where no course is";
    }
    EXPECT_FALSE(QFile::exists(prefix.filePath("home/.local/share/lumina")))
        << "no learner's folder is made without a course";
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
