// The learner's data folder: the installed course linked in, the learner's own files kept.
#include "learner_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace lumina::launch;

// A folder of its own for one test, removed with all its content when the object goes out of
// scope, also after a failed ASSERT. The random number in the name keeps test runs going on at the
// same time apart.
class TemporaryFolder {
public:
    TemporaryFolder()
        : path_(fs::temp_directory_path() /
                ("learner_folder_test_" + std::to_string(std::random_device{}()))) {
        fs::create_directories(path_);
    }
    // Removing the tree deletes symbolic links themselves and does not follow them.
    ~TemporaryFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Makes the missing parent folders first, because opening a stream does not. The stream is a
// temporary that closes at the end of its statement, so the text is written out before the
// function returns. An existing file is overwritten.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A file that cannot be opened reads as an empty string, so comparing it with expected content
// fails instead of passing unnoticed.
std::string readFile(const fs::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
}

// An installed course at <root>/<prefix>/share/lumina/course.
fs::path installCourse(const fs::path& root, const std::string& prefix) {
    const fs::path course = root / prefix / "share/lumina/course";
    // This lesson and the background below are the two files holdsCourse asks for; onsei stays an
    // empty folder because it is only linked.
    writeFile(course / "text/c1.txt", "lesson");
    writeFile(course / "bmp/bg.bmp", "picture");
    fs::create_directories(course / "onsei");
    return course;
}

} // namespace

