/*
 * Loads the chapter files once and hands their lines to the checks by role. courseSources() keeps
 * the files, roleOf() tells a line's role from its index alone, and linesOf() and sentences()
 * build on both. A SourceLine points into the kept files, which stay unchanged after loading.
 */
#include "course_source.h"

#include <QFile>
#include <optional>

namespace course_check {

namespace {

std::optional<SourceFile> readSource(int number) {
    SourceFile file{number, QStringLiteral("c%1.txt").arg(number), {}, {}};
    QFile source(courseFolder() + QLatin1Char('/') + file.name);
    if (!source.open(QIODevice::ReadOnly)) return std::nullopt;
    file.bytes = source.readAll();
    QByteArray body = file.bytes;
    // Cuts one LF only, so a blank last line still counts as a line.
    if (body.endsWith('\n')) body.chop(1);
    for (const QByteArray& line : body.split('\n'))
        file.lines.append(QString::fromUtf8(line));
    return file;
}

} // namespace

QString courseFolder() {
    return QStringLiteral(LUMINA_COURSE_DIR);
}

const std::vector<SourceFile>& courseSources() {
    static const std::vector<SourceFile> files = [] {
        std::vector<SourceFile> read;
        for (int number = 1; number <= kChapterFiles; ++number) {
            // A missing file is skipped, so go by a file's number, not its place here.
            if (std::optional<SourceFile> file = readSource(number))
                read.push_back(std::move(*file));
        }
        return read;
    }();
    return files;
}

Role roleOf(int lineIndex) {
    if (lineIndex == 0) return Role::Title;
    constexpr Role kSentenceRoles[] = {Role::Number, Role::Translation, Role::English, Role::Point,
                                       Role::Point};
    // Index 12 gives 11 % 5 = 1, a translation.
    return kSentenceRoles[(lineIndex - 1) % 5];
}

std::string SourceLine::where() const {
    return str(file->name) + ":" + std::to_string(index + 1);
}

std::vector<SourceLine> linesOf(Role role) {
    std::vector<SourceLine> lines;
    for (const SourceFile& file : courseSources()) {
        for (int i = 0; i < file.lines.size(); ++i) {
            if (roleOf(i) == role) lines.push_back({&file, i, file.lines[i]});
        }
    }
    return lines;
}

std::vector<Sentence> sentences() {
    std::vector<Sentence> all;
    for (const SourceLine& english : linesOf(Role::English)) {
        const QStringList& lines = english.file->lines;
        all.push_back({english,
                       lines.value(english.index - 1),
                       {lines.value(english.index + 1), lines.value(english.index + 2)}});
    }
    return all;
}

} // namespace course_check
