// The trainer installed into a prefix and started through its launcher, as from the menu:
// the learner's progress lives in their own data folder and outlasts a new install.
#include "app/record.h"
#include "x_desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using testing_support::XDesktop;

// Installs the build into `prefix`; what cmake printed when it failed.
QString install(const QString& prefix) {
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(LUMINA_CMAKE), {"--install", LUMINA_BUILD_DIR, "--prefix", prefix});
    if (!cmake.waitForFinished(120000)) return QStringLiteral("cmake --install did not finish");
    if (cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0) return {};
    return QString::fromLocal8Bit(cmake.readAll());
}

std::array<std::int32_t, lumina::kChecklistSlots> savedChecklist(const QString& saveFile) {
    QFile save(saveFile);
    if (!save.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = save.readAll();
    if (size_t(bytes.size()) != lumina::kRecordSize) return {};
    return lumina::decodeRecord(std::string_view(bytes.constData(), size_t(bytes.size())))
        .checklist;
}

// Runs a checker on a file; what it printed when it found errors.
QString complaintsOf(const QString& checker, const QStringList& arguments) {
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(checker, arguments);
    if (!run.waitForFinished(60000)) return checker + QStringLiteral(" did not finish");
    if (run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0) return {};
    return QString::fromUtf8(run.readAll());
}

class InstalledTree : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(install(prefix()), QString()); }
    QString prefix() const { return root.filePath("prefix"); }
    QString installed(const QString& path) const { return root.filePath("prefix/" + path); }

    QTemporaryDir root;
};

class Installed : public InstalledTree, protected XDesktop {
protected:
    void SetUp() override {
        ASSERT_FALSE(x.name().isEmpty()) << "Xvfb did not start";
        InstalledTree::SetUp();
        QDir().mkpath(home());
    }

    QString home() const { return root.filePath("home"); }
    QString learnerFolder() const { return home() + "/.local/share/lumina"; }

    // The learner's session: the installed launcher started with a fresh HOME; the study
    // view walks to `position` and puts that sentence on the check list, then the learner
    // exits with YES.
    void checkSentenceAndExit(int position) {
        QProcessEnvironment env = environment();
        env.insert("HOME", home());
        env.remove("XDG_DATA_HOME");
        QProcess launcher;
        launcher.setProcessEnvironment(env);
        launcher.setWorkingDirectory(QDir::rootPath());
        launcher.start(prefix() + "/bin/lumina", {});
        ASSERT_TRUE(launcher.waitForStarted());
        const QString window = waitForWindow("ルミナ");
        ASSERT_FALSE(window.isEmpty());
        QThread::msleep(5000); // the splash holds the keyboard for its four seconds
        xdotool({"windowfocus", "--sync", window});
        for (int step = 1; step < position; ++step)
            xdotool({"key", "--delay", "200", "F2"});
        QThread::msleep(300);
        click(window, 40 + 43, 465 + 10);  // Check
        click(window, 673 + 43, 524 + 10); // Exit: the question
        answerYes();
        ASSERT_TRUE(launcher.waitForFinished(15000)) << "YES on the exit question ends it";
        EXPECT_EQ(launcher.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();
    }

    QTemporaryDir root;
};

} // namespace

TEST_F(InstalledTree, HoldsTheProgramTheCourseAndWhatTheDesktopNeeds) {
    for (const char* program : {"bin/lumina", "libexec/lumina/lumina"})
        EXPECT_TRUE(QFileInfo(installed(program)).isExecutable()) << program;

    const QString course = installed("share/lumina/course/");
    for (const char* file : {"text/c1.txt", "text/c50.txt", "bmp/bg.bmp", "onsei/001.wav",
                             "onsei/500.wav", "onsei/seikai.wav"}) {
        const QFileInfo info(course + file);
        EXPECT_TRUE(info.isFile()) << file;
        EXPECT_EQ(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
                  0)
            << file << " is read-only";
    }
    EXPECT_FALSE(QFile::exists(course + "savedata")) << "the learner's saves are not the course's";

    const QString id = QStringLiteral(LUMINA_APP_ID);
    EXPECT_EQ(
        complaintsOf("desktop-file-validate", {installed("share/applications/" + id + ".desktop")}),
        QString());
    EXPECT_EQ(complaintsOf("appstreamcli", {"validate", "--no-net",
                                            installed("share/metainfo/" + id + ".metainfo.xml")}),
              QString());

    QFile svg(installed("share/icons/hicolor/scalable/apps/" + id + ".svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svg.readAll().contains("viewBox=\"0 0 256 256\""));
    for (int size : {48, 128, 256}) {
        const QImage icon(
            installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + id + ".png"));
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << size << " px: the corners are clear";
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255) << size << " px";
    }
}

TEST_F(Installed, ProgressIsKeptInTheLearnersFolderAcrossStartsAndInstalls) {
    checkSentenceAndExit(3);
    const QString saveFile = learnerFolder() + "/savedata/save.dat";
    EXPECT_EQ(savedChecklist(saveFile)[0], 3);
    for (const char* folder : {"text", "onsei", "bmp"})
        EXPECT_EQ(QFileInfo(learnerFolder() + "/" + folder).symLinkTarget(),
                  QDir(prefix() + "/share/lumina/course").filePath(folder));

    ASSERT_EQ(install(prefix()), QString());
    EXPECT_EQ(savedChecklist(saveFile)[0], 3) << "a new install leaves the learner's saves";

    // The second start restores the check list, so the new sentence joins the first.
    checkSentenceAndExit(5);
    const auto checklist = savedChecklist(saveFile);
    EXPECT_EQ(checklist[0], 3);
    EXPECT_EQ(checklist[1], 5);
}
