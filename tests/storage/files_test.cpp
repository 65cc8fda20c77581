// Saving a file whole: what a save does to links, modes, owners and the temporary files of
// saves that a kill cut short; and reading a file the program does not own: only a regular
// file, never blocking, never more than its limit; and the reason a failure gives, in Japanese.
#include "storage/files.h"

#include "storage/file_error.h"
#include "support/file_states.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as "(missing)", so that a failed comparison tells it from an
// empty file.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The assertion leaves only this helper: after a failure the calling test runs on. The bytes reach
// the disk when the QFile is destroyed at the end, so a caller may look at the file at once.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// lstat does not follow a link, so a link's own mode would be told, not its target's. A missing
// file gives 0, a mode that no test here expects.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// QDir::System brings in FIFOs, devices and dangling links, and QDir::Hidden names that start with
// a dot, so a stray temporary file of whatever kind shows up. The list is sorted for comparison
// with a fixed one.
QStringList entriesOf(const QString& folder) {
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                 QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

} // namespace

TEST(ReplaceAtomically, SaveOverAFileKeepsItsMode) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("save.dat"));
    // 0664 has the group's write bit, which the usual umask of 022 takes from a new file, so it
    // survives only if the save sets the mode itself. 0444 shows that a file without its write bit
    // is still replaced.
    for (mode_t mode : {0600, 0640, 0664, 0444}) {
        writeFile(path, "old");
        // Set by chmod, which the umask does not touch, rather than left to the mode the file was
        // created with.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        tk::files::replaceAtomically(path, "new");
        EXPECT_EQ(contentOf(path), "new");
        EXPECT_EQ(modeOf(path), mode) << std::oct << mode;
        // The name must be free when the loop ends, for the save below to be one that makes a new
        // file.
        ASSERT_TRUE(QFile::remove(path));
    }
    tk::files::replaceAtomically(path, "first");
    EXPECT_EQ(modeOf(path), 0644u) << "a new file";
}

TEST(ReplaceAtomically, SaveThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("savedata")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
    const QString link = dir.filePath(QStringLiteral("savedata/save.dat"));
    const QString target = dir.filePath(QStringLiteral("elsewhere/learner.dat"));
    const QString middle = dir.filePath(QStringLiteral("savedata/middle.dat"));
    // In each case the save is asked to write to save.dat, a link, and must land in
    // elsewhere/learner.dat. A relative link text counts from the folder that holds the link, here
    // savedata, not from the working directory.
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
        // Removing a link takes away the link and not what it leads to, so the target has to be
        // removed by itself. Each case then starts with none of the three names in place.
        QFile::remove(link);
        QFile::remove(middle);
        QFile::remove(target);
        if (c.targetExists) {
            writeFile(target, "old");
            // 0600 differs from the 0644 of a new file, so the check of the mode below tells a
            // mode that was carried over from one newly given.
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
        }
        if (!c.middleText.isEmpty()) {
            ASSERT_TRUE(QFile::link(c.middleText, middle)) << c.what;
        }
        ASSERT_EQ(::symlink(QFile::encodeName(c.linkText).constData(),
                            QFile::encodeName(link).constData()),
                  0)
            << c.what;

        tk::files::replaceAtomically(link, "new");

        EXPECT_TRUE(QFileInfo(link).isSymLink()) << c.what;
        EXPECT_EQ(contentOf(target), "new") << c.what;
        EXPECT_EQ(modeOf(target), c.targetExists ? 0600u : 0644u) << c.what;
        // The target's folder must hold the target alone: a temporary file left beside it would
        // show here.
        EXPECT_EQ(entriesOf(dir.filePath(QStringLiteral("elsewhere"))),
                  QStringList{QStringLiteral("learner.dat")})
            << c.what;
    }
}

