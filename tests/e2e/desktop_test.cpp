// The built trainer under Xvfb, driven with xdotool: keys and clicks reach it as they do
// on a desktop, and what it saved on the way out is read back from the file.
#include "app/record.h"
#include "support/built_course.h"
#include "wayland_server.h"
#include "x_desktop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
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

    QTemporaryDir data;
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

// A data folder whose path holds bytes that are not UTF-8 (a name from an older system or
// another locale) is used as it is: its files are found.
TEST_F(Desktop, AFolderWhosePathIsNotUtf8IsUsedAsItIs) {
    const QByteArray named = QFile::encodeName(data.path());
    const QByteArray unnamed = named + "/\xff\xfe";
    ASSERT_EQ(::mkdir(unnamed.constData(), 0755), 0);
    for (const char* folder : {"text", "bmp", "savedata"})
        ASSERT_EQ(
            ::rename((named + '/' + folder).constData(), (unnamed + '/' + folder).constData()), 0);
    QProcess trainer;
    trainer.setProcessEnvironment(environment());
    trainer.setChildProcessModifier([unnamed] {
        if (::chdir(unnamed.constData()) != 0) ::_exit(127);
    });
    trainer.start(QStringLiteral(LUMINA_EXECUTABLE), {});
    ASSERT_TRUE(trainer.waitForStarted());
    EXPECT_EQ(windowsOnceThereAre(1), 1) << "the main window opens on the folder's course";
    EXPECT_EQ(windowsOnceThereAre(0, "エラー"), 0);
    trainer.kill();
    trainer.waitForFinished();
}

// On a Wayland desktop (a headless weston) the trainer runs: on X11 through XWayland where
// the compositor has it, as the launcher chooses, and natively where it has none.
TEST(WaylandDesktop, TheTrainerRunsThroughXWaylandAndNatively) {
    using testing_support::WaylandServer;
    QTemporaryDir data;
    ASSERT_TRUE(testing_support::copyBuiltCourseWithoutVoices(LUMINA_DATA_DIR, QDir(data.path())));
    for (const WaylandServer::X x : {WaylandServer::X::WithXWayland, WaylandServer::X::Without}) {
        const bool xwayland = x == WaylandServer::X::WithXWayland;
        SCOPED_TRACE(xwayland ? "XWayland" : "Wayland");
        WaylandServer desktop(x);
        ASSERT_FALSE(desktop.socket().isEmpty()) << "weston did not start";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("WAYLAND_DISPLAY", desktop.socket());
        env.insert("XDG_RUNTIME_DIR", desktop.runtimeDir());
        env.insert("QT_QPA_PLATFORM", xwayland ? "xcb" : "wayland");
        env.insert("PULSE_SERVER", "unix:/nonexistent");
        env.remove("DISPLAY");
        if (xwayland) env.insert("DISPLAY", desktop.xDisplay());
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
