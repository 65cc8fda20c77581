// The pure rules: font sizes, line splitting, titles, final marks, orders and texts.
#include "app/answer_marks.h"
#include "app/rules.h"
#include "storage/files.h"
#include "text/codec.h"

#include <gtest/gtest.h>
#include <set>

using namespace lumina;

// Feeds literal inputs to the app's rule functions and compares what comes back, mostly through
// tables whose loops stream the input so that a failure names its case. The course text is built
// in memory as CP932 bytes, so byte positions matter wherever Japanese occurs. The order and text
// tests first fill a Tsentence or TextTables and then read it. For typed answers, compareAnswer
// yields marks that are byte ranges into the typed text, and describe, spokenMarks and hintMarks
// work on those, so marks must stay paired with the text they came from.
TEST(PixelFontSize, RoundsPointsHalfToEvenAndTiesHeightToSize) {
    struct Case {
        int ppi, px, points, height;
    } cases[] = {
        {96, 24, 18, -24}, {96, 16, 12, -16},  {96, 13, 10, -13},
        {96, 12, 9, -12},  {96, 15, 11, -15},  {96, 22, 16, -21},
        {96, 19, 14, -19}, {120, 24, 14, -23}, {144, 10, 5, -10}, // 5.0 exactly
        {192, 20, 8, -21},                                        // 7.5 goes to the even 8
    };
    for (const Case& c : cases) {
        tk::Font font;
        // The resolution has to be set first, since the points are derived from it: 24 px at 120
        // ppi is 24 · 72 / 120 = 14.4, so 14 points.
        font.pixelsPerInch = c.ppi;
        SetPixelFontSize(font, c.px);
        EXPECT_EQ(font.size(), c.points) << c.ppi << " ppi, " << c.px << " px";
        // The height is worked back from the rounded points, not from the pixels asked for: 14
        // points at 120 ppi is 23.3, hence -23 rather than -24.
        EXPECT_EQ(font.height, c.height) << c.ppi << " ppi, " << c.px << " px";
    }
}

// A line end closes a line rather than separating two, so a final one adds no empty line and empty
// text has no lines. CR LF counts once, but LF CR is two ends with an empty line between them.
TEST(SplitLines, EndsLinesAtCrLfLoneCrAndLoneLf) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string text;
        Lines lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"", {}},
        {"\r\n", {""}},
        {"\r", {""}},
        {"\n\n", {"", ""}},
        {"a", {"a"}},
        {"a\r\r\nb", {"a", "", "b"}},
        // A CP932 character whose trail byte is 0x5C or 0x40 is no line end.
        {tk::sjis("表示\r\n能力"), {tk::sjis("表示"), tk::sjis("能力")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tk::files::splitLines(c.text), c.lines) << c.text;
}

// The cut counts bytes, not characters, and "Step1 Ch01" is exactly ten; a line no longer than
// that has an empty title. Trimming comes after the cut and works on both ends.
TEST(Title, CutsTenBytesThenTrimsBlanksAndControls) {
    // Nine digits put the first kanji's lead byte in tenth place, so the expected title starts
    // with its orphaned trail byte.
    const std::string doubleByteAcross = "123456789" + tk::sjis("漢字");
    struct Case {
        std::string line, title;
    } cases[] = {
        {"Step1 Ch01  Word  ", "Word"},
        {"Step1 Ch01", ""},
        {"short", ""},
        {"Step1 Ch01\t\x01Title\x1f", "Title"},
        {"Step1 Ch01" + tk::sjis("　題名"), tk::sjis("　題名")}, // full-width blank stays
        {doubleByteAcross, doubleByteAcross.substr(10)},         // the lead byte is cut off
    };
    for (const Case& c : cases)
        EXPECT_EQ(titleFromLine(c.line), c.title) << c.line;
}

