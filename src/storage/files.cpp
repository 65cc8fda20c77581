#include "storage/files.h"

#include "storage/file_error.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tk::files {

namespace {

// The entry of `folder` named `name`, matched exactly or else without regard to case.
QString findEntry(const QString& folder, const QString& name) {
    QString exact = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(exact)) return exact;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return folder + QLatin1Char('/') + entry;
    }
    return exact;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded.
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

void writeAll(int fd, const QByteArray& data, const QString& path) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        ssize_t written = ::write(fd, p, size_t(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0)
            throwFileError(QStringLiteral("ファイルに書き込むことが"), path,
                           written < 0 ? errno : ENOSPC);
        p += written;
        left -= written;
    }
}

// Writes `data` over the file itself, for a folder that takes no new file: a kill in the
// middle leaves a mixture, but a save of the same size never leaves a short file. False
// when the file does not take writes either.
bool writeInPlace(const QByteArray& target, const QByteArray& data, const QString& path) {
    FileDescriptor file(::open(target.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    writeAll(file.get(), data, path);
    if (::ftruncate(file.get(), off_t(data.size())) != 0 || ::fsync(file.get()) != 0)
        throwFileError(QStringLiteral("ファイルに書き込むことが"), path, errno);
    if (!file.close()) throwFileError(QStringLiteral("ファイルを閉じることが"), path, errno);
    return true;
}

// A save's temporary file is named "<file>.saving-XXXXXX", the X filled by mkstemp with
// letters and digits; no other file has such a name.
constexpr char kTemporaryInfix[] = ".saving-";
constexpr int kTemporaryUnique = 6;

bool isTemporaryOf(const QString& entry, const QString& fileName) {
    const QString prefix = fileName + QLatin1String(kTemporaryInfix);
    if (!entry.startsWith(prefix) || entry.size() != prefix.size() + kTemporaryUnique) return false;
    for (QChar c : QStringView(entry).mid(prefix.size())) {
        if (c.unicode() >= 0x80 || !c.isLetterOrNumber()) return false;
    }
    return true;
}

// The file a save of `path` writes: where a symbolic link at `path` leads, through any chain
// of links, so that the link stays a link and its target gets the new content.
struct SaveTarget {
    QByteArray path;
    bool exists = false;
    struct stat info {}; // of the file, when it exists
    int errorNumber = 0; // why the links could not be followed (ELOOP for a loop)
    bool isRegular() const { return exists && S_ISREG(info.st_mode); }
};

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

SaveTarget findSaveTarget(const QString& path) {
    SaveTarget target;
    target.path = QFile::encodeName(path);
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        if (::lstat(target.path.constData(), &target.info) != 0) {
            if (errno != ENOENT) target.errorNumber = errno;
            return target;
        }
        if (!S_ISLNK(target.info.st_mode)) {
            target.exists = true;
            return target;
        }
        QByteArray link(PATH_MAX, '\0');
        const ssize_t length =
            ::readlink(target.path.constData(), link.data(), size_t(link.size()));
        if (length < 0) {
            target.errorNumber = errno;
            return target;
        }
        link.truncate(length);
        if (!link.startsWith('/')) {
            const qsizetype slash = target.path.lastIndexOf('/');
            link.prepend(slash < 0 ? QByteArray("./") : target.path.left(slash + 1));
        }
        target.path = link;
    }
    target.errorNumber = ELOOP;
    return target;
}

// Gives `fd` the owner and group of the file it replaces, or the group alone where only that
// is allowed; a learner's own program may change neither, which is no failure.
void keepOwner(int fd, const struct stat& replaced) {
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) == 0) return;
    if (::fchown(fd, uid_t(-1), replaced.st_gid) != 0) {
        // The file stays with whoever runs the program, as any new file would.
    }
}

// Gives `fd`, a file or folder just made in `folder`, the folder's owner and group.
void takeOwnerOf(int fd, const QByteArray& folder) {
    struct stat info {};
    if (::stat(folder.constData(), &info) == 0) keepOwner(fd, info);
}

