// The course's stored voices: each says what its sentence's voice must say now, the author's
// tool makes exactly the ones that changed and stores them losslessly, and the builder
// decodes them to the WAV files the program plays without any speech engine.
#include "course_source.h"
#include "storage/files.h"
#include "tools/output.h"
#include "tools/voices.h"
#include "tools/wav.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace course_check {
namespace {

using namespace lumina::data;

// The separator goes before each number but the first, so {3, 5, 9} gives "3 5 9" and an empty
// list gives an empty text.
std::string joined(const std::vector<int>& numbers) {
    std::string text;
    for (int number : numbers)
        text += (text.empty() ? "" : " ") + std::to_string(number);
    return text;
}

TEST(CourseVoices, EverySentenceHasAStoredVoiceThatSaysItNow) {
    const QString folder = courseFolder() + QLatin1Char('/') + kVoicesFolderName;
    const std::vector<int> stale =
        staleVoices(readCourse(courseFolder()), folder, readVoiceRecord(folder));
    EXPECT_TRUE(stale.empty())
        << "the voices of sentences " << joined(stale)
        << " are missing or say an older text (remake them with scripts/make-voices)";
}

// Chapter 1 with ten short sentences "One." ... "Ten."
Chapter shortChapter() {
    const char* words[] = {"One.", "Two.",   "Three.", "Four.", "Five.",
                           "Six.", "Seven.", "Eight.", "Nine.", "Ten."};
    // The heading takes index 0 and each sentence five lines after it, so sentence n starts at 5 *
    // (n - 1) + 1 with its number line; its English text comes two lines later. Sentence 3 thus
    // has its number at 11 and "Three." at 13. The indices edited in the tests below depend on
    // this layout.
    Chapter chapter{1, QStringLiteral("c1.txt"), {QStringLiteral("Step1 Ch01 numbers")}};
    for (int i = 0; i < kSentencesPerChapter; ++i) {
        chapter.lines << QStringLiteral("No.%1").arg(i + 1, 3, 10, QLatin1Char('0'))
                      << QStringLiteral("translation") << QString::fromLatin1(words[i])
                      << QStringLiteral("point") << QStringLiteral("point");
    }
    return chapter;
}

// A sound the fake speaker says for every sentence: a quiet, rising saw.
Sound spokenSound() {
    // The saw climbs from -1000 to 990 in steps of 10 and starts again every 200 samples, 40 times
    // in all. It is not silent, so finishing has a level to work on, and a lost or shifted sample
    // shows in a comparison.
    Sound sound{kVoiceSampleRate, {}};
    for (int i = 0; i < 8000; ++i)
        sound.samples.push_back(std::int16_t((i % 200) * 10 - 1000));
    return sound;
}

// A course folder, and a speaker that says spokenSound() for each line it reads, except
// for sentence `failing`, where it stops with an error.
struct Workshop {
    // Must stay the first member: the paths below are built from it during initialization, and its
    // destructor removes the folder with all that the test wrote.
    QTemporaryDir dir;
    std::vector<Chapter> course{shortChapter()};
    QString voices = dir.filePath(kVoicesFolderName);
    QString onsei = dir.filePath(QStringLiteral("onsei"));

    Workshop() {
        EXPECT_TRUE(dir.isValid());
        makeFolder(voices);
        makeFolder(onsei);
        // The speaker's script copies this file for each sentence, so it has to exist before any
        // voice is made.
        tk::files::replaceAtomically(dir.filePath(QStringLiteral("said.wav")),
                                     encodeWav(spokenSound()));
    }

    // The script reads lines of number, tab and text; with the tab as the only separator the
    // spaces in a text survive. Numbers are compared as three-digit strings, so failing = 6
    // becomes "006", and the default 0 becomes "000", which no sentence has.
    Speaker speaker(const QString& recipe, int failing = 0) const {
        const QString script =
            QStringLiteral("while IFS=\"$(printf '\\t')\" read -r number text; do\n"
                           "  [ \"$number\" = %1 ] && { echo \"cannot say $text\" >&2; exit 1; }\n"
                           "  cp '%2' \"$1/$number.wav\"\n"
                           "done\n");
        // After `sh -c script`, the next argument becomes $0. The word "speaker" fills that place,
        // so the first argument added behind it arrives as $1, the folder the script writes to.
        return {QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 script.arg(failing, 3, 10, QLatin1Char('0')).arg(dir.filePath("said.wav")),
                 QStringLiteral("speaker")},
                recipe};
    }

    // Returns the numbers that were due before the run, which lets a test see exactly what was
    // remade. An error from makeVoices passes through to the caller.
    std::vector<int> make(const Speaker& speaker) {
        const std::vector<int> numbers = voicesToMake(course, voices, speaker.recipe);
        makeVoices(course, voices, numbers, speaker);
        return numbers;
    }

