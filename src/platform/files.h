// Files under the program's base folder (the current directory at start).
#pragma once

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

bool exists(const QString& path);

// The whole file; throws an Error naming the file and the reason when it cannot be read.
QByteArray readAll(const QString& path);

// The file's first `limit` bytes, or all of it when it is shorter; errors as readAll.
QByteArray readAtMost(const QString& path, qsizetype limit);

// Lines of a byte text. A line ends at CR LF, a lone CR or a lone LF; no CP932 trail byte
// is ever one of those bytes, so no character is split. A final line end opens no line.
std::vector<std::string> splitLines(std::string_view bytes);

// Whether the owner's write bit is missing, and giving it back with the other bits kept.
bool isReadOnly(const QString& path);
void makeWritable(const QString& path);

// 0 when the file a save replaces (where a link at `path` leads) and its folder both take
// writes; otherwise the system's error number that stops the save.
int writeBlocker(const QString& path);

// Deletes the file; returns false when it could not.
bool remove(const QString& path);

// Writes `data` as the whole new content of `path` so that the file is either the old
// one or the new one, never a mixture: a temporary file in the same folder is written,
// flushed to disk and renamed over `path`. On failure the temporary file is removed,
// the old file stays as it was, and an Error naming `path` and the reason is thrown.
// The new file keeps the old one's mode. When `path` is a symbolic link, the file it
// leads to is replaced so, in that file's folder, and the link stays.
void replaceAtomically(const QString& path, const QByteArray& data);

// Removes the temporary files that replaceAtomically left for `path` when the program was
// killed in the middle of it. A save that another copy of the program is making keeps its
// temporary file.
void removeLeftoverTemporaries(const QString& path);

} // namespace tk::files
