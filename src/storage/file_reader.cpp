#include "storage/file_reader.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tk::files {

namespace {
// What a read takes at a time once the file has outgrown the room its size promised.
constexpr qsizetype kReadChunk = 65536;
} // namespace

std::shared_ptr<const Folder> Folder::open(const QByteArray& path, const QString& shown) {
    const char* name = path.isEmpty() ? "." : path.constData();
    int fd = ::open(name, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    const bool readable = fd >= 0;
    if (!readable) fd = ::open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return std::shared_ptr<const Folder>(new Folder(fd, readable, shown));
}

Folder::~Folder() {
    if (fd_ >= 0) ::close(fd_);
}

Place::Place(const QString& path) : name(QFile::encodeName(path)), shown(path) {
    if (name.isEmpty()) name = ".";
}

Place::Place(const char* path) : name(path), shown(QFile::decodeName(name)) {
    if (name.isEmpty()) name = ".";
}

Place::Place(std::shared_ptr<const Folder> folder_, const QByteArray& name_, const QString& shown_)
    : folder(std::move(folder_)), name(name_.isEmpty() ? QByteArray(".") : name_), shown(shown_) {}

Place::Place(const std::shared_ptr<const Folder>& folder_)
    : Place(folder_, ".", folder_->shown()) {}

Place Place::child(const QByteArray& entry) const {
    const QByteArray joined = name == "." ? entry : name + (name.endsWith('/') ? "" : "/") + entry;
    return Place(folder, joined, shown + QLatin1Char('/') + QFile::decodeName(entry));
}

Place Place::withSuffix(const QString& suffix) const {
    return Place(folder, name + QFile::encodeName(suffix), shown + suffix);
}

Place Place::parent() const {
    const qsizetype slash = name.lastIndexOf('/');
    const qsizetype shownSlash = shown.lastIndexOf(QLatin1Char('/'));
    const QString shownParent = shownSlash <= 0 ? shown : shown.left(shownSlash);
    if (slash < 0) return Place(folder, ".", shownParent);
    return Place(folder, slash == 0 ? QByteArray("/") : name.left(slash), shownParent);
}

QByteArray Place::fileName() const {
    return name.mid(name.lastIndexOf('/') + 1);
}

int openRegularFile(const Place& place, ReadResult& failure, qint64* size) {
    // Without O_NONBLOCK the open of a FIFO waits for a writer that never comes.
    const int fd =
        ::openat(place.at(), place.systemName(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        failure.failure = ReadFailure::Open;
        failure.errorNumber = errno;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        failure.failure = ReadFailure::NotAFile;
        failure.errorNumber = S_ISDIR(info.st_mode) ? EISDIR : 0;
        ::close(fd);
        return -1;
    }
    if (size) *size = info.st_size;
    return fd;
}

ReadResult readFile(const Place& place, qsizetype limit, Extent extent) {
    ReadResult result;
    qint64 size = 0;
    const int fd = openRegularFile(place, result, &size);
    if (fd < 0) return result;
    // One byte past the limit tells a file that is too large from one that fits exactly.
    const qsizetype wanted = extent == Extent::Whole ? limit + 1 : limit;
    // Room for the whole file and the read that finds its end, read straight into it:
    // growing or copying by each read would copy it over and over.
    if (size > 0) result.bytes.reserve(std::min<qsizetype>(wanted, qsizetype(size) + 1));
    while (result.bytes.size() < wanted) {
        const qsizetype at = result.bytes.size();
        const qsizetype room =
            result.bytes.capacity() > at ? result.bytes.capacity() - at : kReadChunk;
        const qsizetype chunk = std::min<qsizetype>(room, wanted - at);
        result.bytes.resize(at + chunk);
        const ssize_t got = ::read(fd, result.bytes.data() + at, size_t(chunk));
        const int error = errno;
        result.bytes.resize(at + std::max<ssize_t>(got, 0));
        if (got < 0 && error == EINTR) continue;
        if (got < 0) {
            result = ReadResult{QByteArray(), ReadFailure::Read, error};
            break;
        }
        if (got == 0) break;
    }
    ::close(fd);
    if (result.ok() && result.bytes.size() > limit) result = {QByteArray(), ReadFailure::TooLarge};
    return result;
}

} // namespace tk::files
