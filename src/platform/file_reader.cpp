#include "platform/file_reader.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tk::files {

int openRegularFile(const QString& path, ReadResult& failure) {
    // Without O_NONBLOCK the open of a FIFO waits for a writer that never comes.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
    return fd;
}

ReadResult readFile(const QString& path, qsizetype limit, Extent extent) {
    ReadResult result;
    const int fd = openRegularFile(path, result);
    if (fd < 0) return result;
    // One byte past the limit tells a file that is too large from one that fits exactly.
    const qsizetype wanted = extent == Extent::Whole ? limit + 1 : limit;
    struct stat info {};
    // Room for the whole file at once: growing by each read would copy it over and over.
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        result.bytes.reserve(std::min<qsizetype>(wanted, qsizetype(info.st_size)));
    char buffer[65536];
    while (result.bytes.size() < wanted) {
        const qsizetype chunk =
            std::min<qsizetype>(qsizetype(sizeof buffer), wanted - result.bytes.size());
        const ssize_t got = ::read(fd, buffer, size_t(chunk));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            result = ReadResult{QByteArray(), ReadFailure::Read, errno};
            break;
        }
        if (got == 0) break;
        result.bytes.append(buffer, got);
    }
    ::close(fd);
    if (result.ok() && result.bytes.size() > limit) result = {QByteArray(), ReadFailure::TooLarge};
    return result;
}

} // namespace tk::files
