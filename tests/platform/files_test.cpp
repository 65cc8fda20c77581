// Saving a file whole: what a save does to links, modes and the temporary files of saves
// that a kill cut short, and reading no more of a file than is wanted.
#include "platform/files.h"

#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

// A file that cannot be opened reads as "(missing)", so a comparison can tell a lost file from an
// empty one.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// ASSERT_TRUE leaves only this helper, so a test goes on after a failed open with the failure
// recorded. The file is closed on return, so the bytes are written out before the caller saves
// over it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// lstat does not follow a link, so a link's path would give the link's own mode. The mask drops
// the file type: 0100644 becomes 0644. A missing file gives 0, which no test here expects.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QStringList entriesOf(const QString& folder) {
    // Hidden brings in dot files and System brings in broken links, so a stray temporary file
    // shows up under such names too.
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                 QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

} // namespace

TEST(ReplaceAtomically, SaveOverAFileKeepsItsMode) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("save.dat"));
    // 0664 holds a group write bit that a umask of 022 would clear from a new file, and 0444 bars
    // an ordinary user from opening the file for writing; the save must succeed and keep both.
    for (mode_t mode : {0600, 0640, 0664, 0444}) {
        writeFile(path, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        tk::files::replaceAtomically(path, "new");
        EXPECT_EQ(contentOf(path), "new");
        EXPECT_EQ(modeOf(path), mode) << std::oct << mode;
        // Without this the save after the loop would find the 0444 file and keep its mode, instead
        // of making a new file with 0644.
        ASSERT_TRUE(QFile::remove(path));
    }
    tk::files::replaceAtomically(path, "first");
    EXPECT_EQ(modeOf(path), 0644u) << "a new file";
}

TEST(ReplaceAtomically, SaveThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("savedata")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
    // The link and its target lie in different folders, so a save that put the file beside the
    // link would be noticed.
    const QString link = dir.filePath(QStringLiteral("savedata/save.dat"));
    const QString target = dir.filePath(QStringLiteral("elsewhere/learner.dat"));
    const QString middle = dir.filePath(QStringLiteral("savedata/middle.dat"));
    struct Case {
        const char* what;
        QString linkText;   // what the link at save.dat holds
        QString middleText; // a second link save.dat leads through, when not empty
        bool targetExists;
    } cases[] = {
        {"absolute link", target, QString(), true},
        {"relative link", QStringLiteral("../elsewhere/learner.dat"), QString(), true},
        {"chain of two links", middle, QStringLiteral("../elsewhere/learner.dat"), true},
        {"link to a file not yet there", target, QString(), false},
    };
    for (const Case& c : cases) {
        // Removing a link deletes the link alone, so the target needs its own call. In the first
        // round there is nothing to remove, and the results are ignored.
        QFile::remove(link);
        QFile::remove(middle);
        QFile::remove(target);
        if (c.targetExists) {
            writeFile(target, "old");
            // 0600 differs from the 0644 of a new file, so the check below can tell a kept mode
            // from a default one.
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
        }
        if (!c.middleText.isEmpty()) {
            // The first argument is the text the link holds. A relative text is resolved from the
            // link's own folder, savedata, not from the working directory.
            ASSERT_TRUE(QFile::link(c.middleText, middle)) << c.what;
        }
        ASSERT_EQ(::symlink(QFile::encodeName(c.linkText).constData(),
                            QFile::encodeName(link).constData()),
                  0)
            << c.what;

        tk::files::replaceAtomically(link, "new");

        // A save that replaced the link itself would leave a plain file here and "old" in the
        // target.
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << c.what;
        EXPECT_EQ(contentOf(target), "new") << c.what;
        EXPECT_EQ(modeOf(target), c.targetExists ? 0600u : 0644u) << c.what;
        EXPECT_EQ(entriesOf(dir.filePath(QStringLiteral("elsewhere"))),
                  QStringList{QStringLiteral("learner.dat")})
            << c.what;
    }
}

TEST(ReplaceAtomically, LeftoversOfOurOwnTemporaryNamesAloneAreRemoved) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("save.dat"));
    const QStringList leftovers = {QStringLiteral("save.dat.saving-Ab3xZ9"),
                                   QStringLiteral("save.dat.saving-000000")};
    // Near misses that must stay: five or seven characters after "saving-" instead of six, a dot
    // among the six, another ending, and the temporary names of other files.
    const QStringList others = {
        QStringLiteral("save.dat"),
        QStringLiteral("save.dat.saving-Ab3xZ"),
        QStringLiteral("save.dat.saving-Ab3xZ90"),
        QStringLiteral("save.dat.saving-Ab3x.9"),
        QStringLiteral("save.dat.backup"),
        QStringLiteral("save.dat.XYZ123"),
        QStringLiteral("fs.dat.saving-Ab3xZ9"),
        QStringLiteral("xsave.dat.saving-Ab3xZ9"),
    };
    for (const QString& name : leftovers + others)
        writeFile(dir.filePath(name), "x");

    tk::files::removeLeftoverTemporaries(path);

    QStringList expected = others;
    expected.sort();
    EXPECT_EQ(entriesOf(dir.path()), expected);
}

// Another copy of the program, started while this one saves, removes what killed saves
// left, and never the temporary file of the save being made.
TEST(ReplaceAtomically, ASaveInProgressIsNoLeftoverToAnotherCopyOfTheProgram) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("save.dat"));
    std::atomic<bool> saving = true;
    // Only the saver thread writes this, and the test reads it only after join, so it needs no
    // lock.
    QStringList failures;
    std::thread saver([&] {
        for (int round = 0; round < 300; ++round) {
            // An exception that left the thread's function would end the whole test program, so an
            // error from a save is kept as text instead.
            try {
                tk::files::replaceAtomically(path, QByteArray(17956, char('a' + round % 26)));
            } catch (const tk::Error& error) {
                failures << error.message();
            }
        }
        saving = false;
    });
    while (saving)
        tk::files::removeLeftoverTemporaries(path);
    saver.join();
    EXPECT_TRUE(failures.isEmpty())
        << failures.size() << " saves failed; the first: " << failures.value(0).toStdString();
    EXPECT_EQ(entriesOf(dir.path()).join(' ').toStdString(), "save.dat");
    // The last round is 299, and 299 % 26 is 13, so the file must hold 17956 times 'n'. Comparing
    // inside EXPECT_TRUE keeps a failure from printing both arrays.
    EXPECT_TRUE(contentOf(path) == QByteArray(17956, char('a' + 299 % 26)));
}

TEST(ReadAtMost, ReadsNoFurtherThanTheLimit) {
    // An endless file: reading it all would never end.
    EXPECT_EQ(tk::files::readAtMost(QStringLiteral("/dev/zero"), 17956), QByteArray(17956, '\0'));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("short"));
    writeFile(path, "12345");
    EXPECT_EQ(tk::files::readAtMost(path, 3), "123");
    // A limit beyond the end gives the five bytes there are, with no padding.
    EXPECT_EQ(tk::files::readAtMost(path, 17956), "12345");
}
