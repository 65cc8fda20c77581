// The builder's voices: made again exactly when what they say changed.
#include "tools/voices.h"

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

TEST(Voices, RemadeOnlyWhenWhatTheySayChanged) {
    QTemporaryDir onsei;
    ASSERT_TRUE(onsei.isValid());
    std::vector<Chapter> course{shortChapter()};
    VoicePlan first = planVoices(course, onsei.path());
    EXPECT_EQ(first.jobs.size(), size_t(kSentencesPerChapter));
    makeVoices(first);
    EXPECT_TRUE(planVoices(course, onsei.path()).jobs.empty()) << "nothing changed";

    Chapter& chapter = course.front();
    chapter.lines[11] += QStringLiteral(" voice: Thuree."); // a spoken form for sentence 3
    chapter.lines[23] = QStringLiteral("Fives.");           // sentence 5 rewritten
    chapter.lines[34] = QStringLiteral("a new point");      // a point of sentence 7: not heard
    const VoicePlan second = planVoices(course, onsei.path());
    EXPECT_EQ(numbersOf(second), (std::vector<int>{3, 5}));
    ASSERT_FALSE(second.jobs.empty());
    EXPECT_EQ(second.jobs.front().text.toStdString(), "Thuree.");
}

} // namespace
} // namespace course_check
