#include "platform/files.h"

#include "platform/errors.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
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

// The file a save of `path` replaces: where a symbolic link at `path` leads, through any
// chain of links, so that the link stays a link and its target gets the new content.
QString saveTarget(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink()) return path;
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? info.symLinkTarget() : target;
}

// The mode a saved file gets: that of the file it replaces, else read-write for its owner
// and readable for others.
mode_t modeOfSave(const QByteArray& target) {
    struct stat info {};
    return ::stat(target.constData(), &info) == 0 ? info.st_mode & 07777 : 0644;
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
    return QFileInfo(path).isFile();
}

QByteArray readAll(const QString& path) {
    return readAtMost(path, std::numeric_limits<qsizetype>::max());
}

QByteArray readAtMost(const QString& path, qsizetype limit) {
    FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY));
    if (file.get() < 0) throwFileError(QStringLiteral("ファイルを開くことが"), path, errno);
    QByteArray data;
    // Room for the whole file and the read that finds its end, read straight into it:
    // growing or copying by each read would copy it over and over.
    struct stat info;
    if (::fstat(file.get(), &info) == 0 && info.st_size > 0)
        data.reserve(std::min<qsizetype>(limit, qsizetype(info.st_size) + 1));
    while (data.size() < limit) {
        const qsizetype at = data.size();
        const qsizetype room = data.capacity() > at ? data.capacity() - at : 65536;
        const qsizetype wanted = std::min<qsizetype>(room, limit - at);
        data.resize(at + wanted);
        const ssize_t got = ::read(file.get(), data.data() + at, size_t(wanted));
        const int error = errno;
        data.resize(at + std::max<ssize_t>(got, 0));
        if (got < 0 && error == EINTR) continue;
        if (got < 0) throwFileError(QStringLiteral("ファイルを読み込むことが"), path, error);
        if (got == 0) break;
    }
    return data;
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
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && !(info.st_mode & S_IWUSR);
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
    const QString target = saveTarget(path);
    for (const QString& written : {target, QFileInfo(target).absolutePath()}) {
        if (::access(QFile::encodeName(written).constData(), W_OK) != 0) return errno;
    }
    return 0;
}

bool remove(const QString& path) {
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

void replaceAtomically(const QString& path, const QByteArray& data) {
    const QByteArray target = QFile::encodeName(saveTarget(path));
    QByteArray temporary = target + kTemporaryInfix + QByteArray(kTemporaryUnique, 'X');
    FileDescriptor file(createLockedTemporary(temporary));
    if (file.get() < 0) throwFileError(QStringLiteral("ファイルを作成"), path, errno);
    // Holds the lock from the close until the rename has taken the temporary name away.
    const FileDescriptor lock(::dup(file.get()));
    try {
        ::fchmod(file.get(), modeOfSave(target));
        writeAll(file.get(), data, path);
        if (::fsync(file.get()) != 0)
            throwFileError(QStringLiteral("ファイルに書き込むことが"), path, errno);
        if (!file.close()) throwFileError(QStringLiteral("ファイルを閉じることが"), path, errno);
        if (::rename(temporary.constData(), target.constData()) != 0)
            throwFileError(QStringLiteral("ファイルを置き換えることが"), path, errno);
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    syncFolder(QFileInfo(QFile::decodeName(target)).absolutePath());
}

void removeLeftoverTemporaries(const QString& path) {
    const QFileInfo target(saveTarget(path));
    const QDir folder = target.absoluteDir();
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (isTemporaryOf(entry, target.fileName())) removeIfAbandoned(folder.filePath(entry));
    }
}

} // namespace tk::files
