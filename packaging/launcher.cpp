// lumina [--data FOLDER]
//
// Starts the installed trainer inside a data folder: the learner's own one
// ($XDG_DATA_HOME/lumina, prepared here on the installed course) or the folder named with
// --data. When there is nothing to start on, it says why in a message box, which is what a
// learner who started it from the menu sees, and on standard error, and exits with 1.
#include "learner_folder.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace lumina::launch;

const char* const kUsage =
    "使い方: lumina [--data フォルダー]\n"
    "  --data フォルダー  このフォルダー（text、onsei、bmp、savedata）で学習する\n";

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

int refuse(int argc, char** argv, const std::string& message) {
    std::fprintf(stderr, "lumina: %s\n", message.c_str());
    if (hasDisplay()) {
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

Folder namedFolder(const fs::path& folder) {
    if (!holdsCourse(folder)) return {folder, noCourseMessage(folder)};
    try {
        ensureSaveFolder(folder);
    } catch (const fs::filesystem_error& e) {
        return {folder, unpreparedMessage(folder, e.code().message())};
    }
    return {folder, std::nullopt};
}

Folder learnersOwnFolder(const fs::path& course) {
    if (!holdsCourse(course)) return {course, noCourseMessage(course)};
    const fs::path folder = learnerFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    try {
        prepareLearnerFolder(folder, course);
    } catch (const fs::filesystem_error& e) {
        return {folder, unpreparedMessage(folder, e.code().message())};
    }
    // A course folder the learner replaced with a copy of their own may be incomplete.
    if (!holdsCourse(folder)) return {folder, noCourseMessage(folder)};
    return {folder, std::nullopt};
}

} // namespace

int main(int argc, char** argv) {
    std::optional<fs::path> named;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--data" && i + 1 < argc) {
            named = fs::absolute(argv[++i]);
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
    // The program's data folder is its current directory.
    if (chdir(folder.path.c_str()) != 0)
        return refuse(argc, argv, unpreparedMessage(folder.path, systemReason(errno)));
    char* const programArguments[] = {const_cast<char*>(program.c_str()), nullptr};
    execv(program.c_str(), programArguments);
    return refuse(argc, argv,
                  "ルミナを始められません。\nプログラムを起動できません:\n" + program.string() +
                      "\n（" + systemReason(errno) + "）");
}
