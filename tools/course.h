// The sample course as the builder reads it: one UTF-8 file per chapter, c1.txt, c2.txt, ...
//
// Each file holds a title line and then five lines per sentence: its number, the Japanese
// translation, the English sentence and two lines of points. The number line may go on with
// " voice: " and the sentence as the voice must say it, respelled where the speech engine
// would say a word wrongly ("No.096 voice: The stores cloze early on Sundays."); the program
// never shows that line.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace lumina::data {

constexpr int kSentencesPerChapter = 10;
constexpr int kLinesPerSentence = 5;
// Between a sentence's number and its spoken form on the number line.
constexpr QLatin1String kSpokenFormMarker(" voice: ");

struct Chapter {
    int number = 0; // N of cN.txt
    QString fileName;
    QStringList lines;
};

// Every cN.txt of `folder`, in the order of N. Throws std::runtime_error when the folder
// cannot be read.
std::vector<Chapter> readCourse(const QString& folder);

// The number of sentence `index` (1-based) of chapter `chapter`, counted through the course.
int sentenceNumber(int chapter, int index);

// The English sentence `index` (1-based) of `chapter`; throws std::runtime_error naming the
// file and line when it is missing or empty.
QString englishSentence(const Chapter& chapter, int index);

// What the voice of sentence `index` (1-based) says: the spoken form on its number line, or
// else its English sentence.
QString spokenSentence(const Chapter& chapter, int index);

// The chapter as the program reads it: CP932 with CR LF line ends. Throws
// std::runtime_error naming the file and line of the first line that CP932 cannot hold.
QByteArray lessonFile(const Chapter& chapter);

} // namespace lumina::data
