// The sample course's source files as the checks read them: raw bytes and UTF-8 lines,
// so that a check can name the file and line of every fault it finds.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace course_check {

constexpr int kChapterFiles = 50;
constexpr int kLinesPerFile = 51;

struct SourceFile {
    int number = 0; // N of cN.txt
    QString name;
    QByteArray bytes;
    QStringList lines; // split at LF; a final LF opens no line
};

QString courseFolder();

// c1.txt ... c50.txt, those that exist, read once.
const std::vector<SourceFile>& courseSources();

// What a line of a chapter file holds: the title, then five lines per sentence.
enum class Role { Title, Number, Translation, English, Point };
Role roleOf(int lineIndex);

struct SourceLine {
    const SourceFile* file;
    int index; // 0 for the title line
    QString text;

    int sentence() const { return (index + 4) / 5; } // 1..10 within the file
    // "c3.txt:12", the line counted as editors count it.
    std::string where() const;
};

// Every line of the course that plays `role`, in file and line order.
std::vector<SourceLine> linesOf(Role role);

// One sentence of the course with the lines the learner sees together.
struct Sentence {
    SourceLine english;
    QString translation;
    QStringList points; // the two point lines
};

// Every sentence of the course, in course order.
std::vector<Sentence> sentences();

inline std::string str(const QString& text) {
    return text.toStdString();
}

} // namespace course_check
