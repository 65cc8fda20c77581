// The folder the trainer runs in when it is installed: the learner's own copy of the data
// folder, with the installed course linked in and a private savedata/.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lumina::launch {

namespace fs = std::filesystem;

// $XDG_DATA_HOME/lumina, or ~/.local/share/lumina when XDG_DATA_HOME is unset, empty or
// not absolute (a relative value must be ignored). Either argument may be null. Nothing
// when neither names an absolute folder: a folder under the current directory would be
// made wherever the program happened to be started.
std::optional<fs::path> learnerFolder(const char* xdgDataHome, const char* home);

// Makes `folder` a data folder on `course`: text/, onsei/ and bmp/ become links to the
// course's folders, and savedata/ is created when missing. A folder made here takes the
// owner and group of the folder it is made in, where the system allows. What the learner owns stays
// as it is: savedata/ and its files, and a real folder (not a link) in place of a course folder. A
// link that leads to another installed course (the program was installed elsewhere since) is
// pointed at this one. Two starts that prepare the folder at once both succeed. Throws
// fs::filesystem_error.
void prepareLearnerFolder(const fs::path& folder, const fs::path& course);

// Whether `folder` holds a course the program can run: text/c1.txt and bmp/bg.bmp, in any
// letter case, as a data folder copied from another system may spell them. An entry that is
// there but cannot be followed (a link in a loop) counts: the program reports it by name.
bool holdsCourse(const fs::path& folder);

// Creates savedata/ in a data folder named by the learner, unless one is there in any letter
// case. Throws fs::filesystem_error, with ENOTDIR when what is there is no folder.
void ensureSaveFolder(const fs::path& folder);

// The message shown when `folder` holds no course, in Japanese (UTF-8).
std::string noCourseMessage(const fs::path& folder);
// The message shown when `folder` cannot be made ready; `reason` says why, in Japanese.
std::string unpreparedMessage(const fs::path& folder, const std::string& reason);
// The message shown when neither HOME nor XDG_DATA_HOME names a folder: which is unset,
// empty or not absolute. Either argument may be null.
std::string noHomeMessage(const char* xdgDataHome, const char* home);

} // namespace lumina::launch
