// lumina [--data FOLDER]
//
// Starts the installed trainer inside a data folder: the learner's own one
// ($XDG_DATA_HOME/lumina, prepared here on the installed course) or the folder named with
// --data. When there is nothing to start on, it says why in a message box, which is what a
// learner who started it from the menu sees, and on standard error, and exits with 1.
// Unless QT_QPA_PLATFORM says otherwise, it asks for the X11 platform wherever an X server
// is there (XWayland too): the windows place themselves, which Wayland does not let a
// program do.
#include "learner_folder.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace lumina::launch;

const char* const kUsage =
    "使い方: lumina [--data フォルダー]\n"
    "  --data フォルダー  このフォルダー（text、onsei、bmp、savedata）で学習する\n";

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

bool hasDisplay() {
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

// Whether the X server that DISPLAY names takes connections: a local display's socket is
// tried as the X library tries it (the abstract name, then the file); a display on another
// host is taken on trust.
bool xServerReachable() {
    const char* display = std::getenv("DISPLAY");
    if (!display || display[0] != ':') return display && *display;
    const std::string number = std::string(display + 1).substr(0, std::strcspn(display + 1, "."));
    const std::string path = "/tmp/.X11-unix/X" + number;
    for (const bool abstract : {true, false}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path + (abstract ? 1 : 0), path.c_str(),
                     sizeof address.sun_path - 2);
        const socklen_t length =
            socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool connected =
            fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
        if (fd >= 0) close(fd);
        if (connected) return true;
    }
    return false;
}

// Whether Qt can open a window on the platform it will use: X11, asked for by name or
// chosen below, only where its X server answers; with no platform named, a Wayland display
// too. A DISPLAY whose server is gone (a desktop that ended, a stale setting) has none, and
// Qt would abort with a message of its own.
bool desktopUsable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return std::strcmp(platform, "xcb") != 0 || xServerReachable();
    return isSet("WAYLAND_DISPLAY") || xServerReachable();
}

const char* const kNoDisplay = "ルミナを始められません。\n"
                               "画面（X11 または Wayland のデスクトップ）が見つかりません"
                               "（環境変数 DISPLAY も WAYLAND_DISPLAY も設定されていません）。";

std::string noDesktopMessage() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return kNoDisplay;
    return std::string("ルミナを始められません。\n画面に接続できません"
                       "（環境変数 DISPLAY が指す X サーバー ") +
           display + " が応答しません）。";
}

// Whether a box would reach a learner: a desktop to show it on, and no platform named
// that draws without a screen (where a box would wait for an answer that never comes).
bool boxSeen() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool screenless = platform && (std::strcmp(platform, "offscreen") == 0 ||
                                         std::strcmp(platform, "minimal") == 0);
    return !screenless && hasDisplay() && desktopUsable();
}

int refuse(int argc, char** argv, const std::string& message) {
    std::fprintf(stderr, "lumina: %s\n", message.c_str());
    if (boxSeen()) {
        QApplication application(argc, argv);
        QTranslator qtTexts; // the box's button in Japanese
        if (qtTexts.load(QStringLiteral("qtbase_ja"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&qtTexts);
        QMessageBox::critical(nullptr, QStringLiteral("ルミナ"), QString::fromStdString(message));
    }
    return 1;
}

std::string systemReason(int error) {
    return std::strerror(error);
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
        return {folder, unpreparedMessage(folder, e.code().message())};
    }
    return {folder, std::nullopt};
}

Folder learnersOwnFolder(const fs::path& course) {
    if (!holdsCourse(course)) return {course, noCourseMessage(course)};
    const std::optional<fs::path> own =
        learnerFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!own) return {fs::path(), noHomeMessage()};
    const fs::path folder = *own;
    try {
        prepareLearnerFolder(folder, course);
    } catch (const fs::filesystem_error& e) {
        return {folder, unpreparedMessage(folder, e.code().message())};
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
    if (!desktopUsable()) return refuse(argc, argv, noDesktopMessage());
    if (!isSet("QT_QPA_PLATFORM") && xServerReachable()) setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The program's data folder is its current directory.
    if (chdir(folder.path.c_str()) != 0)
        return refuse(argc, argv, unpreparedMessage(folder.path, systemReason(errno)));
    char* const programArguments[] = {const_cast<char*>(program.c_str()), nullptr};
    execv(program.c_str(), programArguments);
    return refuse(argc, argv,
                  "ルミナを始められません。\nプログラムを起動できません:\n" + program.string() +
                      "\n（" + systemReason(errno) + "）");
}

} // namespace

int main(int argc, char** argv) {
    // Whatever the folders hold, the learner reads why nothing starts; nothing aborts.
    try {
        return start(argc, argv);
    } catch (const std::exception& error) {
        return refuse(argc, argv,
                      std::string("ルミナを始められません。\n（") + error.what() + "）");
    }
}
