// Checks of the data folder the builder wrote from the course: what the program loads at
// run time must be there, in the form the program reads.
#include "course_source.h"
#include "storage/file_reader.h"
#include "text/codec.h"
#include "tools/wav.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace course_check {
namespace {

QString dataPath(const QString& relative) {
    return QStringLiteral(LUMINA_DATA_DIR) + QLatin1Char('/') + relative;
}

QByteArray readData(const QString& relative) {
    QFile file(dataPath(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether every line of `bytes` ends in CR LF and no CR or LF stands alone.
bool endsEveryLineWithCrLf(const QByteArray& bytes) {
    return bytes.endsWith("\r\n") && bytes.count('\r') == bytes.count("\r\n") &&
           bytes.count('\n') == bytes.count("\r\n");
}

TEST(DataFolder, LessonFilesAreTheCourseInCp932WithCrLf) {
    for (const SourceFile& source : courseSources()) {
        const QString name = QStringLiteral("text/") + source.name;
        const QByteArray bytes = readData(name);
        ASSERT_FALSE(bytes.isEmpty()) << str(dataPath(name)) << " is missing or empty";
        EXPECT_TRUE(endsEveryLineWithCrLf(bytes)) << str(name) << ": not CR LF throughout";
        QList<QByteArray> lines = bytes.split('\n');
        lines.removeLast(); // after the final line end
        ASSERT_EQ(lines.size(), source.lines.size()) << str(name);
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_EQ(str(tk::fromCp932(lines[i].chopped(1).toStdString())), str(source.lines[i]))
                << str(name) << ":" << i + 1;
    }
}

// Checks that the file is a wave the program plays; returns its rate, 0 when it is none.
int playableWaveRate(const QString& relative) {
    const QByteArray bytes = readData(relative);
    try {
        const lumina::data::Sound sound = lumina::data::parseWav(bytes);
        EXPECT_GT(sound.seconds(), 0.25) << str(relative) << ": too short";
        EXPECT_GT(lumina::data::peakOf(sound), 0) << str(relative) << ": silent";
        EXPECT_EQ(bytes.size(), 44 + 2 * qsizetype(sound.samples.size()))
            << str(relative) << ": not a plain 44-byte header and samples";
        return sound.sampleRate;
    } catch (const std::exception& e) {
        ADD_FAILURE() << str(dataPath(relative)) << ": " << e.what();
        return 0;
    }
}

TEST(DataFolder, EveryVoiceAndTheChimeArePlayableWaves) {
    for (int number = 1; number <= kChapterFiles * 10; ++number) {
        const QString voice = QStringLiteral("onsei/%1.wav").arg(number, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(playableWaveRate(voice), lumina::data::kVoiceSampleRate) << str(voice);
    }
    EXPECT_NE(playableWaveRate(QStringLiteral("onsei/seikai.wav")), 0);
}

TEST(DataFolder, BitmapsAre24BitAtTheirSizes) {
    const struct {
        const char* name;
        int width;
        int height;
    } bitmaps[] = {
        {"bg", 800, 600},         {"l_button", 60, 60},        {"l_button_cancel", 60, 60},
        {"r_button", 60, 60},     {"r_button_cancel", 60, 60}, {"start", 65, 27},
        {"start_cancel", 65, 27}, {"giveup", 65, 27},          {"giveup_cancel", 65, 27},
        {"repeat", 65, 27},       {"repeat_cancel", 65, 27},
    };
    for (const auto& bitmap : bitmaps) {
        const QString name = QStringLiteral("bmp/%1.bmp").arg(QLatin1String(bitmap.name));
        const QByteArray bytes = readData(name);
        ASSERT_GE(bytes.size(), 54) << str(dataPath(name)) << " is missing or cut short";
        const char* header = bytes.constData();
        EXPECT_TRUE(bytes.startsWith("BM")) << str(name);
        EXPECT_EQ(qFromLittleEndian<qint32>(header + 18), bitmap.width) << str(name);
        EXPECT_EQ(std::abs(qFromLittleEndian<qint32>(header + 22)), bitmap.height) << str(name);
        EXPECT_EQ(qFromLittleEndian<quint16>(header + 28), 24) << str(name) << ": bits per pixel";
        EXPECT_EQ(qFromLittleEndian<quint32>(header + 30), 0u) << str(name) << ": compressed";
    }
}

// The program reads each kind of file no further than a limit of its own; the course stays
// well below each, a tenth at most, so that a richer course still fits.
TEST(DataFolder, EveryFileIsFarBelowTheLimitOfItsKind) {
    const struct {
        const char* folder;
        qsizetype limit;
    } kinds[] = {
        {"text", tk::files::limits::kLessonFile},
        {"bmp", tk::files::limits::kBitmap},
        {"onsei", tk::files::limits::kVoice},
    };
    for (const auto& kind : kinds) {
        const QFileInfoList files =
            QDir(dataPath(QLatin1String(kind.folder))).entryInfoList(QDir::Files);
        ASSERT_FALSE(files.isEmpty()) << kind.folder;
        for (const QFileInfo& file : files)
            EXPECT_LE(file.size(), kind.limit / 10) << str(file.filePath());
    }
}

TEST(DataFolder, HasAFolderForTheLearnersSaves) {
    EXPECT_TRUE(QDir(dataPath(QStringLiteral("savedata"))).exists());
}

} // namespace
} // namespace course_check
