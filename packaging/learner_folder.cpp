#include "learner_folder.h"

#include "storage/files.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <random>
#include <vector>

namespace lumina::launch {

namespace {

constexpr const char* kCourseFolders[] = {"text", "onsei", "bmp"};

bool sameCaseless(const std::string& a, const std::string& b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The entry of `folder` named `name` in any letter case, if there is one.
std::optional<fs::path> findCaseless(const fs::path& folder, const std::string& name) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (sameCaseless(entry.path().filename().string(), name)) return entry.path();
    return std::nullopt;
}

// Whether a link's target is a folder of an installed course: .../lumina/course/<name>.
bool leadsToInstalledCourse(const fs::path& target, const std::string& name) {
    const fs::path course = target.parent_path();
    return target.filename() == name && course.filename() == "course" &&
           course.parent_path().filename() == "lumina";
}

// Makes the link `at` → `target`; a link there already, made by another start meanwhile,
// is as good.
void makeLink(const fs::path& target, const fs::path& at) {
    std::error_code error;
    fs::create_directory_symlink(target, at, error);
    if (error && !(error == std::errc::file_exists && fs::is_symlink(fs::symlink_status(at))))
        throw fs::filesystem_error("cannot link the course", target, at, error);
}

void linkCourseFolder(const fs::path& folder, const fs::path& course, const std::string& name) {
    const fs::path wanted = course / name;
    const std::optional<fs::path> existing = findCaseless(folder, name);
    if (!existing) {
        makeLink(wanted, folder / name);
        return;
    }
    if (!fs::is_symlink(*existing)) return; // the learner's own copy
    const fs::path target = fs::read_symlink(*existing);
    if (target == wanted || !leadsToInstalledCourse(target, name)) return;
    // Swapped in one step, so that no start-up ever sees the folder without it; the fresh
    // link's name is this start's own, so that another start swapping too never takes it.
    const fs::path fresh =
        folder / (name + ".new-" + std::to_string(std::random_device{}() & 0xFFFFFF));
    fs::create_directory_symlink(wanted, fresh);
    std::error_code error;
    fs::rename(fresh, *existing, error);
    if (!error) return;
    std::error_code ignored;
    fs::remove(fresh, ignored);
    throw fs::filesystem_error("cannot link the course", fresh, *existing, error);
}

// Makes `folder` and every folder above it that is missing, each taking the owner and group
// of the folder it is made in: run by root for a learner whose ~/.local is not there yet,
// none of them is left to root.
void makeFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code unknown; // a folder that cannot be looked at is made, and says why
    for (fs::path at = folder; at.has_relative_path() && !fs::exists(at, unknown);
         at = at.parent_path())
        missing.push_back(at);
    for (auto at = missing.rbegin(); at != missing.rend(); ++at)
        if (fs::create_directory(*at)) tk::files::giveFolderOwner(at->c_str());
}

bool holdsFile(const fs::path& folder, const std::string& subfolder, const std::string& file) {
    const std::optional<fs::path> inner = findCaseless(folder, subfolder);
    if (!inner) return false;
    const std::optional<fs::path> found = findCaseless(*inner, file);
    if (!found) return false;
    std::error_code error;
    const fs::file_status status = fs::status(*found, error);
    return fs::is_regular_file(status) || (error && error != std::errc::no_such_file_or_directory);
}

} // namespace

std::optional<fs::path> learnerFolder(const char* xdgDataHome, const char* home) {
    if (xdgDataHome && fs::path(xdgDataHome).is_absolute()) return fs::path(xdgDataHome) / "lumina";
    if (home && fs::path(home).is_absolute()) return fs::path(home) / ".local/share/lumina";
    return std::nullopt;
}

void prepareLearnerFolder(const fs::path& folder, const fs::path& course) {
    makeFolders(folder);
    for (const char* name : kCourseFolders)
        linkCourseFolder(folder, course, name);
    ensureSaveFolder(folder);
}

bool holdsCourse(const fs::path& folder) {
    return holdsFile(folder, "text", "c1.txt") && holdsFile(folder, "bmp", "bg.bmp");
}

void ensureSaveFolder(const fs::path& folder) {
    const std::optional<fs::path> existing = findCaseless(folder, "savedata");
    // create_directory leaves a folder that another start made meanwhile as it is.
    if (!existing) {
        if (fs::create_directory(folder / "savedata"))
            tk::files::giveFolderOwner((folder / "savedata").c_str());
    } else if (!fs::is_directory(*existing)) {
        throw fs::filesystem_error("savedata is no folder", *existing,
                                   std::make_error_code(std::errc::not_a_directory));
    }
}

std::string noCourseMessage(const fs::path& folder) {
    return "ルミナを始められません。\n"
           "教材のフォルダー（text、onsei、bmp）が次の場所に見つかりません:\n" +
           folder.string();
}

namespace {

// What is wrong with the environment variable `name` as a folder: unset, empty or relative.
std::string asFolder(const char* name, const char* value) {
    if (!value) return std::string("環境変数 ") + name + " が設定されていません";
    if (!*value) return std::string("環境変数 ") + name + " が空です";
    return std::string("環境変数 ") + name + " の値 " + value + " が絶対パスではありません";
}

} // namespace

std::string noHomeMessage(const char* xdgDataHome, const char* home) {
    return "ルミナを始められません。\n"
           "学習の記録を置くフォルダーが決められません（" +
           asFolder("HOME", home) + "。" + asFolder("XDG_DATA_HOME", xdgDataHome) +
           "）。\n"
           "HOME にホームフォルダーの絶対パスを設定してから、もう一度始めてください。";
}

std::string unpreparedMessage(const fs::path& folder, const std::string& reason) {
    return "ルミナを始められません。\n"
           "学習の記録を置くフォルダーを用意できません:\n" +
           folder.string() + "\n" + reason +
           "\nフォルダーの場所と権限を確かめてから、もう一度始めてください。";
}

} // namespace lumina::launch
