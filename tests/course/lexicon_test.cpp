// The voice's lexicon: what its file may hold, and which entries a sentence says.
#include "tools/lexicon.h"

#include <gtest/gtest.h>

namespace course_check {
namespace {

using lumina::data::Lexicon;

// An apostrophe belongs to the word, a comment may also follow an entry on its own line, and the
// spaces around the word and its phones are dropped: the two after "school" and the three before
// "#" leave just "school" and "s k uw1 l".
TEST(VoiceLexicon, ReadsEntriesBetweenCommentsAndBlankLines) {
    const QString text = QStringLiteral("# how the voice says them\n"
                                        "\n"
                                        "school  s k uw1 l   # not skill\n"
                                        "doesn't d ah1 z ah0 n t\n");
    const Lexicon expected{{QStringLiteral("school"), QStringLiteral("s k uw1 l")},
                           {QStringLiteral("doesn't"), QStringLiteral("d ah1 z ah0 n t")}};
    EXPECT_EQ(lumina::data::parseLexicon(text, QStringLiteral("lex.txt")), expected);
}

TEST(VoiceLexicon, RefusesAnEntryTheEngineCannotSayNamingItsLine) {
    const struct {
        const char* what;
        const char* line;
    } cases[] = {
        {"a capital", "School s k uw1 l"},
        {"two words", "city hall s ih1 t iy0"},
        {"no phones", "school"},
        {"a vowel without stress", "school s k uw l"},
        {"an unknown phone", "school s k ux1 l"},
        {"a stress on a consonant", "school s1 k uw1 l"},
        {"a word twice", "school s k uw1 l\nschool s k uw1 l"},
    };
    for (const auto& c : cases) {
        const QString text = QStringLiteral("# first line\n") + QString::fromLatin1(c.line);
        try {
            lumina::data::parseLexicon(text, QStringLiteral("lex.txt"));
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const std::runtime_error& e) {
            const std::string line = QString::fromLatin1(c.line).contains(u'\n') ? "3" : "2";
            // rfind with position 0 matches only at the very start, so the message must begin with
            // the file name and line, as in "lex.txt:2: ".
            EXPECT_EQ(std::string(e.what()).rfind("lex.txt:" + line + ": ", 0), 0u)
                << c.what << ": " << e.what();
        }
    }
}

// Words match whole and in any case, and quotes around a word are ignored while the apostrophe
// inside "don't" counts. Entries are joined by "; ". In the three-word case the order of the
// sentence and of the alphabet agree, so it does not settle which one applies.
TEST(VoiceLexicon, ASentenceSaysTheEntriesOfItsWordsOnce) {
    const Lexicon lexicon{{QStringLiteral("school"), QStringLiteral("s k uw1 l")},
                          {QStringLiteral("don't"), QStringLiteral("d ow1 n t")},
                          {QStringLiteral("kobe"), QStringLiteral("k ow1 b ey0")}};
    const struct {
        const char16_t* sentence;
        const char16_t* entries;
    } cases[] = {
        {u"I walk to school.", u"school: s k uw1 l"},
        {u"School, school, school!", u"school: s k uw1 l"},
        {u"Don't go to Kobe after school.",
         u"don't: d ow1 n t; kobe: k ow1 b ey0; school: s k uw1 l"},
        {u"Our schools are big.", u""}, // another word
        {u"'School' is a word.", u"school: s k uw1 l"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lumina::data::entriesSaidIn(lexicon, QString::fromUtf16(c.sentence)),
                  QString::fromUtf16(c.entries))
            << QString::fromUtf16(c.sentence).toStdString();
}

} // namespace
} // namespace course_check
