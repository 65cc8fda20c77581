// Files under the program's data folder, reached by names relative to the folder it holds.
#pragma once

#include "storage/file_reader.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tk::files {

// The folder joined with a fixed relative path written with backslashes, such as
// "\savedata\save.dat". Each part that does not exist as spelled is looked up again
// without regard to case, because data folders copied from the program's earlier
// platform may spell "Text\C1.TXT".
Place resolve(const std::shared_ptr<const Folder>& base, std::string_view relativePath);

// Whether something is there to read under the name: a file, or anything else that is not a
// missing file (a folder, a FIFO, a link in a loop), which a read then reports. A link that
// leads nowhere counts as missing.
bool exists(const Place& place);

// The whole file, at most `limit` bytes (file_reader.h); throws an Error naming the file and
// the reason when it cannot be read, is not a regular file or holds more.
QByteArray readAll(const Place& place, qsizetype limit);

// The file's first `limit` bytes, or all of it when it is shorter; errors as readAll.
QByteArray readAtMost(const Place& place, qsizetype limit);

// What the learner reads about a read of `place` with `limit` that failed as `result` says.
QString readFailureReport(const Place& place, const ReadResult& result, qsizetype limit);

// Copies the file at `place` byte for byte to a new file beside it, named as it followed by
// `suffix` (and "-2", "-3"... when that name is taken), with the file's mode and, where the
// system allows, its owner. Returns the copy's path as shown; throws an Error when no whole copy
// could be made, and then leaves none. A file over `limit`, its kind's limit, is never
// copied: it is renamed so, and stays as it is when its folder does not allow that.
QString setAside(const Place& place, const QString& suffix, qsizetype limit);

// Creates the folder when it is missing; throws an Error when it cannot.
void ensureFolder(const Place& place);

// New files and folders take the owner and group of the folder they are made in, where the
// system lets the program set them (when it runs as root): a program started once by root
// on a learner's data folder leaves nothing there that the learner cannot save over. A save
// that makes its file, and ensureFolder, do so; this does it for `place`, just made.
void giveFolderOwner(const Place& place);

// Lines of a byte text. A line ends at CR LF, a lone CR or a lone LF; no CP932 trail byte
// is ever one of those bytes, so no character is split. A final line end opens no line.
std::vector<std::string> splitLines(std::string_view bytes);

// Whether a regular file (or the one a link leads to) lacks the owner's write bit, and giving
// it back with the other bits kept. Nothing else is ever made writable: a link to a device
// must leave the device as it is.
bool isReadOnly(const Place& place);
void makeWritable(const Place& place);

// 0 when a save of `place` can be written: the file it replaces (where a link there leads)
// takes writes, or, when there is none yet, its folder does; otherwise the system's error
// number that stops the save.
int writeBlocker(const Place& place);

// Deletes the file; returns false when it could not.
bool remove(const Place& place);

// Writes `data` as the whole new content of `place` so that the file is either the old
// one or the new one, never a mixture: a temporary file in the same folder is written,
// flushed to disk and renamed over `path`. On failure the temporary file is removed,
// the old file stays as it was, and an Error naming the file and the reason is thrown.
// The new file keeps the old one's mode and, where the system allows, its owner and group.
// When `place` is a symbolic link, the file it leads to is replaced so, in that file's
// folder, and the link stays. Only a regular file is replaced: a link that leads to a
// device, a folder or another link in a loop is refused. When the folder takes no new file
// but the file itself takes writes, the file is written in place.
void replaceAtomically(const Place& place, const QByteArray& data);

// Removes the temporary files that replaceAtomically left for `place` when the program was
// killed in the middle of it. A save that another copy of the program is making keeps its
// temporary file.
void removeLeftoverTemporaries(const Place& place);

} // namespace tk::files
