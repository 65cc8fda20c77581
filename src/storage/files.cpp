#include "storage/files.h"

#include "storage/file_error.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tk::files {

namespace {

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

// The names in the folder at `folder`, "." and ".." left out; none when it cannot be read.
std::vector<QByteArray> entriesOf(const Place& folder) {
    std::vector<QByteArray> entries;
    const int fd = ::openat(folder.at(), folder.systemName(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return entries;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return entries;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") entries.push_back(name);
    }
    ::closedir(listing);
    return entries;
}

bool statOf(const Place& place, struct stat& info, int flags = 0) {
    return ::fstatat(place.at(), place.systemName(), &info, flags) == 0;
}

// The entry of `folder` named `name`, matched exactly or else without regard to case.
Place findEntry(const Place& folder, const QByteArray& name) {
    Place exact = folder.child(name);
    struct stat info {};
    if (statOf(exact, info, AT_SYMLINK_NOFOLLOW)) return exact;
    const QString wanted = QFile::decodeName(name);
    for (const QByteArray& entry : entriesOf(folder)) {
        if (QFile::decodeName(entry).compare(wanted, Qt::CaseInsensitive) == 0)
            return folder.child(entry);
    }
    return exact;
}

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
bool writeInPlace(const Place& target, const QByteArray& data, const QString& path) {
    FileDescriptor file(
        ::openat(target.at(), target.systemName(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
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

bool isTemporaryOf(const QByteArray& entry, const QByteArray& fileName) {
    const QByteArray prefix = fileName + kTemporaryInfix;
    if (!entry.startsWith(prefix) || entry.size() != prefix.size() + kTemporaryUnique) return false;
    return std::all_of(entry.begin() + prefix.size(), entry.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// The file a save of `path` writes: where a symbolic link at `path` leads, through any chain
// of links, so that the link stays a link and its target gets the new content.
struct SaveTarget {
    Place place;
    bool exists = false;
    struct stat info {}; // of the file, when it exists
    int errorNumber = 0; // why the links could not be followed (ELOOP for a loop)
    bool isRegular() const { return exists && S_ISREG(info.st_mode); }
};

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

SaveTarget findSaveTarget(const Place& place) {
    SaveTarget target{place};
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        if (!statOf(target.place, target.info, AT_SYMLINK_NOFOLLOW)) {
            if (errno != ENOENT) target.errorNumber = errno;
            return target;
        }
        if (!S_ISLNK(target.info.st_mode)) {
            target.exists = true;
            return target;
        }
        QByteArray link(PATH_MAX, '\0');
        const ssize_t length = ::readlinkat(target.place.at(), target.place.systemName(),
                                            link.data(), size_t(link.size()));
        if (length < 0) {
            target.errorNumber = errno;
            return target;
        }
        link.truncate(length);
        // A link that names a whole path leads out of the folder; messages still name the
        // file the learner knows.
        if (link.startsWith('/'))
            target.place = Place(nullptr, link, place.shown);
        else
            target.place =
                Place(target.place.folder, target.place.parent().child(link).name, place.shown);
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
void takeOwnerOf(int fd, const Place& folder) {
    struct stat info {};
    if (statOf(folder, info)) keepOwner(fd, info);
}

// Whether `fd` is still the file named `place`: another copy of the program may have removed
// the name, or a save renamed it.
bool stillNamed(int fd, const Place& place) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && statOf(place, named) && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// `name` followed by kTemporaryUnique letters and digits drawn at random.
QByteArray temporaryName(const QByteArray& name) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray unique(kTemporaryUnique, '0');
    for (char& c : unique)
        c = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return name + kTemporaryInfix + unique;
}

// Creates the temporary file of a save of `target` and locks it; `temporary` takes its place.
// The lock lives as long as any descriptor of the file is open and dies with the process,
// so a locked temporary file is a save in progress, never a killed save's leftover.
// Returns the descriptor, or -1 with errno set.
int createLockedTemporary(const Place& target, Place& temporary) {
    for (;;) {
        temporary = Place(target.folder, temporaryName(target.name), target.shown);
        const int fd = ::openat(temporary.at(), temporary.systemName(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return -1;
        // A file system without locks saves as before; its leftovers are never removed.
        if (::flock(fd, LOCK_EX) != 0 || stillNamed(fd, temporary)) return fd;
        // Another copy took the file for a leftover between its making and the lock.
        ::close(fd);
    }
}

// Removes a temporary file of a save unless a save holds it.
void removeIfAbandoned(const Place& place) {
    FileDescriptor file(
        ::openat(place.at(), place.systemName(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;
    if (stillNamed(file.get(), place)) ::unlinkat(place.at(), place.systemName(), 0);
}

void syncFolder(const Place& folder) {
    int fd = ::openat(folder.at(), folder.systemName(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// How many copies of one damaged file may share a second's name.
constexpr int kMaxCopies = 99;

[[noreturn]] void throwReadFailure(const Place& place, const ReadResult& result, qsizetype limit) {
    throw Error(readFailureReport(place, result, limit));
}

QByteArray readOrThrow(const Place& place, qsizetype limit, Extent extent) {
    ReadResult result = readFile(place, limit, extent);
    if (!result.ok()) throwReadFailure(place, result, limit);
    return std::move(result.bytes);
}

} // namespace

Place resolve(const std::shared_ptr<const Folder>& base, std::string_view relativePath) {
    Place place(base);
    const QByteArray relative(relativePath.data(), qsizetype(relativePath.size()));
    for (const QByteArray& part : relative.split('\\')) {
        if (!part.isEmpty()) place = findEntry(place, part);
    }
    return place;
}

bool exists(const Place& place) {
    struct stat info {};
    // ENOTDIR: a file stands where a folder of the path should be.
    return statOf(place, info) || (errno != ENOENT && errno != ENOTDIR);
}

QString readFailureReport(const Place& place, const ReadResult& result, qsizetype limit) {
    const QString& path = place.shown;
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

QByteArray readAll(const Place& place, qsizetype limit) {
    return readOrThrow(place, limit, Extent::Whole);
}

QByteArray readAtMost(const Place& place, qsizetype limit) {
    return readOrThrow(place, limit, Extent::Prefix);
}

namespace {

// The n-th set-aside name of `place`: its name, the suffix, and "-n" from the second on.
Place asideName(const Place& place, const QString& suffix, int n) {
    return place.withSuffix(suffix + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()));
}

// Gives the file at `place` the first free name of the set-aside names; returns it as shown.
QString renameAside(const Place& place, const QString& suffix) {
    for (int n = 1;; ++n) {
        const Place aside = asideName(place, suffix, n);
        if (::renameat2(place.at(), place.systemName(), aside.at(), aside.systemName(),
                        RENAME_NOREPLACE) == 0) {
            syncFolder(aside.parent());
            return aside.shown;
        }
        if (errno != EEXIST || n == kMaxCopies)
            throwFileError(QStringLiteral("ファイルの名前を変更"), place.shown, errno);
    }
}

} // namespace

QString setAside(const Place& place, const QString& suffix, qsizetype limit) {
    const QString& path = place.shown;
    ReadResult failure;
    FileDescriptor source(openRegularFile(place, failure));
    if (source.get() < 0) throwReadFailure(place, failure, 0);
    struct stat info {};
    if (::fstat(source.get(), &info) != 0)
        throwFileError(QStringLiteral("ファイルを開くことが"), path, errno);
    if (info.st_size > limit) return renameAside(place, suffix);
    Place copyPlace = place;
    const QString& copyPath = copyPlace.shown;
    int copyFd = -1;
    for (int n = 1; copyFd < 0; ++n) {
        copyPlace = asideName(place, suffix, n);
        copyFd = ::openat(copyPlace.at(), copyPlace.systemName(),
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
        ::unlinkat(copyPlace.at(), copyPlace.systemName(), 0);
        throw;
    }
    syncFolder(copyPlace.parent());
    return copyPath;
}

void ensureFolder(const Place& place) {
    if (::mkdirat(place.at(), place.systemName(), 0755) != 0) {
        if (errno != EEXIST) throwFileError(QStringLiteral("フォルダを作成"), place.shown, errno);
        return;
    }
    giveFolderOwner(place);
}

void giveFolderOwner(const Place& place) {
    const FileDescriptor made(
        ::openat(place.at(), place.systemName(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (made.get() >= 0) takeOwnerOf(made.get(), place.parent());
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

bool isReadOnly(const Place& place) {
    struct stat info {};
    return statOf(place, info) && S_ISREG(info.st_mode) && !(info.st_mode & S_IWUSR);
}

void makeWritable(const Place& place) {
    struct stat info {};
    if (!statOf(place, info))
        throwFileError(QStringLiteral("ファイルの属性を読むことが"), place.shown, errno);
    if (::fchmodat(place.at(), place.systemName(), (info.st_mode & 07777) | S_IWUSR, 0) != 0)
        throwFileError(QStringLiteral("ファイルを書き込み可能にすることが"), place.shown, errno);
}

int writeBlocker(const Place& place) {
    const SaveTarget target = findSaveTarget(place);
    if (target.errorNumber) return target.errorNumber;
    if (target.exists && !target.isRegular()) return EPERM;
    const Place written = target.exists ? target.place : target.place.parent();
    return ::faccessat(written.at(), written.systemName(), W_OK, 0) == 0 ? 0 : errno;
}

bool remove(const Place& place) {
    return ::unlinkat(place.at(), place.systemName(), 0) == 0;
}

void replaceAtomically(const Place& place, const QByteArray& data) {
    const QString& path = place.shown;
    const SaveTarget target = findSaveTarget(place);
    if (target.errorNumber)
        throwFileError(QStringLiteral("ファイルを置き換えることが"), path, target.errorNumber);
    if (target.exists && !target.isRegular())
        throwFileProblem(QStringLiteral("ファイルを置き換えることが"), path,
                         QStringLiteral("通常のファイルではないため、書き込みません。"));
    Place temporary = target.place;
    FileDescriptor file(createLockedTemporary(target.place, temporary));
    if (file.get() < 0) {
        const int error = errno;
        // A folder that takes no new file while the file itself takes writes.
        if ((error == EACCES || error == EPERM) && target.exists &&
            writeInPlace(target.place, data, path))
            return;
        throwFileError(QStringLiteral("ファイルを作成"), path, error);
    }
    // Holds the lock from the close until the rename has taken the temporary name away.
    const FileDescriptor lock(::dup(file.get()));
    try {
        if (target.exists)
            keepOwner(file.get(), target.info);
        else
            takeOwnerOf(file.get(), target.place.parent());
        ::fchmod(file.get(), target.exists ? target.info.st_mode & 07777 : 0644);
        writeAll(file.get(), data, path);
        if (::fsync(file.get()) != 0)
            throwFileError(QStringLiteral("ファイルに書き込むことが"), path, errno);
        if (!file.close()) throwFileError(QStringLiteral("ファイルを閉じることが"), path, errno);
        if (::renameat(temporary.at(), temporary.systemName(), target.place.at(),
                       target.place.systemName()) != 0)
            throwFileError(QStringLiteral("ファイルを置き換えることが"), path, errno);
    } catch (...) {
        ::unlinkat(temporary.at(), temporary.systemName(), 0);
        throw;
    }
    syncFolder(target.place.parent());
}

void removeLeftoverTemporaries(const Place& place) {
    const Place target = findSaveTarget(place).place;
    const Place folder = target.parent();
    for (const QByteArray& entry : entriesOf(folder)) {
        if (isTemporaryOf(entry, target.fileName())) removeIfAbandoned(folder.child(entry));
    }
}

} // namespace tk::files