TEST(ReplaceAtomically, LeftoversOfOurOwnTemporaryNamesAloneAreRemoved) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("save.dat"));
    // A leftover is the file's full name, ".saving-" and exactly six letters or digits. The names
    // in the other list each miss this by a little: five characters, seven, a dot among the six,
    // another ending, or the name of another file before it.
    const QStringList leftovers = {QStringLiteral("save.dat.saving-Ab3xZ9"),
                                   QStringLiteral("save.dat.saving-000000")};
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
    // Written by the saving thread and read by the loop below, hence atomic. The list of failures
    // needs no lock, since only the saving thread touches it until the join.
    std::atomic<bool> saving = true;
    QStringList failures;
    std::thread saver([&] {
        for (int round = 0; round < 300; ++round) {
            try {
                // Each round writes one letter over the whole length, so a file mixed from two
                // saves could not equal the last round's content. Round 299 writes 'a' + 13, which
                // is 'n'.
                tk::files::replaceAtomically(path, QByteArray(17956, char('a' + round % 26)));
            } catch (const tk::Error& error) {
                // Kept for the report after the join; the exception must not leave the thread,
                // which would end the process.
                failures << error.message();
            }
        }
        saving = false;
    });
    // This loop plays the other copy of the program: it clears leftovers again and again for as
    // long as the 300 saves run, so that it meets them at many different moments.
    while (saving)
        tk::files::removeLeftoverTemporaries(path);
    // Joined before the failures are read: the flag alone says that the last round is over, not
    // that the thread has ended, and a std::thread destroyed unjoined ends the process.
    saver.join();
    EXPECT_TRUE(failures.isEmpty())
        << failures.size() << " saves failed; the first: " << failures.value(0).toStdString();
    EXPECT_EQ(entriesOf(dir.path()).join(' ').toStdString(), "save.dat");
    EXPECT_TRUE(contentOf(path) == QByteArray(17956, char('a' + 299 % 26)));
}

