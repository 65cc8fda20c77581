/*
 * Reads a folder of numbered lesson files into chapters and picks sentences out of them by line
 * arithmetic. readCourse() keeps every line as it stands without checking the layout; a missing
 * sentence shows up only when englishSentence() is asked for it, and a character outside CP932
 * only in lessonFile().
 */
#include "tools/course.h"

#include "storage/files.h"
#include "text/codec.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

namespace lumina::data {

namespace {

Chapter readChapter(const QString& folder, const QString& fileName, int number) {
    const QByteArray bytes =
        tk::files::readAll(folder + QLatin1Char('/') + fileName, tk::files::limits::kLessonFile);
    Chapter chapter{number, fileName, {}};
    for (const std::string& line : tk::files::splitLines(bytes.toStdString()))
        chapter.lines.append(QString::fromStdString(line));
    return chapter;
}

// An error at a line of a chapter, located as editors count lines (the first is 1).
std::runtime_error lineError(const Chapter& chapter, qsizetype line, const std::string& what) {
    return std::runtime_error(chapter.fileName.toStdString() + ":" + std::to_string(line + 1) +
                              ": " + what);
}

} // namespace

std::vector<Chapter> readCourse(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists()) throw std::runtime_error("no course folder " + folder.toStdString());
    // No leading zero is accepted, so c1.txt and c01.txt cannot both claim chapter 1.
    static const QRegularExpression name(QStringLiteral("^c([1-9][0-9]*)\\.txt$"));
    std::vector<Chapter> course;
    for (const QString& fileName : dir.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = name.match(fileName);
        if (match.hasMatch())
            course.push_back(readChapter(folder, fileName, match.captured(1).toInt()));
    }
    // The folder lists by name, which puts c10.txt before c2.txt.
    std::sort(course.begin(), course.end(),
              [](const Chapter& a, const Chapter& b) { return a.number < b.number; });
    return course;
}

int sentenceNumber(int chapter, int index) {
    // Sentence 4 of chapter 3 is 2 x 10 + 4 = 24.
    return (chapter - 1) * kSentencesPerChapter + index;
}

QString englishSentence(const Chapter& chapter, int index) {
    const int line = kLinesPerSentence * index - 2; // after the number and the translation
    if (line >= chapter.lines.size() || chapter.lines[line].trimmed().isEmpty())
        throw lineError(chapter, line, "no English sentence " + std::to_string(index));
    return chapter.lines[line];
}

QString spokenSentence(const Chapter& chapter, int index) {
    // value() gives an empty string past the end, so a missing number line has no marker and falls
    // through to englishSentence(), which throws with the file and line.
    const QString numberLine = chapter.lines.value(kLinesPerSentence * index - 4);
    const qsizetype at = numberLine.indexOf(kSpokenFormMarker);
    if (at < 0) return englishSentence(chapter, index);
    return numberLine.mid(at + kSpokenFormMarker.size());
}

QByteArray lessonFile(const Chapter& chapter) {
    QByteArray out;
    for (qsizetype i = 0; i < chapter.lines.size(); ++i) {
        bool ok = false;
        const std::string bytes = tk::toCp932(chapter.lines[i], &ok);
        if (!ok)
            throw lineError(chapter, i,
                            "a character that CP932 cannot hold: " +
                                chapter.lines[i].toStdString());
        out.append(bytes.data(), qsizetype(bytes.size()));
        out.append("\r\n");
    }
    return out;
}

} // namespace lumina::data
