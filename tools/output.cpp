/*
 * Writes files and folders for the tools, leaving a file that already holds the wanted bytes
 * untouched.
 */
#include "tools/output.h"

#include "storage/files.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace lumina::data {

bool writeIfChanged(const QString& path, const QByteArray& bytes) {
    QFile existing(path);
    // Comparing sizes first spares reading a file that must differ; one that cannot be opened is
    // written.
    if (existing.open(QIODevice::ReadOnly) && existing.size() == bytes.size() &&
        existing.readAll() == bytes)
        return false;
    tk::files::replaceAtomically(path, bytes);
    return true;
}

void makeFolder(const QString& path) {
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot create the folder " + path.toStdString());
}

} // namespace lumina::data
