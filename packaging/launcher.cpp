// lumina [--data FOLDER]
//
// Starts the installed trainer inside a data folder: the learner's own one
// ($XDG_DATA_HOME/lumina, prepared here on the installed course) or the folder named with
// --data. When there is nothing to start on, it says why in a message box, which is what a
// learner who started it from the menu sees, and on standard error, and exits with 1.
// Unless QT_QPA_PLATFORM says otherwise, it asks for the X11 platform wherever an X server
// answers (XWayland too), and for Wayland where none does.
#include "display/display.h"
#include "learner_folder.h"
#include "storage/file_error.h"
#include "toolkit/window_life.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace lumina::launch;

const char* const kUsage =
    "使い方: lumina [--data フォルダー]\n"
    "  --data フォルダー  このフォルダー（text、onsei、bmp、savedata）で学習する\n";

// The platform found usable, tried once.
const std::optional<std::string>& platformInUse() {
    static const std::optional<std::string> platform = lumina::display::usablePlatform();
    return platform;
}

// Whether a box would reach a learner: a platform that opens, and not one that draws
// without a screen (where a box would wait for an answer that never comes).
bool boxSeen() {
    const std::optional<std::string>& platform = platformInUse();
    return platform && !lumina::display::drawsWithoutScreen(*platform);
}

int refuse(int argc, char** argv, const std::string& message) {
    std::fprintf(stderr, "lumina: %s\n", message.c_str());
    if (boxSeen()) {
        setenv("QT_QPA_PLATFORM", platformInUse()->c_str(), 1);
        QApplication application(argc, argv);
        // Closed or destroyed from outside, the box ends as its OK does, and so the launcher.
        tk::WindowLife::install();
        QTranslator qtTexts; // the box's button in Japanese
        if (qtTexts.load(QStringLiteral("qtbase_ja"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&qtTexts);
        QMessageBox::critical(nullptr, QStringLiteral("ルミナ"), QString::fromStdString(message));
    }
    return 1;
}

// The system's reason, in the words the program uses for it.
std::string systemReason(int error) {
    return tk::systemReason(error).toStdString();
}

// Why `folder` could not be made ready, with the entry that stopped it when that is another. A
// folder that cannot be made where its parent is there (in /proc, say) is said to be so: the system
// calls it missing.
std::string failureReason(const fs::filesystem_error& failure, const fs::path& folder) {
    const int error = failure.code().value();
    std::error_code ignored;
    const std::string reason =
        error == ENOENT && fs::is_directory(failure.path1().parent_path(), ignored)
            ? "この場所には新しいフォルダーを作れません。"
            : systemReason(error);
    return failure.path1() == folder ? reason : failure.path1().string() + "\n" + reason;
}

// The folder to run in, prepared; or the message that says why there is none.
struct Folder {
    fs::path path;
    std::optional<std::string> refusal;
};

Folder namedFolder(const std::string& name) {
    std::error_code error;
    const fs::path folder = name.empty() ? fs::path() : fs::absolute(name, error);
    if (folder.empty() || !holdsCourse(folder)) return {folder, noCourseMessage(folder)};
    try {
        ensureSaveFolder(folder);
    } catch (const fs::filesystem_error& e) {
        return {folder, unpreparedMessage(folder, failureReason(e, folder))};
    }
    return {folder, std::nullopt};
}

Folder learnersOwnFolder(const fs::path& course) {
    if (!holdsCourse(course)) return {course, noCourseMessage(course)};
    const char* const xdgDataHome = std::getenv("XDG_DATA_HOME");
    const char* const home = std::getenv("HOME");
    const std::optional<fs::path> own = learnerFolder(xdgDataHome, home);
    if (!own) return {fs::path(), noHomeMessage(xdgDataHome, home)};
    const fs::path folder = *own;
    try {
        prepareLearnerFolder(folder, course);
    } catch (const fs::filesystem_error& e) {
        return {folder, unpreparedMessage(folder, failureReason(e, folder))};
    }
    // A course folder the learner replaced with a copy of their own may be incomplete.
    if (!holdsCourse(folder)) return {folder, noCourseMessage(folder)};
    return {folder, std::nullopt};
}

int start(int argc, char** argv) {
    std::optional<std::string> named;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--data" && i + 1 < argc) {
            named = argv[++i];
        } else if (argument == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    // Installed as bin/lumina beside the program's and the course's folders.
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path program = (bin / LUMINA_PROGRAM_FROM_BIN).lexically_normal();
    const fs::path course = (bin / LUMINA_COURSE_FROM_BIN).lexically_normal();

    const Folder folder = named ? namedFolder(*named) : learnersOwnFolder(course);
    if (folder.refusal) return refuse(argc, argv, *folder.refusal);
    const std::optional<std::string>& platform = platformInUse();
    if (!platform) return refuse(argc, argv, lumina::display::noDesktopMessage());
    setenv("QT_QPA_PLATFORM", platform->c_str(), 1);
    // The program's data folder is its current directory.
    if (chdir(folder.path.c_str()) != 0)
        return refuse(argc, argv, unpreparedMessage(folder.path, systemReason(errno)));
    char* const programArguments[] = {const_cast<char*>(program.c_str()), nullptr};
    execv(program.c_str(), programArguments);
    return refuse(argc, argv,
                  "ルミナを始められません。\nプログラムを起動できません:\n" + program.string() +
                      "\n" + systemReason(errno) +
                      "\nルミナをインストールし直してから、もう一度始めてください。");
}

} // namespace

int main(int argc, char** argv) {
    // Whatever the folders hold, the learner reads why nothing starts; nothing aborts.
    try {
        return start(argc, argv);
    } catch (const fs::filesystem_error& failure) {
        return refuse(argc, argv,
                      "ルミナを始められません。\n" + failure.path1().string() + "\n" +
                          systemReason(failure.code().value()));
    } catch (const std::exception&) {
        return refuse(argc, argv,
                      "ルミナを始められません。\n予期しないエラーが起きました。"
                      "もう一度始めてください。");
    }
}