namespace {

// The result is a temporary. Its constData() lasts to the end of the full expression, which is
// long enough for a system call made in that same expression, but the pointer must not be stored.
QByteArray name(const QString& path) {
    return QFile::encodeName(path);
}

// What stands under a name, told by lstat: "file", "link", "folder", "fifo", "char device".
std::string kindOf(const QString& path) {
    struct stat info {};
    // With lstat a link counts as a link even when it leads nowhere or to itself. An lstat that
    // fails for whatever reason reads as "missing".
    if (::lstat(name(path).constData(), &info) != 0) return "missing";
    switch (info.st_mode & S_IFMT) {
    case S_IFREG:
        return "file";
    case S_IFLNK:
        return "link";
    case S_IFDIR:
        return "folder";
    case S_IFIFO:
        return "fifo";
    case S_IFCHR:
        return "char device";
    default:
        return "other";
    }
}

// Runs `read`, which must come back within seconds. A read that blocks on a FIFO is set free
// by a writer that opens and closes it, and the test fails.
template <typename Read> void returnsAtOnce(const QString& fifo, Read read, const char* what) {
    auto result = std::async(std::launch::async, read);
    // get() also throws again, in the test's own thread, what `read` threw.
    if (result.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return result.get();
    ADD_FAILURE() << what << ": blocked";
    // Without a reader, a non-blocking open for writing fails at once instead of waiting, so this
    // line cannot hang. With a reader waiting, it succeeds; the close that follows gives that
    // reader an end of file.
    const int writer = ::open(name(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    // `read` holds references to the caller's variables, so it must be over before this function
    // returns.
    result.wait();
}

// A character device of our own, the same as /dev/null, so that a save that wrongly
// replaced it would replace nothing of the system's. Only root may make one.
bool makeNullDevice(const QString& path) {
    return ::mknod(name(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

} // namespace

TEST(ReadFile, OnlyARegularFileIsReadAndNeverBeyondItsLimit) {
    QTemporaryDir dir;
    auto at = [&](const char* entry) { return dir.filePath(QLatin1String(entry)); };
    writeFile(at("file"), "12345");
    ASSERT_EQ(::mkfifo(name(at("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // /dev/zero never ends and reads without error, so even a prefix of 100 bytes could be had
    // from it. Its refusal must come from what it is, not from a failed read.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), at("zero")));
    // A link to itself: opening it fails with ELOOP, whoever runs the test.
    ASSERT_TRUE(QFile::link(at("loop"), at("loop")));
    // A file that opens and fails every read, whoever runs the test.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), at("unreadable")));
    using tk::files::Extent;
    using tk::files::ReadFailure;
    // A file of exactly the limit is still read whole: 5 bytes pass a limit of 5, and a limit of 4
    // refuses them all. With Extent::Prefix the limit cuts instead of refusing, so a limit of 3
    // gives "123".
    struct Case {
        const char* entry;
        qsizetype limit;
        Extent extent;
        ReadFailure failure;
        QByteArray bytes;   // when read
        const char* reason; // in the report, when not read
    } cases[] = {
        {"file", 5, Extent::Whole, ReadFailure::None, "12345", nullptr},
        {"file", 100, Extent::Whole, ReadFailure::None, "12345", nullptr},
        {"file", 4, Extent::Whole, ReadFailure::TooLarge, "", "大きすぎます（4 バイトまで）"},
        {"file", 3, Extent::Prefix, ReadFailure::None, "123", nullptr},
        {"file", 100, Extent::Prefix, ReadFailure::None, "12345", nullptr},
        {"fifo", 100, Extent::Whole, ReadFailure::NotAFile, "", "通常のファイルではありません"},
        {"zero", 100, Extent::Prefix, ReadFailure::NotAFile, "", "通常のファイルではありません"},
        {"folder", 100, Extent::Whole, ReadFailure::NotAFile, "", "フォルダ"},
        {"loop", 100, Extent::Whole, ReadFailure::Open, "", "開くことが"},
        {"missing", 100, Extent::Whole, ReadFailure::Open, "", "見つかりません"},
        {"unreadable", 100, Extent::Whole, ReadFailure::Read, "", "読み込むことが"},
    };
    for (const Case& c : cases) {
        const QString path = at(c.entry);
        // Each case runs under the time limit, but at("fifo") is named for all of them, as it is
        // the one entry whose opening could wait for a writer.
        returnsAtOnce(
            at("fifo"),
            [&] {
                const tk::files::ReadResult result = tk::files::readFile(path, c.limit, c.extent);
                EXPECT_EQ(result.failure, c.failure) << c.entry << " " << c.limit;
                EXPECT_EQ(result.bytes, c.bytes) << c.entry << " " << c.limit;
                // The same file through the throwing readers the program uses.
                std::optional<QString> report = tk::failureOf([&] {
                    // The two throwing readers match the two extents: readAll refuses a file over
                    // the limit, readAtMost cuts it. When one throws, the comparison of bytes
                    // below it is not reached, and the report is checked instead.
                    const QByteArray bytes = c.extent == Extent::Whole
                                                 ? tk::files::readAll(path, c.limit)
                                                 : tk::files::readAtMost(path, c.limit);
                    EXPECT_EQ(bytes, c.bytes) << c.entry;
                });
                EXPECT_EQ(report.has_value(), c.reason != nullptr) << c.entry << " " << c.limit;
                if (report && c.reason) {
                    // The report must name the file as well as the reason, since it is what the
                    // user reads.
                    EXPECT_TRUE(report->contains(path)) << report->toStdString();
                    EXPECT_TRUE(report->contains(QString::fromUtf8(c.reason)))
                        << report->toStdString();
                }
            },
            c.entry);
    }
}

TEST(Exists, AnythingButAMissingFileIsThereToBeReported) {
    QTemporaryDir dir;
    auto at = [&](const char* entry) { return dir.filePath(QLatin1String(entry)); };
    writeFile(at("file"), "x");
    ASSERT_EQ(::mkfifo(name(at("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(at("loop"), at("loop")));
    ASSERT_TRUE(QFile::link(at("nowhere"), at("dangling")));
    // Only a path that surely leads to nothing counts as absent: a dangling link (ENOENT) or a
    // name below a plain file (ENOTDIR). A link in a loop fails with ELOOP and counts as there, so
    // that its trouble is reported rather than taken for a first start.
    const std::pair<const char*, bool> cases[] = {{"file", true},     {"fifo", true},
                                                  {"loop", true},     {"dangling", false},
                                                  {"missing", false}, {"file/under a file", false}};
    for (const auto& [entry, there] : cases)
        EXPECT_EQ(tk::files::exists(at(entry)), there) << entry;
}

TEST(IsReadOnly, OnlyARegularFileWithoutItsWriteBit) {
    QTemporaryDir dir;
    auto at = [&](const char* entry) { return dir.filePath(QLatin1String(entry)); };
    writeFile(at("locked"), "x");
    ASSERT_EQ(::chmod(name(at("locked")).constData(), 0444), 0);
    writeFile(at("open"), "x");
    ASSERT_EQ(::mkfifo(name(at("fifo")).constData(), 0444), 0);
    ASSERT_TRUE(QFile::link(at("locked"), at("link to locked")));
    ASSERT_TRUE(QFile::link(at("fifo"), at("link to fifo")));
    // Links are followed to what they lead to. The mode decides, not whether this user could
    // write: "locked" must be read-only for root too, whom 0444 does not stop. The FIFO has the
    // same mode 0444 and is still not read-only, as it is no regular file.
    const std::pair<const char*, bool> cases[] = {
        {"locked", true},         {"open", false},         {"fifo", false},
        {"link to locked", true}, {"link to fifo", false}, {"missing", false},
    };
    for (const auto& [entry, readOnly] : cases)
        EXPECT_EQ(tk::files::isReadOnly(at(entry)), readOnly) << entry;
}

TEST(ReplaceAtomically, OnlyARegularFileOrALinkToOneIsReplaced) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("save.dat"));
    const QString other = dir.filePath(QStringLiteral("other"));
    const bool root = ::geteuid() == 0;
    // `where` points at the entry the save must leave alone: save.dat itself, or "other" when
    // save.dat is a link to it. For the loop it is the link, as there is nothing behind it.
    struct Case {
        const char* what;
        std::function<bool()> prepare; // false: cannot be made here
        const char* standing;          // what stands where the save would write, before and after
        const QString* where;
    } cases[] = {
        {"a FIFO", [&] { return ::mkfifo(name(path).constData(), 0600) == 0; }, "fifo", &path},
        {"a folder", [&] { return QDir().mkdir(path); }, "folder", &path},
        {"a link to a FIFO",
         [&] { return ::mkfifo(name(other).constData(), 0600) == 0 && QFile::link(other, path); },
         "fifo", &other},
        {"a link to a device", [&] { return makeNullDevice(other) && QFile::link(other, path); },
         "char device", &other},
        {"a link to a folder", [&] { return QDir().mkdir(other) && QFile::link(other, path); },
         "folder", &other},
        {"a link in a loop", [&] { return QFile::link(path, path); }, "link", &path},
    };
    for (const Case& c : cases) {
        // removeRecursively clears away a folder, which unlink refuses; the unlinks after it clear
        // FIFOs, devices and links. Both are needed, because each case leaves another kind of
        // thing under these two names.
        QDir(path).removeRecursively();
        QDir(other).removeRecursively();
        ::unlink(name(path).constData());
        ::unlink(name(other).constData());
        // Without root the device cannot be made, and that case is passed over. Root is expected
        // to make every one, so for root a failed preparation fails the test.
        if (!c.prepare()) {
            EXPECT_FALSE(root) << c.what << ": could not be made";
            std::printf("skipped %s: only root may make it\n", c.what);
            continue;
        }
        const std::optional<QString> report =
            tk::failureOf([&] { tk::files::replaceAtomically(path, "new"); });
        ASSERT_TRUE(report.has_value()) << c.what;
        // The report names the path the save was asked for, even when what stands in the way is
        // the link's target.
        EXPECT_TRUE(report->contains(path)) << report->toStdString();
        EXPECT_EQ(kindOf(*c.where), c.standing) << c.what;
        // Nothing left beside it.
        QStringList entries = entriesOf(dir.path());
        // Only the two names the cases themselves use are taken out, so a temporary file left by
        // the refused save would remain in the list and fail the comparison.
        entries.removeAll(QStringLiteral("save.dat"));
        entries.removeAll(QStringLiteral("other"));
        EXPECT_EQ(entries, QStringList()) << c.what;
    }
}

TEST(ReplaceAtomically, SaveKeepsTheOwnerAndGroupOfTheFileItReplaces) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file another owner";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("save.dat"));
    const QString link = dir.filePath(QStringLiteral("link.dat"));
    writeFile(path, "old");
    ASSERT_TRUE(QFile::link(path, link));
    // The same file is saved under its own name and then through the link; both times the owner,
    // group and mode checked are those of the file itself.
    for (const QString& written : {path, link}) {
        // The two ids differ from each other and from root's 0, so neither an owner left as root
        // nor a swapped pair could pass.
        ASSERT_EQ(::chown(name(path).constData(), 4321, 8765), 0);
        ASSERT_EQ(::chmod(name(path).constData(), 0640), 0);
        tk::files::replaceAtomically(written, "new");
        struct stat info {};
        ASSERT_EQ(::stat(name(path).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, 4321u) << written.toStdString();
        EXPECT_EQ(info.st_gid, 8765u) << written.toStdString();
        EXPECT_EQ(info.st_mode & 07777, 0640u) << written.toStdString();
        EXPECT_EQ(contentOf(path), "new");
    }
}

// Run by root on a learner's data folder, the program leaves nothing the learner cannot
// save over: a new folder and a new file take the owner and group of the folder they are in.
TEST(ReplaceAtomically, NewFilesAndFoldersTakeTheOwnerOfTheirFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file another owner";
    QTemporaryDir dir;
    ASSERT_EQ(::chown(name(dir.path()).constData(), 4321, 8765), 0);
    const QString folder = dir.filePath(QStringLiteral("savedata"));
    // The order makes a chain: the folder takes its owner from the temporary folder, and the file
    // then takes its owner from the new folder.
    tk::files::ensureFolder(folder);
    tk::files::replaceAtomically(folder + QStringLiteral("/save.dat"), "new");
    for (const QString& made : {folder, folder + QStringLiteral("/save.dat")}) {
        struct stat info {};
        ASSERT_EQ(::stat(name(made).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, 4321u) << made.toStdString();
        EXPECT_EQ(info.st_gid, 8765u) << made.toStdString();
    }
}

TEST(ReplaceAtomically, FolderThatTakesNoNewFileHasTheFileWrittenInPlace) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("savedata")));
    const QString path = dir.filePath(QStringLiteral("savedata/save.dat"));
    const QString fresh = dir.filePath(QStringLiteral("savedata/fs.dat"));
    // 36 bytes, to be replaced by 3: if the write in place did not cut the file to its new length,
    // the old tail would follow "new".
    writeFile(path, "the old content, longer than the new");
    // Made only after the old file is written, since the closed folder takes no new ones. It is
    // declared after `dir` and so is destroyed before it.
    const testing_support::ClosedFolder folder(dir.filePath(QStringLiteral("savedata")));
    if (!folder.closed()) GTEST_SKIP() << "no way here to close a folder to new files";
    // 0 means that nothing stands in the way of a save, and it must agree with what the save then
    // does: it succeeds for this file and is refused for the one that is not there yet.
    EXPECT_EQ(tk::files::writeBlocker(path), 0);
    tk::files::replaceAtomically(path, "new");
    EXPECT_EQ(contentOf(path), "new");
    // A file that is not there yet cannot be written at all.
    EXPECT_NE(tk::files::writeBlocker(fresh), 0);
    const std::optional<QString> report =
        tk::failureOf([&] { tk::files::replaceAtomically(fresh, "new"); });
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(report->contains(fresh)) << report->toStdString();
    EXPECT_EQ(entriesOf(dir.filePath(QStringLiteral("savedata"))),
              QStringList{QStringLiteral("save.dat")});
}

TEST(SetAside, CopyIsByteForByteWithTheModeAndANameOfItsOwnAndNeverOverTheLimit) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("save.dat"));
    QByteArray bytes(1000, '\0');
    // 7 has no factor in common with 256, so the first 256 bytes take every value once. A copy
    // that stopped at a zero byte or changed line ends would not compare equal.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    writeFile(path, bytes);
    ASSERT_EQ(::chmod(name(path).constData(), 0640), 0);
    const QString suffix = QStringLiteral(".damaged-20261009-100000");
    // The limit equals the size, which is still allowed. The second call finds the first copy's
    // name taken and adds "-2"; the first copy is not overwritten.
    const QString first = tk::files::setAside(path, suffix, bytes.size());
    const QString second = tk::files::setAside(path, suffix, bytes.size());
    EXPECT_EQ(first, path + suffix);
    EXPECT_EQ(second, path + suffix + QStringLiteral("-2"));
    for (const QString& copy : {first, second}) {
        EXPECT_EQ(contentOf(copy), bytes);
        EXPECT_EQ(modeOf(copy), 0640u);
    }
    EXPECT_EQ(contentOf(path), bytes);

    // What is no regular file is not copied, and nothing is left.
    const QString fifo = dir.filePath(QStringLiteral("fs.dat"));
    ASSERT_EQ(::mkfifo(name(fifo).constData(), 0600), 0);
    // Opening a FIFO for reading can wait for a writer, so the call runs under the time limit.
    returnsAtOnce(
        fifo,
        [&] {
            EXPECT_TRUE(
                tk::failureOf([&] { tk::files::setAside(fifo, suffix, 1000); }).has_value());
        },
        "fifo");
    // The four are save.dat, its two copies and the FIFO: the refused call added nothing.
    EXPECT_EQ(entriesOf(dir.path()).size(), 4);

    // A file over its kind's limit is never copied, not even in part: it is renamed aside,
    // where its folder allows; otherwise it stays as it is.
    const QString aside = tk::files::setAside(path, suffix, bytes.size() - 1);
    // One byte over the limit: 1000 bytes against 999. Two names are taken by now, so the file
    // moves to "-3", and its old name is gone.
    EXPECT_EQ(aside, path + suffix + QStringLiteral("-3"));
    EXPECT_EQ(contentOf(aside), bytes);
    EXPECT_FALSE(QFile::exists(path));
    if (::geteuid() == 0) return; // no mode keeps root from renaming
    // A folder of mode 0500 lets nobody but root rename in it. The file is over the limit of 1, so
    // it cannot be copied either, and the call must fail with the file untouched. The mode is
    // given back afterwards so that the temporary folder can be removed.
    ASSERT_EQ(::chmod(name(dir.path()).constData(), 0500), 0);
    EXPECT_TRUE(tk::failureOf([&] { tk::files::setAside(aside, suffix, 1); }).has_value());
    ::chmod(name(dir.path()).constData(), 0700);
    EXPECT_EQ(contentOf(aside), bytes);
}

TEST(SystemReason, EveryErrorNumberReadsInJapanese) {
    // Linux numbers its errors from 1 to 133; 0, which stands for no error, must read well too.
    for (int error = 0; error < 134; ++error) {
        const QString reason = tk::systemReason(error);
        // A single Latin letter fails the check, so neither the system's English text nor a name
        // such as ENOENT may slip through.
        EXPECT_FALSE(reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            << error << ": " << reason.toStdString();
        EXPECT_TRUE(reason.endsWith(QStringLiteral("。"))) << error;
    }
    // One general sentence for every number would pass the loop above; this asks that two related
    // errors read differently.
    EXPECT_NE(tk::systemReason(ENOENT), tk::systemReason(ENOTDIR)) << "each names its own cause";
}
