// Reading a file the program does not own. Such a file may be anything a learner's disk
// holds under the expected name: a FIFO, a device, a link to /dev/zero, a file of any size.
// It is opened without blocking, accepted only when it is a regular file, and read no
// further than a limit its kind sets. The layer needs nothing but Qt Core and throws
// nothing, so that the sound player's thread reads the server's cookie through it too.
#pragma once

#include <QByteArray>
#include <QString>
#include <fcntl.h>
#include <memory>

namespace tk::files {

// A folder opened once, as a directory, and held for the life of whatever keeps it: the
// files under it are opened, made, renamed and locked by names relative to it, so that its
// own path, whatever bytes it is spelled with, is never turned into text and back.
class Folder {
public:
    // Opens the folder at `path`, the bytes the system knows it by ("." is the current
    // folder); `shown` is how messages name it. A folder the program may enter but not read
    // is held all the same, though it cannot be listed or locked. One that cannot be opened
    // at all leaves every file under it failing to open, with the reason.
    static std::shared_ptr<const Folder> open(const QByteArray& path, const QString& shown);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    int descriptor() const { return fd_; }
    // Whether it was opened for reading: only then can it be listed and locked.
    bool readable() const { return readable_; }
    const QString& shown() const { return shown_; }

private:
    Folder(int fd, bool readable, const QString& shown)
        : fd_(fd), readable_(readable), shown_(shown) {}
    int fd_;
    bool readable_;
    QString shown_;
};

// A file or folder the program reaches: a name relative to a folder it holds, or, without
// one, a path as the system takes it (absolute, or relative to the current folder).
// `shown` is the path the learner knows, for messages only; it is never opened.
struct Place {
    Place(const QString& path); // NOLINT: any path the program names outright is a place
    // A path as the system's bytes, which need not be text.
    Place(const char* path); // NOLINT
    Place(std::shared_ptr<const Folder> folder, const QByteArray& name, const QString& shown);
    // The folder itself.
    explicit Place(const std::shared_ptr<const Folder>& folder);

    int at() const { return folder ? folder->descriptor() : AT_FDCWD; }
    const char* systemName() const { return name.constData(); }
    // The entry `entry` inside this folder.
    Place child(const QByteArray& entry) const;
    // This place's name followed by `suffix`, beside it.
    Place withSuffix(const QString& suffix) const;
    // The folder this place is in.
    Place parent() const;
    // The last part of the name.
    QByteArray fileName() const;

    std::shared_ptr<const Folder> folder;
    QByteArray name; // never empty: "." is the folder itself
    QString shown;
};

// How much of a file a reader takes. Each kind of outside file has its own limit, well above
// what the course or the program ever writes, so that nothing a learner's disk holds can make
// the program read without end or fill its memory.
namespace limits {
// save.dat is exactly one record; a longer file is read up to the record and the rest ignored.
constexpr qsizetype kSaveFile = 17956;
// fs.dat: one label's stream, some 300 bytes as written; a caption of a few lines and the
// properties another writer adds stay far below 64 KiB.
constexpr qsizetype kFontFile = 64 * 1024;
// text/cN.txt: a chapter of some 3 KB; only its first 51 lines are used.
constexpr qsizetype kLessonFile = 1024 * 1024;
// bmp/*.bmp: the largest, the 800 × 600 background at 24 bits, is 1.4 MB; a 2048 × 2048
// picture at 32 bits fits.
constexpr qsizetype kBitmap = 16 * 1024 * 1024 + 1024;
// onsei/*.wav: a voice of some seconds at 16 kHz is under 300 KB; this holds a minute and a
// half of CD-quality stereo.
constexpr qsizetype kVoice = 16 * 1024 * 1024;
} // namespace limits

// What kept a file from being read.
enum class ReadFailure {
    None,
    Open,     // the system refused to open it (errorNumber says why)
    NotAFile, // a folder, FIFO, device or socket in place of a file
    Read,     // a read failed (errorNumber says why)
    TooLarge, // the file holds more than the limit and only a whole file would do
};

// Whether a file longer than the limit is read up to it, or refused.
enum class Extent { Prefix, Whole };

struct ReadResult {
    QByteArray bytes; // what was read; empty unless failure is None
    ReadFailure failure = ReadFailure::None;
    int errorNumber = 0;
    bool ok() const { return failure == ReadFailure::None; }
};

// Reads the file at `place` (a link is followed) up to `limit` bytes.
ReadResult readFile(const Place& place, qsizetype limit, Extent extent);

// The descriptor of the file at `place` opened for reading without blocking and checked to be
// a regular file, its size in `size` when given, or -1 with the failure set. The caller
// closes it.
int openRegularFile(const Place& place, ReadResult& failure, qint64* size = nullptr);

} // namespace tk::files
