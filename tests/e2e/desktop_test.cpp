// The built trainer under Xvfb, driven with xdotool: keys and clicks reach it as they do
// on a desktop, and what it saved on the way out is read back from the file.
#include "app/record.h"
#include "support/built_course.h"
#include "support/temporary_folder.h"
#include "wayland_server.h"
#include "x_desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using testing_support::XDesktop;

class Desktop : public ::testing::Test, protected XDesktop {
protected:
    void SetUp() override {
        ASSERT_FALSE(x.name().isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(
            testing_support::copyBuiltCourseWithoutVoices(LUMINA_DATA_DIR, QDir(data.path())));
    }

    // Starts the built trainer in the data folder.
    void start(QProcess& trainer) const {
        trainer.setProcessEnvironment(environment());
        trainer.setWorkingDirectory(data.path());
        trainer.start(QStringLiteral(LUMINA_EXECUTABLE), {});
        ASSERT_TRUE(trainer.waitForStarted());
    }
    // The visible windows whose title holds `title`, once there are `count` of them (at
    // most 20 s); windows of a killed copy may still be going away meanwhile.
    int windowsOnceThereAre(int count, const QString& title = "ビギナー編") const {
        int found = 0;
        for (int tries = 0; tries < 100 && found != count; ++tries) {
            if (tries > 0) QThread::msleep(200);
            const QString ids = xdotool({"search", "--onlyvisible", "--name", title});
            found = ids.isEmpty() ? 0 : int(ids.split('\n').size());
        }
        return found;
    }

    // Under a path that is not UTF-8, as every run of the trainer here: it reads, saves and
    // exits there.
    testing_support::TemporaryFolder data;
};

} // namespace

TEST_F(Desktop, KeysAndClicksReachTheTrainerAndItsStateIsSavedOnExit) {
    QProcess trainer;
    start(trainer);

    const QString window = waitForWindow("ルミナ");
    ASSERT_FALSE(window.isEmpty());
    QThread::msleep(5000); // the splash holds the keyboard for its four seconds
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "--delay", "200", "F2", "F2"});
    QThread::msleep(300);
    click(window, 40 + 43, 465 + 10);  // Check: the sentence at position 3
    click(window, 673 + 43, 524 + 10); // Exit: the question
    answerYes();
    ASSERT_TRUE(trainer.waitForFinished(15000)) << "YES on the exit question ends the program";

    QFile save(data.filePath("savedata/save.dat"));
    ASSERT_TRUE(save.open(QIODevice::ReadOnly));
    const QByteArray bytes = save.readAll();
    ASSERT_EQ(size_t(bytes.size()), lumina::kRecordSize);
    const lumina::SaveData record =
        lumina::decodeRecord(std::string_view(bytes.constData(), size_t(bytes.size())));
    EXPECT_EQ(record.step, 1);
    EXPECT_EQ(record.chapter, 1);
    EXPECT_EQ(record.checklist[0], 3);
    EXPECT_EQ(record.checklist[1], 0);
    QFile font(data.filePath("savedata/fs.dat"));
    ASSERT_TRUE(font.open(QIODevice::ReadOnly));
    EXPECT_TRUE(font.readAll().startsWith("TPF0"));
}

// A second start on the same folder (a double-click on the menu entry) shows no window of
// its own: it hands over to the running copy and ends. One that cannot reach the running
// copy says so; one started after the running copy was killed runs.
TEST_F(Desktop, ASecondStartOnTheSameFolderHandsOverToTheRunningCopy) {
    QProcess first;
    start(first);
    ASSERT_EQ(windowsOnceThereAre(1), 1);

    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(windowsOnceThereAre(1), 1);

    // A running copy that cannot answer (stopped) is reported, not waited for for ever.
    ::kill(pid_t(first.processId()), SIGSTOP);
    QProcess third;
    start(third);
    EXPECT_EQ(windowsOnceThereAre(1, "エラー"), 1) << "the learner is told the folder is in use";
    third.kill();
    third.waitForFinished();
    ::kill(pid_t(first.processId()), SIGCONT);

    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_EQ(windowsOnceThereAre(0), 0);
    QProcess after;
    start(after);
    EXPECT_EQ(windowsOnceThereAre(1), 1) << "a killed copy's lock ended with it";
    after.kill();
    after.waitForFinished();
}

