// One running program per data folder: the folder's lock, and a later start handing over
// to the running copy.
#include "storage/single_copy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Outcome = tk::DataFolderClaim::Outcome;
using namespace std::chrono_literals;

// The folder at `path`, opened as a start opens its data folder.
std::shared_ptr<const tk::files::Folder> opened(const QString& path) {
    return tk::files::Folder::open(QFile::encodeName(path), path);
}

// A later start, as another process makes it: it blocks while it waits for the answer, so
// it runs beside the event loop that answers it.
std::future<Outcome> laterStart(const QString& folder, std::chrono::milliseconds patience = 3s) {
    return std::async(std::launch::async, [folder, patience] {
        return tk::DataFolderClaim(*opened(folder), patience).outcome();
    });
}

// Turns the event loop until the later start has its answer.
Outcome answerOf(std::future<Outcome>& start) {
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return start.wait_for(0s) == std::future_status::ready; }, 10000));
    return start.get();
}

class SingleCopy : public ::testing::Test {
protected:
    QTemporaryDir folder;
};

TEST_F(SingleCopy, ALaterStartOnTheSameFolderBringsTheRunningCopyToTheFrontAndEnds) {
    tk::DataFolderClaim running(*opened(folder.path()));
    ASSERT_EQ(running.outcome(), Outcome::Ours);
    int broughtToFront = 0;
    running.onAskedToFront([&] { ++broughtToFront; });

    // Twice, and once through a link to the folder: the folder is one, whatever its name.
    QDir().mkpath(folder.filePath("elsewhere"));
    ASSERT_TRUE(QFile::link(folder.path(), folder.filePath("elsewhere/link")));
    for (const QString& name : {folder.path(), folder.path(), folder.filePath("elsewhere/link")}) {
        auto start = laterStart(name);
        EXPECT_EQ(answerOf(start), Outcome::HandedOver) << name.toStdString();
    }
    EXPECT_EQ(broughtToFront, 3);
}

// The folder is named by what it is, not by a path: a start on it under a name it was
// given meanwhile (as a bind mount shows it under another path) finds the running copy.
TEST_F(SingleCopy, TheRunningCopyIsFoundUnderAnyPathOfTheFolder) {
    const QString before = folder.filePath("before");
    const QString after = folder.filePath("after");
    ASSERT_TRUE(QDir().mkpath(before));
    tk::DataFolderClaim running(*opened(before));
    running.onAskedToFront([] {});
    ASSERT_TRUE(QDir().rename(before, after));
    auto start = laterStart(after);
    EXPECT_EQ(answerOf(start), Outcome::HandedOver);
}

// A folder its user may enter and save in but not read (mode 0311) takes no lock; two
// copies still never run on it. Run as its owner, not as root, whom no mode stops.
TEST_F(SingleCopy, AFolderThatCannotBeReadIsHeldAllTheSame) {
    const QString unreadable = folder.filePath("unreadable");
    ASSERT_TRUE(QDir().mkpath(unreadable));
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const uid_t owner = geteuid() == 0 ? nobody->pw_uid : geteuid();
    const QByteArray path = QFile::encodeName(unreadable);
    ASSERT_EQ(::chown(path.constData(), owner, gid_t(-1)), 0);
    ASSERT_EQ(::chmod(path.constData(), 0311), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && setuid(owner) != 0) _exit(2);
        tk::DataFolderClaim first(*opened(unreadable));
        tk::DataFolderClaim second(*opened(unreadable), 300ms);
        _exit(first.outcome() == Outcome::Ours && second.outcome() != Outcome::Ours ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the second start on the folder did not find the first";
    ::chmod(path.constData(), 0700);
}

TEST_F(SingleCopy, CopiesOnDifferentFoldersRunSideBySide) {
    QTemporaryDir other;
    tk::DataFolderClaim first(*opened(folder.path()));
    tk::DataFolderClaim second(*opened(other.path()));
    EXPECT_EQ(first.outcome(), Outcome::Ours);
    EXPECT_EQ(second.outcome(), Outcome::Ours);
}

TEST_F(SingleCopy, ACopyThatEndedLeavesNothingThatBlocksTheNextStart) {
    { tk::DataFolderClaim ended(*opened(folder.path())); }
    tk::DataFolderClaim next(*opened(folder.path()));
    EXPECT_EQ(next.outcome(), Outcome::Ours);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 0)
        << "the lock leaves no file behind";
}

// Another process holds the folder: one that is killed gives it up at once; one that holds
// it and never answers (hung, stopped) is reported once patience runs out.
TEST_F(SingleCopy, AHolderThatIsKilledNeverBlocksAndOneThatDoesNotAnswerIsReported) {
    // The process that takes the lock is the one that is killed: it becomes sleep itself.
    QProcess holder;
    holder.start(QStringLiteral("sh"),
                 {"-c", "exec 9<\"$1\" && flock 9 && exec sleep 60", "sh", folder.path()});
    ASSERT_TRUE(holder.waitForStarted());
    // flock(1) has the lock once a start of ours no longer gets it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return tk::DataFolderClaim(*opened(folder.path()), 0ms).outcome() != Outcome::Ours; },
        5000));

    EXPECT_EQ(tk::DataFolderClaim(*opened(folder.path()), 300ms).outcome(), Outcome::Unreachable);

    auto start = laterStart(folder.path(), 5s);
    QTest::qWait(200);
    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(answerOf(start), Outcome::Ours) << "the killed holder's lock ended with it";
}

TEST_F(SingleCopy, ARunningCopyWhoseEventLoopIsBusyIsReportedAfterPatienceRunsOut) {
    tk::DataFolderClaim running(*opened(folder.path()));
    running.onAskedToFront([] {});
    // No event loop turns while the later start waits.
    EXPECT_EQ(laterStart(folder.path(), 300ms).get(), Outcome::Unreachable);
}

} // namespace
