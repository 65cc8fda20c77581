// The reading of a file the program does not own, on any bytes and any kind of entry under
// the name: the first byte chooses what stands there (a file, a link to it, a FIFO, a
// folder, a link in a loop, a link to /dev/zero, a link that leads nowhere), the next two a
// limit, the rest is the file's content. A regular file, or a link to one, gives its content
// up to the limit (whole, or refused as too large); anything else fails at once, never
// blocks and gives no bytes.
#include "storage/file_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace tk::files;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

enum Kind { File, LinkToFile, Fifo, Folder, Loop, LinkToDevice, Dangling, kKinds };

// Puts an entry of `kind` at `path`, with `content` where a file is involved.
void make(Kind kind, const QString& path, const QString& file, const QByteArray& content) {
    QFile out(file);
    check(out.open(QIODevice::WriteOnly) && out.write(content) == content.size());
    out.close();
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case File:
        check(QFile::rename(file, path));
        break;
    case LinkToFile:
        check(QFile::link(file, path));
        break;
    case Fifo:
        check(::mkfifo(name.constData(), 0600) == 0);
        break;
    case Folder:
        check(QDir().mkdir(path));
        break;
    case Loop:
        check(QFile::link(path, path));
        break;
    case LinkToDevice:
        check(QFile::link(QStringLiteral("/dev/zero"), path));
        break;
    case Dangling:
    case kKinds:
        check(QFile::link(path + QStringLiteral(".nowhere"), path));
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    static const QTemporaryDir dir;
    check(dir.isValid());
    const Kind kind = Kind(data[0] % kKinds);
    const qsizetype limit = data[1] | data[2] << 8;
    const QByteArray content(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
    const QString path = dir.filePath(QStringLiteral("entry"));
    const QString file = dir.filePath(QStringLiteral("content"));
    make(kind, path, file, content);

    const ReadResult prefix = readFile(path, limit, Extent::Prefix);
    const ReadResult whole = readFile(path, limit, Extent::Whole);
    if (kind == File || kind == LinkToFile) {
        check(prefix.ok() && prefix.bytes == content.left(limit));
        if (content.size() <= limit)
            check(whole.ok() && whole.bytes == content);
        else
            check(whole.failure == ReadFailure::TooLarge && whole.bytes.isEmpty());
    } else {
        for (const ReadResult& refused : {prefix, whole})
            check(!refused.ok() && refused.failure != ReadFailure::TooLarge &&
                  refused.bytes.isEmpty());
    }

    QDir(path).removeRecursively();
    QFile::remove(path);
    QFile::remove(file);
    return 0;
}
