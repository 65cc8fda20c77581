/*
 * Makes a uniquely named directory and holds it open, so that its files are reached through the
 * descriptor's /proc entry instead of a name that is not valid UTF-8.
 */
#include "support/temporary_folder.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace testing_support {

TemporaryFolder::TemporaryFolder() {
    QByteArray pattern =
        QFile::encodeName(QDir::tempPath()) + "/\xff\xfe lumina \xe5\xad\xa6\xe7\xbf\x92-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place; when it fails, fd_ stays -1.
    if (!::mkdtemp(pattern.data())) return;
    systemPath_ = pattern;
    fd_ = ::open(systemPath_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

TemporaryFolder::~TemporaryFolder() {
    if (fd_ < 0) return;
    // Empties the folder through its text name; the folder itself goes by its own.
    QDir(path()).removeRecursively();
    ::close(fd_);
    ::rmdir(systemPath_.constData());
}

QString TemporaryFolder::path() const {
    return QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fd_);
}

QString TemporaryFolder::shownPath() const {
    return QFile::decodeName(systemPath_);
}

} // namespace testing_support
