// Files under the program's base folder (the current directory at start).
#pragma once

#include "storage/file_reader.h"

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace tk::files {

// The base folder joined with a fixed relative path written with backslashes, such as
// "\savedata\save.dat". Each part that does not exist as spelled is looked up again
// without regard to case, because data folders copied from the program's earlier
// platform may spell "Text\C1.TXT".
QString resolve(const QString& base, std::string_view relativePath);

// Whether something is there to read under the name: a file, or anything else that is not a
// missing file (a folder, a FIFO, a link in a loop), which a read then reports. A link that
// leads nowhere counts as missing.
bool exists(const QString& path);

// The whole file, at most `limit` bytes (file_reader.h); throws an Error naming the file and
// the reason when it cannot be read, is not a regular file or holds more.
QByteArray readAll(const QString& path, qsizetype limit);

// The file's first `limit` bytes, or all of it when it is shorter; errors as readAll.
QByteArray readAtMost(const QString& path, qsizetype limit);

// What the learner reads about a read of `path` with `limit` that failed as `result` says.
QString readFailureReport(const QString& path, const ReadResult& result, qsizetype limit);

// Copies the file at `path` byte for byte to a new file beside it, named `path` followed by
// `suffix` (and "-2", "-3"... when that name is taken), with the file's mode and, where the
// system allows, its owner. Returns the copy's path; throws an Error when no whole copy
// could be made, and then leaves none. A file over `limit`, its kind's limit, is never
// copied: it is renamed so, and stays as it is when its folder does not allow that.
QString setAside(const QString& path, const QString& suffix, qsizetype limit);

// Creates the folder when it is missing; throws an Error when it cannot.
void ensureFolder(const QString& path);

// New files and folders take the owner and group of the folder they are made in, where the
// system lets the program set them (when it runs as root): a program started once by root
// on a learner's data folder leaves nothing there that the learner cannot save over. A save
// that makes its file, and ensureFolder, do so; this does it for `path`, just made.
void giveFolderOwner(const QByteArray& path);

// Lines of a byte text. A line ends at CR LF, a lone CR or a lone LF; no CP932 trail byte
// is ever one of those bytes, so no character is split. A final line end opens no line.
std::vector<std::string> splitLines(std::string_view bytes);

// Whether a regular file (or the one a link leads to) lacks the owner's write bit, and giving
// it back with the other bits kept. Nothing else is ever made writable: a link to a device
// must leave the device as it is.
bool isReadOnly(const QString& path);
void makeWritable(const QString& path);

// 0 when a save of `path` can be written: the file it replaces (where a link at `path` leads)
// takes writes, or, when there is none yet, its folder does; otherwise the system's error
// number that stops the save.
int writeBlocker(const QString& path);

// Deletes the file; returns false when it could not.
bool remove(const QString& path);

// Writes `data` as the whole new content of `path` so that the file is either the old
// one or the new one, never a mixture: a temporary file in the same folder is written,
// flushed to disk and renamed over `path`. On failure the temporary file is removed,
// the old file stays as it was, and an Error naming `path` and the reason is thrown.
// The new file keeps the old one's mode and, where the system allows, its owner and group.
// When `path` is a symbolic link, the file it leads to is replaced so, in that file's
// folder, and the link stays. Only a regular file is replaced: a link that leads to a
// device, a folder or another link in a loop is refused. When the folder takes no new file
// but the file itself takes writes, the file is written in place.
void replaceAtomically(const QString& path, const QByteArray& data);

// Removes the temporary files that replaceAtomically left for `path` when the program was
// killed in the middle of it. A save that another copy of the program is making keeps its
// temporary file.
void removeLeftoverTemporaries(const QString& path);

} // namespace tk::files