    Sound played(int number) const {
        return parseWav(tk::files::readAll(onsei + QLatin1Char('/') + voiceFileName(number),
                                           tk::files::limits::kVoice));
    }
};

TEST(CourseVoices, MadeStoredAndDecodedExactlyWhenWhatTheySayChanged) {
    Workshop shop;
    EXPECT_EQ(shop.make(shop.speaker("engine A")).size(), size_t(kSentencesPerChapter));
    EXPECT_TRUE(shop.make(shop.speaker("engine A")).empty()) << "nothing changed";
    EXPECT_EQ(readVoiceRecord(shop.voices).spoken.at(3).toStdString(), "Three.");

    // The first decoding finds no WAV files and writes all ten; the repeated call below must count
    // all ten as up to date.
    DecodedVoices decoded = decodeVoices(shop.course, shop.voices, shop.onsei);
    EXPECT_EQ(decoded.decoded, kSentencesPerChapter);
    // The expected sound has been through finishVoice, since the played file holds the finished
    // voice and not the speaker's raw output. Comparing whole sounds catches a change in even one
    // sample.
    EXPECT_EQ(shop.played(7), finishVoice(spokenSound())) << "not stored losslessly";
    EXPECT_EQ(decodeVoices(shop.course, shop.voices, shop.onsei).upToDate, kSentencesPerChapter);

    Chapter& chapter = shop.course.front();
    chapter.lines[11] += QStringLiteral(" voice: Thuree."); // a spoken form for sentence 3
    chapter.lines[23] = QStringLiteral("Fives.");           // sentence 5 rewritten
    chapter.lines[34] = QStringLiteral("a new point");      // a point of sentence 7: not heard
    // Here the text is unchanged and only the stored file is gone, so sentence 9 is due although
    // its record still matches.
    QFile::remove(shop.voices + QStringLiteral("/009.flac"));
    const VoiceRecord record = readVoiceRecord(shop.voices);
    EXPECT_EQ(staleVoices(shop.course, shop.voices, record), (std::vector<int>{3, 5, 9}));

    EXPECT_EQ(shop.make(shop.speaker("engine A")), (std::vector<int>{3, 5, 9}));
    EXPECT_EQ(readVoiceRecord(shop.voices).spoken.at(3).toStdString(), "Thuree.");
    QFile::remove(shop.onsei + QStringLiteral("/002.wav"));
    decoded = decodeVoices(shop.course, shop.voices, shop.onsei);
    EXPECT_EQ(decoded.decoded, 1) << "the remade voices are the same sound, only 002 is gone";
    // The recipe counts as well as the text: with the same course and all files present, a new
    // recipe alone makes all ten due.
    EXPECT_EQ(shop.make(shop.speaker("engine B")).size(), size_t(kSentencesPerChapter))
        << "another engine or setting makes every voice again";
}

TEST(CourseVoices, ASpeakerThatFailsIsNamedAndWhatItMadeStaysRecorded) {
    Workshop shop;
    const Speaker speaker = shop.speaker("engine A", 6);
    try {
        shop.make(speaker);
        ADD_FAILURE() << "no error from a failing speaker";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot say Six."), std::string::npos) << e.what();
    }
    // The check leaves open which voices were finished before the failure. It asks only that at
    // least one was recorded, so that a second run need not start over, and that sentence 6 is
    // still due.
    const std::vector<int> left = voicesToMake(shop.course, shop.voices, speaker.recipe);
    EXPECT_LT(left.size(), size_t(kSentencesPerChapter));
    EXPECT_NE(std::find(left.begin(), left.end(), 6), left.end());
}

TEST(CourseVoices, BuildingFailsOnAMissingVoiceOrDecoder) {
    Workshop shop;
    shop.make(shop.speaker("engine A"));
    QFile::remove(shop.voices + QStringLiteral("/004.flac"));
    // The inner handler checks that the message names the sentence, then throws again so that
    // EXPECT_THROW still sees the exception.
    EXPECT_THROW(
        {
            try {
                decodeVoices(shop.course, shop.voices, shop.onsei);
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find("sentence 4"), std::string::npos) << e.what();
                throw;
            }
        },
        std::runtime_error);

    // Only 004.flac is missing, so this remakes that one voice. All stored voices are then
    // present, and sentence 4 still has no WAV, so the next call has something to decode and needs
    // the decoder.
    shop.make(shop.speaker("engine A"));
    QTemporaryDir emptyPath;
    // Saves PATH when constructed and puts it back when the test ends, however it ends. It must be
    // created before PATH is changed, or it would save the empty folder and later tests in this
    // process would find neither sh nor flac.
    struct PathRestored {
        const QByteArray path = qgetenv("PATH");
        ~PathRestored() { qputenv("PATH", path); }
    } restored;
    qputenv("PATH", emptyPath.path().toUtf8());
    try {
        decodeVoices(shop.course, shop.voices, shop.onsei);
        ADD_FAILURE() << "voices decoded without flac";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("flac"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace course_check
