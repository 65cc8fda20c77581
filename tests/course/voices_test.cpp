// The builder's voices: spoken by festival at the course's rate, made again exactly when
// what they say changed, and a loud failure without the engine.
#include "storage/files.h"
#include "tools/voices.h"
#include "tools/wav.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace course_check {
namespace {

using namespace lumina::data;

// Chapter 1 with ten short sentences "One." ... "Ten."
Chapter shortChapter() {
    const char* words[] = {"One.", "Two.",   "Three.", "Four.", "Five.",
                           "Six.", "Seven.", "Eight.", "Nine.", "Ten."};
    Chapter chapter{1, QStringLiteral("c1.txt"), {QStringLiteral("Step1 Ch01 numbers")}};
    for (int i = 0; i < kSentencesPerChapter; ++i) {
        chapter.lines << QStringLiteral("No.%1").arg(i + 1, 3, 10, QLatin1Char('0'))
                      << QStringLiteral("translation") << QString::fromLatin1(words[i])
                      << QStringLiteral("point") << QStringLiteral("point");
    }
    return chapter;
}

std::vector<int> numbersOf(const VoicePlan& plan) {
    std::vector<int> numbers;
    for (const VoiceJob& job : plan.jobs)
        numbers.push_back(job.number);
    return numbers;
}

Sound voiceIn(const QTemporaryDir& onsei, int number) {
    return parseWav(
        tk::files::readAll(onsei.filePath(voiceFileName(number)), tk::files::limits::kVoice));
}

TEST(Voices, RemadeOnlyWhenWhatTheySayChanged) {
    QTemporaryDir onsei;
    ASSERT_TRUE(onsei.isValid());
    std::vector<Chapter> course{shortChapter()};
    const Lexicon lexicon{{QStringLiteral("six"), QStringLiteral("s ih1 k s")}};
    VoicePlan first = planVoices(course, lexicon, onsei.path());
    EXPECT_EQ(first.jobs.size(), size_t(kSentencesPerChapter));
    makeVoices(first);
    EXPECT_TRUE(planVoices(course, lexicon, onsei.path()).jobs.empty()) << "nothing changed";
    EXPECT_EQ(voiceIn(onsei, 1).sampleRate, kVoiceSampleRate);

    Chapter& chapter = course.front();
    chapter.lines[11] += QStringLiteral(" voice: Thuree."); // a spoken form for sentence 3
    chapter.lines[23] = QStringLiteral("Fives.");           // sentence 5 rewritten
    chapter.lines[34] = QStringLiteral("a new point");      // a point of sentence 7: not heard
    const Lexicon changed{{QStringLiteral("six"), QStringLiteral("s iy1 k s")}, // said anew
                          {QStringLiteral("nine"), QStringLiteral("n ay1 n")}}; // new entry
    const VoicePlan second = planVoices(course, changed, onsei.path());
    EXPECT_EQ(numbersOf(second), (std::vector<int>{3, 5, 6, 9}));
    ASSERT_FALSE(second.jobs.empty());
    EXPECT_EQ(second.jobs.front().text.toStdString(), "Thuree.");
}

// The seconds of the voice of "One." made with `lexicon`.
double secondsOfOne(const Lexicon& lexicon) {
    QTemporaryDir onsei;
    EXPECT_TRUE(onsei.isValid());
    VoicePlan plan = planVoices({shortChapter()}, lexicon, onsei.path());
    plan.jobs.resize(1);
    makeVoices(plan);
    return voiceIn(onsei, 1).seconds();
}

TEST(Voices, TheLexiconDecidesHowAWordIsSaid) {
    const Lexicon thrice{{QStringLiteral("one"), QStringLiteral("w ah1 n w ah1 n w ah1 n")}};
    EXPECT_GT(secondsOfOne(thrice), secondsOfOne({}) + 0.25)
        << "the entry that says \"one\" three times was not used";
}

TEST(Voices, MissingEngineFailsNamingIt) {
    QTemporaryDir onsei;
    QTemporaryDir emptyPath;
    ASSERT_TRUE(onsei.isValid() && emptyPath.isValid());
    VoicePlan plan = planVoices({shortChapter()}, {}, onsei.path());
    struct PathRestored {
        const QByteArray path = qgetenv("PATH");
        ~PathRestored() { qputenv("PATH", path); }
    } restored;
    qputenv("PATH", emptyPath.path().toUtf8());
    try {
        makeVoices(plan);
        ADD_FAILURE() << "voices made without festival";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("festival"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(plan.stamps.empty());
}

} // namespace
} // namespace course_check