// Whether `fd` is still the file named `path`: another copy of the program may have removed
// the name, or a save renamed it.
bool stillNamed(int fd, const QByteArray& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Creates the temporary file of a save from `name` ("...XXXXXX", filled in) and locks it.
// The lock lives as long as any descriptor of the file is open and dies with the process,
// so a locked temporary file is a save in progress, never a killed save's leftover.
// Returns the descriptor, or -1 with errno set.
int createLockedTemporary(QByteArray& name) {
    const QByteArray pattern = name;
    for (;;) {
        name = pattern;
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        // A file system without locks saves as before; its leftovers are never removed.
        if (::flock(fd, LOCK_EX) != 0 || stillNamed(fd, name)) return fd;
        // Another copy took the file for a leftover between its making and the lock.
        ::close(fd);
    }
}

// Removes a temporary file of a save unless a save holds it.
void removeIfAbandoned(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    FileDescriptor file(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;
    if (stillNamed(file.get(), name)) ::unlink(name.constData());
}

void syncFolder(const QString& folder) {
    int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The folder part of a path.
QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// How many copies of one damaged file may share a second's name.
constexpr int kMaxCopies = 99;

[[noreturn]] void throwReadFailure(const QString& path, const ReadResult& result, qsizetype limit) {
    throw Error(readFailureReport(path, result, limit));
}

QByteArray readOrThrow(const QString& path, qsizetype limit, Extent extent) {
    ReadResult result = readFile(path, limit, extent);
    if (!result.ok()) throwReadFailure(path, result, limit);
    return std::move(result.bytes);
}

} // namespace

QString resolve(const QString& base, std::string_view relativePath) {
    QString path = base;
    const QStringList parts =
        QString::fromLatin1(relativePath.data(), qsizetype(relativePath.size()))
            .split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        path = findEntry(path, part);
    return path;
}

bool exists(const QString& path) {
    struct stat info {};
    // ENOTDIR: a file stands where a folder of the path should be.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ||
           (errno != ENOENT && errno != ENOTDIR);
}

QString readFailureReport(const QString& path, const ReadResult& result, qsizetype limit) {
    const QString open = QStringLiteral("ファイルを開くことが");
    const QString read = QStringLiteral("ファイルを読み込むことが");
    switch (result.failure) {
    case ReadFailure::Open:
        return fileProblemText(open, path, systemReason(result.errorNumber));
    case ReadFailure::NotAFile:
        return fileProblemText(open, path,
                               result.errorNumber
                                   ? systemReason(result.errorNumber)
                                   : QStringLiteral("通常のファイルではありません。"));
    case ReadFailure::TooLarge:
        return fileProblemText(
            read, path, QStringLiteral("ファイルが大きすぎます（%1 バイトまで）。").arg(limit));
    case ReadFailure::Read:
    case ReadFailure::None:
        break;
    }
    return fileProblemText(read, path, systemReason(result.errorNumber));
}

QByteArray readAll(const QString& path, qsizetype limit) {
    return readOrThrow(path, limit, Extent::Whole);
}

QByteArray readAtMost(const QString& path, qsizetype limit) {
    return readOrThrow(path, limit, Extent::Prefix);
}

namespace {

// Gives the file at `path` the first free name of the set-aside names; returns it.
QString renameAside(const QString& path, const QString& suffix) {
    const QByteArray from = QFile::encodeName(path);
    for (int n = 1;; ++n) {
        const QString aside = path + suffix + (n > 1 ? QStringLiteral("-%1").arg(n) : QString());
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(aside).constData(),
                        RENAME_NOREPLACE) == 0) {
            syncFolder(QFileInfo(aside).absolutePath());
            return aside;
        }
        if (errno != EEXIST || n == kMaxCopies)
            throwFileError(QStringLiteral("ファイルの名前を変更"), path, errno);
    }
}

} // namespace

QString setAside(const QString& path, const QString& suffix, qsizetype limit) {
    ReadResult failure;
    FileDescriptor source(openRegularFile(path, failure));
    if (source.get() < 0) throwReadFailure(path, failure, 0);
    struct stat info {};
    if (::fstat(source.get(), &info) != 0)
        throwFileError(QStringLiteral("ファイルを開くことが"), path, errno);
    if (info.st_size > limit) return renameAside(path, suffix);
    QString copyPath;
    int copyFd = -1;
    for (int n = 1; copyFd < 0; ++n) {
        copyPath = path + suffix + (n > 1 ? QStringLiteral("-%1").arg(n) : QString());
        copyFd = ::open(QFile::encodeName(copyPath).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (copyFd < 0 && (errno != EEXIST || n == kMaxCopies))
            throwFileError(QStringLiteral("ファイルを作成"), copyPath, errno);
    }
    FileDescriptor copy(copyFd);
    try {
        keepOwner(copy.get(), info);
        ::fchmod(copy.get(), info.st_mode & 07777);
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throwFileError(QStringLiteral("ファイルを読み込むことが"), path, errno);
            if (got == 0) break;
            writeAll(copy.get(), QByteArray::fromRawData(buffer, got), copyPath);
        }
        if (::fsync(copy.get()) != 0 || !copy.close())
            throwFileError(QStringLiteral("ファイルに書き込むことが"), copyPath, errno);
    } catch (...) {
        ::unlink(QFile::encodeName(copyPath).constData());
        throw;
    }
    syncFolder(QFileInfo(copyPath).absolutePath());
    return copyPath;
}

void ensureFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0755) != 0) {
        if (errno != EEXIST) throwFileError(QStringLiteral("フォルダを作成"), path, errno);
        return;
    }
    giveFolderOwner(name);
}

void giveFolderOwner(const QByteArray& path) {
    const FileDescriptor made(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (made.get() >= 0) takeOwnerOf(made.get(), folderOf(path));
}

std::vector<std::string> splitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    // The next CR and the next LF, each found by a whole-buffer search and looked for
    // again only once passed.
    const auto next = [&](std::size_t from, char c) {
        const std::size_t at = bytes.find(c, from);
        return at == std::string_view::npos ? bytes.size() : at;
    };
    std::size_t cr = next(0, '\r');
    std::size_t lf = next(0, '\n');
    for (std::size_t start = 0; start < bytes.size();) {
        if (cr < start) cr = next(start, '\r');
        if (lf < start) lf = next(start, '\n');
        const std::size_t end = std::min(cr, lf);
        lines.emplace_back(bytes.substr(start, end - start));
        start = end + (end == cr && end + 1 == lf ? 2 : 1);
    }
    return lines;
}

bool isReadOnly(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           !(info.st_mode & S_IWUSR);
}

void makeWritable(const QString& path) {
    struct stat info {};
    QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &info) != 0)
        throwFileError(QStringLiteral("ファイルの属性を読むことが"), path, errno);
    if (::chmod(name.constData(), (info.st_mode & 07777) | S_IWUSR) != 0)
        throwFileError(QStringLiteral("ファイルを書き込み可能にすることが"), path, errno);
}

int writeBlocker(const QString& path) {
    const SaveTarget target = findSaveTarget(path);
    if (target.errorNumber) return target.errorNumber;
    if (target.exists && !target.isRegular()) return EPERM;
    const QByteArray written = target.exists ? target.path : folderOf(target.path);
    return ::access(written.constData(), W_OK) == 0 ? 0 : errno;
}

bool remove(const QString& path) {
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

void replaceAtomically(const QString& path, const QByteArray& data) {
    const SaveTarget target = findSaveTarget(path);
    if (target.errorNumber)
        throwFileError(QStringLiteral("ファイルを置き換えることが"), path, target.errorNumber);
    if (target.exists && !target.isRegular())
        throwFileProblem(QStringLiteral("ファイルを置き換えることが"), path,
                         QStringLiteral("通常のファイルではないため、書き込みません。"));
    QByteArray temporary = target.path + kTemporaryInfix + QByteArray(kTemporaryUnique, 'X');
    FileDescriptor file(createLockedTemporary(temporary));
    if (file.get() < 0) {
        const int error = errno;
        // A folder that takes no new file while the file itself takes writes.
        if ((error == EACCES || error == EPERM) && target.exists &&
            writeInPlace(target.path, data, path))
            return;
        throwFileError(QStringLiteral("ファイルを作成"), path, error);
    }
    // Holds the lock from the close until the rename has taken the temporary name away.
    const FileDescriptor lock(::dup(file.get()));
    try {
        if (target.exists)
            keepOwner(file.get(), target.info);
        else
            takeOwnerOf(file.get(), folderOf(target.path));
        ::fchmod(file.get(), target.exists ? target.info.st_mode & 07777 : 0644);
        writeAll(file.get(), data, path);
        if (::fsync(file.get()) != 0)
            throwFileError(QStringLiteral("ファイルに書き込むことが"), path, errno);
        if (!file.close()) throwFileError(QStringLiteral("ファイルを閉じることが"), path, errno);
        if (::rename(temporary.constData(), target.path.constData()) != 0)
            throwFileError(QStringLiteral("ファイルを置き換えることが"), path, errno);
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    syncFolder(QFile::decodeName(folderOf(target.path)));
}

void removeLeftoverTemporaries(const QString& path) {
    const QFileInfo target(QFile::decodeName(findSaveTarget(path).path));
    const QDir folder = target.absoluteDir();
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (isTemporaryOf(entry, target.fileName())) removeIfAbandoned(folder.filePath(entry));
    }
}

} // namespace tk::files
