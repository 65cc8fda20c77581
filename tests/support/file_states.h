// States of files and folders that a learner's disk may have and a test must set up and
// take back: an immutable file, a folder that takes no new file.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

// Sets the immutable flag of a file or folder for the life of the guard, where the file
// system and the user's rights allow it (root may, and root alone).
class Immutable {
public:
    explicit Immutable(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY)) {
        int flags = 0;
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return;
        flags |= FS_IMMUTABLE_FL;
        set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~Immutable() {
        int flags = 0;
        if (set_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool set() const { return set_; }

private:
    int fd_;
    bool set_ = false;
};

// A folder that takes no new file while the files in it take writes: immutable for root,
// who ignores the mode bits, and without its write bit for anyone else.
class ClosedFolder {
public:
    explicit ClosedFolder(const QString& path) : path_(QFile::encodeName(path)), immutable_(path) {
        if (!immutable_.set()) ::chmod(path_.constData(), 0555);
    }
    ~ClosedFolder() { ::chmod(path_.constData(), 0755); }
    ClosedFolder(const ClosedFolder&) = delete;
    ClosedFolder& operator=(const ClosedFolder&) = delete;
    // Whether a new file really cannot be made in it.
    bool closed() const {
        const QByteArray probe = path_ + "/probe";
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) return true;
        ::close(fd);
        ::unlink(probe.constData());
        return false;
    }

private:
    QByteArray path_;
    Immutable immutable_;
};

} // namespace testing_support