// Full-width marks do not finish a sentence, and neither does empty text.
TEST(FinalMark, OnlyASingleByteMarkAsLastCharacterFinishes) {
    struct Case {
        std::string text;
        bool finished;
    } cases[] = {
        {"This is my bag.", true},
        {"Is it?", true},
        {"Wow!", true},
        {"No mark", false},
        {"", false},
        {".", true},
        {tk::sjis("ペン。"), false},
        {tk::sjis("何．"), false},
        {tk::sjis("何？"), false},
        {tk::sjis("何！"), false},
        // 0x81 0x2E is no CP932 character, but a trail byte 0x2E must not count as "."
        {std::string("A\x81."), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(endsWithFinalMark(c.text), c.finished) << c.text;
}

// Numbers run on through steps of ten chapters with ten sentences each: step 2, chapter 3 starts
// after 100 + 20, giving 121 to 130. The slots count from 1.
TEST(Order, NaturalOrderOfAStepAndChapter) {
    Tsentence sentence;
    fillOrder(sentence, 2, 3, 1);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(sentence.order[i], 120 + i);
    fillOrder(sentence, 5, 10, 1);
    EXPECT_EQ(sentence.order[1], 491);
    EXPECT_EQ(sentence.order[10], 500);
}

TEST(Order, ShuffledOrderIsAPermutationDrawnAnewForEachSeed) {
    Tsentence sentence;
    sentence.random = 1;
    std::set<std::vector<int>> orders;
    for (unsigned seed = 0; seed < 20; ++seed) {
        fillOrder(sentence, 1, 1, seed);
        std::vector<int> order(sentence.order.begin(), sentence.order.end());
        // Comparing as sets ignores the order but shows a lost or repeated number, since a repeat
        // would leave one of the ten values out.
        EXPECT_EQ(std::set<int>(order.begin(), order.end()),
                  (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        orders.insert(order);
    }
    // Up to four of the twenty seeds may repeat an order drawn by another.
    EXPECT_GT(orders.size(), 15u);
}

// Step 6 takes its numbers from checklist, ten slots to a chapter, and ignores random. Chapter 2
// starts at slot 10, so only slots 10 to 12 are filled here and the rest of its order is 0.
TEST(Order, CheckStepShowsTheChapterSlotsUnshuffled) {
    Tsentence sentence;
    sentence.random = 1;
    for (int slot = 0; slot < 13; ++slot)
        sentence.checklist[slot] = 300 + slot;
    fillOrder(sentence, 6, 2, 7);
    EXPECT_EQ(sentence.order[1], 310);
    EXPECT_EQ(sentence.order[3], 312);
    for (int i = 4; i <= 10; ++i)
        EXPECT_EQ(sentence.order[i], 0);
    // The same sentence is filled again, so the zeros also prove that 310 to 312 from the call
    // before are overwritten.
    fillOrder(sentence, 6, 5, 7);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(sentence.order[i], 0);
}

TEST(SentenceText, LooksUpByNumberWithMissingFilesKeepingPlaces) {
    TextTables tables;
    auto file = [](int n) {
        std::vector<std::string> lines{"Step1 Ch01 T" + std::to_string(n)};
        for (int i = 1; i <= 10; ++i) {
            // File n holds sentences (n - 1) · 10 + 1 to n · 10, five lines each after the title
            // line.
            const std::string id = std::to_string((n - 1) * 10 + i);
            lines.insert(lines.end(), {"No." + id, "J" + id, "E" + id, "P" + id, "Q" + id});
        }
        return lines;
    };
    for (int n = 1; n <= 50; ++n) {
        // File 7 leaves 61 to 70 empty yet 71 still finds "E71"; file 9 stops after the English of
        // 81, so its points and all of 82 are empty.
        if (n == 7)
            tables.appendMissingFile();
        else if (n == 9)
            tables.appendLessonFile({"Step1 Ch09 Short", "No.81", "J81", "E81"});
        else
            tables.appendLessonFile(file(n));
    }
    // Points have two entries per sentence, hence 1000. A wrong size stops the test before any
    // lookup.
    ASSERT_EQ(tables.Memo_chapter.size(), 50u);
    ASSERT_EQ(tables.Memo_sentence.size(), 500u);
    ASSERT_EQ(tables.Memo_wabun.size(), 500u);
    ASSERT_EQ(tables.Memo_point.size(), 1000u);
    struct Case {
        // Kinds 1 to 4 pick the E, J, P and Q lines; number 0 gives a placeholder for kind 1 only.
        int kind, number;
        std::string text;
    } cases[] = {
        {1, 0, "no sentence"}, {2, 0, ""},     {3, 0, ""},     {4, 0, ""},       {1, 1, "E1"},
        {2, 1, "J1"},          {3, 1, "P1"},   {4, 1, "Q1"},   {4, 500, "Q500"}, {1, 61, ""},
        {1, 70, ""},           {1, 71, "E71"}, {1, 81, "E81"}, {3, 81, ""},      {1, 82, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sentenceText(tables, c.kind, c.number), c.text) << c.kind << "," << c.number;
}

TEST(VoicePath, PadsToThreeDigitsAndHasNoneOutsideTheCourse) {
    EXPECT_EQ(voicePath(9), "\\onsei\\009.wav");
    EXPECT_EQ(voicePath(10), "\\onsei\\010.wav");
    EXPECT_EQ(voicePath(99), "\\onsei\\099.wav");
    EXPECT_EQ(voicePath(100), "\\onsei\\100.wav");
    EXPECT_EQ(voicePath(500), "\\onsei\\500.wav");
    EXPECT_EQ(voicePath(0), "");
    EXPECT_EQ(voicePath(501), "");
}

namespace {
// The marks as text, each its kind and the typed bytes it covers: `wrong "tee."`,
// `missing @7` for the empty place at byte 7.
std::string describe(std::string_view typed, const std::vector<AnswerMark>& marks) {
    // Indexed by the mark's kind, so the names must keep the order of that enumeration and grow
    // with it.
    static const char* const kNames[] = {"wrong",    "missing",     "extra",
                                         "capital",  "punctuation", "blanks",
                                         "no-blank", "letter",      "missing-letter"};
    std::string text;
    for (const AnswerMark& mark : marks) {
        if (!text.empty()) text += ", ";
        text += kNames[int(mark.kind)];
        if (mark.begin == mark.end)
            text += " @" + std::to_string(mark.begin);
        else
            text += " \"" +
                    std::string(typed.substr(size_t(mark.begin), size_t(mark.end - mark.begin))) +
                    "\"";
    }
    return text;
}
} // namespace

// A word's mark comes before the marks of its letters. Words left out at one place share one mark,
// which covers the blank there or is empty at the start: an empty answer gives a single "missing
// @0" for three words. A word out of place counts as missing where it belongs and extra where it
// stands.
TEST(AnswerMarks, MarkEachWordAndLetterThatDiffers) {
    struct Case {
        std::string typed, sentence, marks;
    } cases[] = {
        {"I like green tea.", "I like green tea.", ""},
        {"I like green tee.", "I like green tea.", R"(wrong "tee.", letter "e")"},
        {"This is pen.", "This is a pen.", R"(missing " ")"},
        {"is a pen.", "This is a pen.", "missing @0"},
        {"I like the green tea.", "I like green tea.", R"(extra "the")"},
        {"I green like tea.", "I like green tea.", R"(missing " ", extra "like")"},
        {"i like green tea.", "I like green tea.", R"(capital "i", letter "i")"},
        {"I like green tea?", "I like green tea.", R"(punctuation "tea?", letter "?")"},
        {"I like green tea", "I like green tea.", R"(punctuation "tea", missing-letter @16)"},
        {"It is mine.", "It's mine.", R"(wrong "It", missing-letter @2, extra "is")"},
        {"I  like tea.", "I like tea.", R"(blanks " ")"},
        {"  I like tea.", "I like tea.", R"(blanks "  ")"},
        {"It is my note book.", "It is my notebook.", R"(blanks " ")"},
        {"It is a notebook.", "It is a note book.", "no-blank @12"},
        {"", "I like tea.", "missing @0"},
        {".", "I like tea.", R"(missing @0, wrong ".", missing-letter @0)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(c.typed, compareAnswer(c.typed, c.sentence)), c.marks) << c.typed;
}

// Letter marks are not spoken: "tee." is named once, as a wrong word. A place without a word
// before it is called the beginning, and a blank missing inside a word names that word.
TEST(AnswerMarks, SpokenNameTheMarkedWordOrTheWordBeforeThePlace) {
    struct Case {
        std::string typed, sentence;
        QString spoken;
    } cases[] = {
        {"I like green tea.", "I like green tea.", ""},
        {"I like green tee.", "I like green tea.", "「tee.」は違う語"},
        {"This is pen.", "This is a pen.", "「is」の後に語が抜けている"},
        {"is a pen.", "This is a pen.", "初めに語が抜けている"},
        {"I like the green tea.", "I like green tea.", "「the」は余分な語"},
        {"i like green tea.", "I like green tea.", "「i」は大文字小文字が違う"},
        {"I like green tea?", "I like green tea.", "「tea?」は記号が違う"},
        {"  I like tea.", "I like tea.", "初めに余分な空白"},
        {"I  like tea.", "I like tea.", "「I」の後に余分な空白"},
        {"It is a notebook.", "It is a note book.", "「notebook.」の中に空白が抜けている"},
        {"I green like tea.", "I like green tea.", "「I」の後に語が抜けている、「like」は余分な語"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spokenMarks(c.typed, compareAnswer(c.typed, c.sentence)), c.spoken) << c.typed;
}

// The full comparison also marks the missing letter after "It" and the last "e" of "tee."; the
// hint leaves both out, so it shows which words differ but not where in them.
TEST(AnswerMarks, HintKeepsTheWordsAndDropsTheLetters) {
    const std::string typed = "It is my tee.";
    EXPECT_EQ(describe(typed, hintMarks(compareAnswer(typed, "It's my tea."))),
              R"(wrong "It", extra "is", wrong "tee.")");
}
