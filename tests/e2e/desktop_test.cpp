// The built trainer under Xvfb, driven with xdotool: keys and clicks reach it as they do
// on a desktop, and what it saved on the way out is read back from the file.
#include "app/record.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A private X server on the first free display from :90 on.
class XServer {
public:
    XServer() {
        for (int display = 90; display < 120; ++display) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display))) continue;
            name_ = QStringLiteral(":%1").arg(display);
            server_.start(QStringLiteral("Xvfb"),
                          {name_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
            for (int wait = 0; wait < 100 && !QFile::exists(socket); ++wait)
                QThread::msleep(50);
            if (QFile::exists(socket)) return;
            server_.kill();
            server_.waitForFinished();
        }
        name_.clear();
    }
    ~XServer() {
        server_.terminate();
        server_.waitForFinished(5000);
    }
    const QString& name() const { return name_; }

private:
    QProcess server_;
    QString name_;
};

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(x.name().isEmpty()) << "Xvfb did not start";
        for (const char* folder : {"text", "bmp"}) {
            QDir source(QStringLiteral(LUMINA_DATA_DIR "/") + folder);
            QDir().mkpath(data.filePath(folder));
            for (const QString& file : source.entryList(QDir::Files))
                ASSERT_TRUE(QFile::copy(source.filePath(file),
                                        data.filePath(folder + QString("/") + file)));
        }
        QDir().mkpath(data.filePath("savedata"));
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.name());
        env.remove("QT_QPA_PLATFORM");
        env.insert("PULSE_SERVER", "unix:/nonexistent"); // a desktop without sound
        return env;
    }

    // Runs xdotool and returns what it printed.
    QString xdotool(const QStringList& arguments) {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start("xdotool", arguments);
        EXPECT_TRUE(tool.waitForFinished(20000)) << arguments.join(' ').toStdString();
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }

    void click(const QString& window, int x, int y) {
        xdotool({"mousemove", "--window", window, QString::number(x), QString::number(y)});
        xdotool({"click", "1"});
        QThread::msleep(300);
    }

    XServer x;
    QTemporaryDir data;
};

} // namespace

TEST_F(Desktop, KeysAndClicksReachTheTrainerAndItsStateIsSavedOnExit) {
    QProcess trainer;
    trainer.setProcessEnvironment(environment());
    trainer.setWorkingDirectory(data.path());
    trainer.start(QStringLiteral(LUMINA_EXECUTABLE), {});
    ASSERT_TRUE(trainer.waitForStarted());

    const QString window = xdotool({"search", "--sync", "--name", "ルミナ"}).section('\n', 0, 0);
    ASSERT_FALSE(window.isEmpty());
    QThread::msleep(5000); // the splash holds the keyboard for its four seconds
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "--delay", "200", "F2", "F2"});
    QThread::msleep(300);
    click(window, 40 + 43, 465 + 10);  // Check: the sentence at position 3
    click(window, 673 + 43, 524 + 10); // Exit: the question
    // The dialog stands in the middle of the 1024 × 768 screen; YES is at 90, 72 in it.
    xdotool({"mousemove", QString::number((1024 - 330) / 2 + 90 + 29),
             QString::number((768 - 110) / 2 + 72 + 9)});
    xdotool({"click", "1"});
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
