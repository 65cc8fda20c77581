// The trainer installed into a prefix and started through its launcher, as from the menu:
// the learner's progress lives in their own data folder and outlasts a new install. The
// install takes only what ./run builds, and the uninstall takes all of it away again.
#include "app/record.h"
#include "support/temporary_folder.h"
#include "x_desktop.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <set>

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

// Takes away what the last install put in place; what cmake printed when it failed.
QString uninstall() {
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(LUMINA_CMAKE),
                {"--build", LUMINA_BUILD_DIR, "--target", "uninstall"});
    if (!cmake.waitForFinished(120000)) return QStringLiteral("the uninstall did not finish");
    if (cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0) return {};
    return QString::fromLocal8Bit(cmake.readAll());
}

// The targets ./run builds, read from the script itself.
QStringList targetsOfRun() {
    QFile run(QStringLiteral(LUMINA_SOURCE_DIR "/run"));
    if (!run.open(QIODevice::ReadOnly)) return {};
    const QRegularExpression build(QStringLiteral("^scripts/build ([^\\n]+)$"),
                                   QRegularExpression::MultilineOption);
    return build.match(QString::fromUtf8(run.readAll()))
        .captured(1)
        .split(u' ', Qt::SkipEmptyParts);
}

// A build folder as ./run's configure step leaves it, before anything is built; empty when
// the configure failed.
QString configuredOnly(const QTemporaryDir& folder) {
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(LUMINA_CMAKE), {"-S", LUMINA_SOURCE_DIR, "-B", folder.path(), "-G",
                                               "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"});
    const bool done = cmake.waitForFinished(120000) && cmake.exitStatus() == QProcess::NormalExit &&
                      cmake.exitCode() == 0;
    return done ? folder.path() : QString();
}

// What the install scripts take from the build folder, relative to it.
std::set<QString> takenFromTheBuild(const QString& folder) {
    const QDir build(folder);
    const QRegularExpression rule(QStringLiteral("file\\(INSTALL [^)]*\\)"));
    const QRegularExpression quoted(
        QStringLiteral("\"(%1/[^\"]+)\"").arg(QRegularExpression::escape(build.path())));
    std::set<QString> taken;
    QDirIterator scripts(build.path(), {"cmake_install.cmake"}, QDir::Files,
                         QDirIterator::Subdirectories);
    while (scripts.hasNext()) {
        QFile script(scripts.next());
        if (!script.open(QIODevice::ReadOnly)) continue;
        for (const auto& install : rule.globalMatch(QString::fromUtf8(script.readAll())))
            for (const auto& file : quoted.globalMatch(install.captured()))
                taken.insert(build.relativeFilePath(file.captured(1)));
    }
    return taken;
}

// Everything a build of `targets` makes or reads in the build folder, as the build tool
// knows the graph: each node's inputs, asked for level by level.
std::set<QString> madeForTargets(const QString& folder, const QStringList& targets) {
    std::set<QString> reached(targets.begin(), targets.end());
    QStringList level = targets;
    while (!level.isEmpty()) {
        QProcess ninja;
        ninja.start(QStringLiteral(LUMINA_NINJA), QStringList{"-C", folder, "-t", "query"} + level);
        if (!ninja.waitForFinished(60000)) return {};
        level.clear();
        bool inputs = false;
        for (const QString& line : QString::fromUtf8(ninja.readAllStandardOutput()).split(u'\n')) {
            if (!line.startsWith(u' ')) continue;
            if (line.startsWith(QStringLiteral("  ")) && !line.startsWith(QStringLiteral("    ")))
                inputs = line.trimmed().startsWith(QStringLiteral("input:"));
            const QString node = line.trimmed().remove(QRegularExpression("^\\|\\|? "));
            if (inputs && line.startsWith(QStringLiteral("    ")) && !node.startsWith(u'/') &&
                reached.insert(node).second)
                level << node;
        }
    }
    return reached;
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
    }

    // The learner's home, under a path that is not text.
    QString home() const { return homeFolder.path(); }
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
    testing_support::TemporaryFolder homeFolder;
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

// Read off the build graph of a folder only configured, so that nothing a full build made
// stands in for what ./run builds.
TEST(InstallAfterRun, TakesOnlyWhatRunBuilds) {
    const QStringList targets = targetsOfRun();
    ASSERT_FALSE(targets.isEmpty()) << "./run names what it builds";
    const QTemporaryDir folder;
    const QString build = configuredOnly(folder);
    ASSERT_FALSE(build.isEmpty()) << "the build folder is configured";
    const std::set<QString> made = madeForTargets(build, targets);
    const std::set<QString> taken = takenFromTheBuild(build);
    ASSERT_TRUE(taken.count(QStringLiteral("lumina"))) << "the install takes the program";
    for (const QString& file : taken)
        EXPECT_TRUE(made.count(file) || QFileInfo::exists(build + "/" + file))
            << qPrintable(file) << " is installed, but neither configuring nor ./run makes it";
}

TEST_F(InstalledTree, UninstallLeavesNothingOfTheProgram) {
    ASSERT_EQ(uninstall(), QString());
    QDirIterator left(prefix(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                      QDirIterator::Subdirectories);
    QStringList files;
    while (left.hasNext()) {
        const QFileInfo entry(left.next());
        if (!entry.isDir() || entry.fileName() == QLatin1String("lumina"))
            files << QDir(prefix()).relativeFilePath(entry.filePath());
    }
    EXPECT_EQ(files, QStringList()) << "no file, and no folder of the program's own, is left";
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