// On a Wayland desktop (a headless weston) the trainer runs: on X11 through XWayland where
// the compositor has it, as the launcher chooses, and natively where it has none; started
// directly beside an X server that is gone, it turns to Wayland itself.
TEST(WaylandDesktop, TheTrainerRunsThroughXWaylandAndNatively) {
    using testing_support::WaylandServer;
    testing_support::TemporaryFolder data;
    ASSERT_TRUE(testing_support::copyBuiltCourseWithoutVoices(LUMINA_DATA_DIR, QDir(data.path())));
    const struct {
        const char* what;
        WaylandServer::X x;
        const char* platform; // QT_QPA_PLATFORM, when set
        const char* display;  // DISPLAY, when not XWayland's
    } cases[] = {
        {"XWayland", WaylandServer::X::WithXWayland, "xcb", nullptr},
        {"Wayland", WaylandServer::X::Without, "wayland", nullptr},
        {"Wayland beside an X server that is gone", WaylandServer::X::Without, nullptr, ":7391"},
    };
    for (const auto& c : cases) {
        const bool xwayland = c.x == WaylandServer::X::WithXWayland;
        SCOPED_TRACE(c.what);
        WaylandServer desktop(c.x);
        ASSERT_FALSE(desktop.socket().isEmpty()) << "weston did not start";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("WAYLAND_DISPLAY", desktop.socket());
        env.insert("XDG_RUNTIME_DIR", desktop.runtimeDir());
        env.remove("QT_QPA_PLATFORM");
        if (c.platform) env.insert("QT_QPA_PLATFORM", c.platform);
        env.insert("PULSE_SERVER", "unix:/nonexistent");
        env.remove("DISPLAY");
        if (xwayland) env.insert("DISPLAY", desktop.xDisplay());
        if (c.display) env.insert("DISPLAY", c.display);
        QProcess trainer;
        trainer.setProcessEnvironment(env);
        trainer.setWorkingDirectory(data.path());
        trainer.start(QStringLiteral(LUMINA_EXECUTABLE), {});
        ASSERT_TRUE(trainer.waitForStarted());
        if (xwayland) {
            QProcess search;
            search.setProcessEnvironment(env);
            search.start("xdotool", {"search", "--sync", "--onlyvisible", "--name", "ビギナー編"});
            EXPECT_TRUE(search.waitForFinished(20000) && search.exitCode() == 0)
                << "the main window shows on XWayland";
        } else {
            EXPECT_FALSE(trainer.waitForFinished(6000))
                << "the trainer ended on Wayland: " << trainer.readAllStandardError().toStdString();
        }
        EXPECT_EQ(trainer.state(), QProcess::Running);
        trainer.kill();
        trainer.waitForFinished();
    }
}

namespace {

enum class BlockAlarm { No, Yes };

// As a program started by one that blocks SIGALRM: the mask is kept across the start.
void blockAlarm() {
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    sigprocmask(SIG_BLOCK, &alarmOnly, nullptr);
}

} // namespace

// Started directly, as ./run starts it, on a display that is missing, wrong or silent, the
// trainer ends within seconds with its own message and status 1: never Qt's abort, never a
// wait for good.
TEST(DirectStart, WithoutAUsableDisplayItSaysWhyAndExitsWithOne) {
    testing_support::SilentDisplay silent;
    ASSERT_FALSE(silent.xDisplay().isEmpty()) << "no silent X display could be made";
    testing_support::TemporaryFolder data;
    ASSERT_TRUE(testing_support::copyBuiltCourseWithoutVoices(LUMINA_DATA_DIR, QDir(data.path())));
    const struct {
        const char* what;
        QString display;
        QString waylandDisplay;
        QString platform; // QT_QPA_PLATFORM, when set
        QString says;
        BlockAlarm blockAlarm = BlockAlarm::No;
    } cases[] = {
        {"no display", {}, {}, {}, "DISPLAY も WAYLAND_DISPLAY も設定されていません"},
        {"a display no X server has", ":7391", {}, {}, ":7391"},
        {"X11 asked for by name, no X server", ":7391", {}, "xcb", ":7391"},
        {"garbage", "garbage", {}, {}, "garbage"},
        {"an X display that never answers", silent.xDisplay(), {}, {}, silent.xDisplay()},
        {"a Wayland socket that never answers",
         {},
         silent.waylandSocket(),
         {},
         silent.waylandSocket()},
        {"Wayland asked for by name, its socket silent",
         {},
         silent.waylandSocket(),
         "wayland",
         silent.waylandSocket()},
        {"an X display that never answers, started with the alarm signal blocked",
         silent.xDisplay(),
         {},
         {},
         silent.xDisplay(),
         BlockAlarm::Yes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        if (!c.display.isEmpty()) env.insert("DISPLAY", c.display);
        if (!c.waylandDisplay.isEmpty()) env.insert("WAYLAND_DISPLAY", c.waylandDisplay);
        if (!c.platform.isEmpty()) env.insert("QT_QPA_PLATFORM", c.platform);
        env.insert("XDG_RUNTIME_DIR", silent.runtimeDir());
        QProcess trainer;
        trainer.setProcessEnvironment(env);
        trainer.setWorkingDirectory(data.path());
        if (c.blockAlarm == BlockAlarm::Yes) trainer.setChildProcessModifier(blockAlarm);
        QElapsedTimer took;
        took.start();
        trainer.start(QStringLiteral(LUMINA_EXECUTABLE), {});
        if (!trainer.waitForFinished(15000)) {
            ADD_FAILURE() << "still waiting after 15 s";
            trainer.kill();
            trainer.waitForFinished();
            continue;
        }
        EXPECT_LT(took.elapsed(), 10000);
        EXPECT_EQ(trainer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(trainer.exitCode(), 1);
        const QString message = QString::fromUtf8(trainer.readAllStandardError());
        EXPECT_TRUE(message.startsWith("lumina: ルミナを始められません。"))
            << message.toStdString();
        EXPECT_TRUE(message.contains(c.says)) << message.toStdString();
    }
}

// A start-up that cannot go on tells why in a box over no window; that box destroyed by
// another program ends the start as its OK does: the trainer exits and leaves the folder
// to the next start.
TEST_F(Desktop, AStartUpReportDestroyedFromOutsideEndsTheStart) {
    QFile background(data.filePath("bmp/bg.bmp"));
    ASSERT_TRUE(background.open(QIODevice::ReadWrite));
    ASSERT_TRUE(background.resize(100));
    background.close();
    QProcess trainer;
    start(trainer);
    const QString report = waitForWindow("エラー");
    ASSERT_FALSE(report.isEmpty());
    xdotool({"windowclose", report});
    ASSERT_TRUE(trainer.waitForFinished(15000)) << "the start ends";
    EXPECT_EQ(trainer.exitCode(), 1);
}