TEST(LearnerFolder, FollowsXdgDataHomeWhenItIsAnAbsolutePathElseHome) {
    const struct {
        // A null pointer stands for an unset variable and "" for one that is set but empty; the
        // table expects the same result from both.
        const char* xdgDataHome;
        const char* home;
        std::optional<fs::path> expected;
    } cases[] = {
        {"/data/home", "/home/kana", "/data/home/lumina"},
        {"/data/home", nullptr, "/data/home/lumina"},
        {nullptr, "/home/kana", "/home/kana/.local/share/lumina"},
        {"", "/home/kana", "/home/kana/.local/share/lumina"},
        {"relative/data", "/home/kana", "/home/kana/.local/share/lumina"},
        // Nowhere to keep progress: never a folder under wherever the program was started.
        {nullptr, nullptr, std::nullopt},
        {"", "", std::nullopt},
        {"relative/data", "relative/home", std::nullopt},
    };
    // Null pointers are replaced by "(unset)" in the message, since they must not be streamed as
    // text.
    for (const auto& c : cases)
        EXPECT_EQ(learnerFolder(c.xdgDataHome, c.home), c.expected)
            << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

TEST(LearnerFolder, AFreshFolderLinksTheCourseAndGetsAnEmptySaveFolder) {
    TemporaryFolder root;
    const fs::path course = installCourse(root.path(), "usr");
    // Nothing from home downwards exists yet, so the call has to make the whole chain of parents
    // as well.
    const fs::path folder = root.path() / "home/.local/share/lumina";
    prepareLearnerFolder(folder, course);
    for (const char* name : {"text", "onsei", "bmp"}) {
        EXPECT_TRUE(fs::is_symlink(folder / name)) << name;
        // Compares the target stored in the link, so a link to some other folder with the same
        // content would not pass.
        EXPECT_EQ(fs::read_symlink(folder / name), course / name) << name;
    }
    EXPECT_TRUE(fs::is_directory(folder / "savedata"));
    // The check above follows links and would accept a link to a folder, so this one makes sure
    // that savedata is a real folder and saves do not land in the installed course.
    EXPECT_FALSE(fs::is_symlink(folder / "savedata"));
    EXPECT_TRUE(fs::is_empty(folder / "savedata"));
    // Looks through the fresh links: the lesson and the background are found in the installed
    // course.
    EXPECT_TRUE(holdsCourse(folder));
}

// Started once by root for a learner who has no ~/.local yet, the launcher leaves nothing
// to root: every folder it makes, above the learner's folder too, takes the owner of the
// folder it is made in.
TEST(LearnerFolder, EveryFolderMadeTakesTheOwnerOfTheFolderItIsMadeIn) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a folder another owner";
    TemporaryFolder root;
    const fs::path course = installCourse(root.path(), "usr");
    const fs::path home = root.path() / "home";
    // Only home itself is made here, so that the four folders checked below can come from
    // prepareLearnerFolder alone.
    fs::create_directory(home);
    // The ids differ from root's own, so a folder left to root shows up below. Without this change
    // of owner the rest would prove nothing, hence ASSERT.
    ASSERT_EQ(::chown(home.c_str(), 4321, 8765), 0);
    prepareLearnerFolder(home / ".local/share/lumina", course);
    for (const char* made :
         {".local", ".local/share", ".local/share/lumina", ".local/share/lumina/savedata"}) {
        struct stat info {};
        ASSERT_EQ(::stat((home / made).c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_uid, 4321u) << made;
        EXPECT_EQ(info.st_gid, 8765u) << made;
    }
}

TEST(LearnerFolder, APreparedFolderKeepsWhatTheLearnerOwns) {
    TemporaryFolder root;
    // Two installs under different prefixes: links to the earlier one are expected to move to the
    // later one.
    const fs::path earlier = installCourse(root.path(), "usr/local");
    const fs::path course = installCourse(root.path(), "usr");
    const fs::path elsewhere = root.path() / "my-voices";
    fs::create_directories(elsewhere);
    const fs::path folder = root.path() / "lumina";
    writeFile(folder / "savedata/save.dat", "progress");
    writeFile(folder / "savedata/fs.dat", "font");
    writeFile(folder / "Text/c1.txt", "the learner's own lessons"); // from another system
    // Of the links set up here, this is the one that must be changed; the next one points outside
    // any installed course and must survive.
    fs::create_directory_symlink(earlier / "bmp", folder / "bmp");
    fs::create_directory_symlink(elsewhere, folder / "onsei");

    prepareLearnerFolder(folder, course);
    prepareLearnerFolder(folder, course); // every start prepares it again

    EXPECT_EQ(readFile(folder / "savedata/save.dat"), "progress");
    EXPECT_EQ(readFile(folder / "savedata/fs.dat"), "font");
    // On a file system that tells letter case apart, text and Text are two names, so a link added
    // beside the learner's folder would be seen here.
    EXPECT_FALSE(fs::exists(folder / "text")) << "the learner's Text/ stands for text/";
    EXPECT_EQ(readFile(folder / "Text/c1.txt"), "the learner's own lessons");
    EXPECT_EQ(fs::read_symlink(folder / "bmp"), course / "bmp")
        << "a link to an earlier installed course follows the install";
    EXPECT_EQ(fs::read_symlink(folder / "onsei"), elsewhere)
        << "a link the learner made elsewhere stays";
    // No second entry may be left beside bmp once its link has been changed.
    EXPECT_FALSE(fs::exists(folder / "bmp.new"));
}

// The first call finds SaveData and must add nothing. The second takes SaveData itself as the
// parent folder, which is empty, so there a savedata must appear.
TEST(LearnerFolder, ASaveFolderInAnyLetterCaseIsTheLearners) {
    TemporaryFolder root;
    fs::create_directories(root.path() / "SaveData");
    ensureSaveFolder(root.path());
    EXPECT_FALSE(fs::exists(root.path() / "savedata"));
    ensureSaveFolder(root.path() / "SaveData");
    EXPECT_TRUE(fs::is_directory(root.path() / "SaveData/savedata"));
}

TEST(LearnerFolder, ACourseNeedsItsFirstLessonAndItsBackground) {
    const struct {
        const char* what;
        std::vector<std::string> files;
        bool holds;
    } cases[] = {
        {"complete", {"text/c1.txt", "bmp/bg.bmp"}, true},
        {"spelled in capitals", {"TEXT/C1.TXT", "Bmp/BG.BMP"}, true},
        {"no background", {"text/c1.txt", "bmp/start.bmp"}, false},
        {"no lessons", {"text/c2.txt", "bmp/bg.bmp"}, false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so files of the case before cannot complete a course. The
        // empty case leaves it without any file.
        TemporaryFolder root;
        for (const std::string& file : c.files)
            writeFile(root.path() / file, "x");
        EXPECT_EQ(holdsCourse(root.path()), c.holds) << c.what;
    }
    TemporaryFolder root;
    EXPECT_FALSE(holdsCourse(root.path() / "missing"));
    writeFile(root.path() / "text", "a file, not a folder");
    // With the background in place, the refusal below can only come from text being a file.
    writeFile(root.path() / "bmp/bg.bmp", "x");
    EXPECT_FALSE(holdsCourse(root.path()));

    // A first lesson that is there but cannot be followed is the program's to report; one
    // that leads nowhere is missing.
    const struct {
        const char* what;
        // A relative target is resolved from the folder of the link. In text/, "c1.txt" therefore
        // makes the link point to itself, while "nowhere.txt" names nothing.
        fs::path target;
        bool holds;
    } links[] = {
        {"a link in a loop", "c1.txt", true},
        {"a link that leads nowhere", "nowhere.txt", false},
    };
    for (const auto& c : links) {
        TemporaryFolder folder;
        // The background is present in both cases, so the result depends on the link alone.
        writeFile(folder.path() / "bmp/bg.bmp", "x");
        fs::create_directories(folder.path() / "text");
        fs::create_symlink(c.target, folder.path() / "text/c1.txt");
        EXPECT_EQ(holdsCourse(folder.path()), c.holds) << c.what;
    }
}

TEST(LearnerFolder, StartsThatPrepareTheFolderAtOnceAllSucceed) {
    TemporaryFolder root;
    const fs::path earlier = installCourse(root.path(), "usr/local");
    const fs::path course = installCourse(root.path(), "usr");
    // Each round has a folder of its own, so the starts compete over the first preparation twenty
    // times and not just once.
    for (int round = 0; round < 20; ++round) {
        const fs::path folder = root.path() / ("lumina" + std::to_string(round));
        // Half the rounds find links to an earlier install to swap.
        if (round % 2) {
            fs::create_directories(folder);
            for (const char* name : {"text", "onsei", "bmp"})
                fs::create_directory_symlink(earlier / name, folder / name);
        }
        // One slot for each thread, made before the threads start and not resized while they run.
        // The references stay valid, and no lock is needed because no two threads write the same
        // slot.
        std::vector<std::string> failures(4);
        std::vector<std::thread> starts;
        for (std::string& failure : failures)
            starts.emplace_back([&] {
                // An exception that leaves a thread's function ends the whole process, so its text
                // is kept here and checked after the join.
                try {
                    prepareLearnerFolder(folder, course);
                } catch (const fs::filesystem_error& error) {
                    failure = error.what();
                }
            });
        // All threads must be done before the slots and the folder are read.
        for (std::thread& start : starts)
            start.join();
        for (const std::string& failure : failures)
            EXPECT_EQ(failure, "") << "round " << round;
        for (const char* name : {"text", "onsei", "bmp"})
            EXPECT_EQ(fs::read_symlink(folder / name), course / name) << name;
        EXPECT_TRUE(fs::is_directory(folder / "savedata"));
        // Folder entries come in no fixed order, so they are gathered in a set. Comparing the
        // whole set also catches a leftover entry that checks by name would miss.
        std::set<std::string> entries;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            entries.insert(entry.path().filename().string());
        EXPECT_EQ(entries, (std::set<std::string>{"bmp", "onsei", "savedata", "text"}))
            << "round " << round;
    }
}

TEST(LearnerFolder, AFolderThatCannotBeMadeIsReported) {
    TemporaryFolder root;
    // A regular file as the parent makes creation fail for root too, which missing permissions
    // would not do.
    writeFile(root.path() / "blocked", "a file where the folder should be");
    const fs::path course = installCourse(root.path(), "usr");
    EXPECT_THROW(prepareLearnerFolder(root.path() / "blocked/lumina", course),
                 fs::filesystem_error);
}
