// A data folder made from the built course for a program started in a test: the lesson
// files and bitmaps copied in, an empty savedata/, and no voices (such a program is silent).
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

namespace testing_support {

// Returns false when a file could not be copied.
inline bool copyBuiltCourseWithoutVoices(const QString& builtData, const QDir& to) {
    for (const char* folder : {"text", "bmp"}) {
        const QDir source(builtData + "/" + folder);
        QDir().mkpath(to.filePath(folder));
        for (const QString& file : source.entryList(QDir::Files))
            if (!QFile::copy(source.filePath(file), to.filePath(folder + QString("/") + file)))
                return false;
    }
    return QDir().mkpath(to.filePath("savedata"));
}

} // namespace testing_support
