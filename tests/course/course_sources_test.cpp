// Checks of the sample course's sources, so that content authors learn of every line that
// the program would show wrongly, cut, or fail to load. Each fault names its file and line.
#include "app/rules.h"
#include "course_source.h"
#include "text/codec.h"
#include "tools/course.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringDecoder>
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace course_check {
namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

TEST(CourseSources, EveryChapterFileIsThere) {
    std::vector<int> present;
    for (const SourceFile& file : courseSources())
        present.push_back(file.number);
    for (int number = 1; number <= kChapterFiles; ++number)
        EXPECT_NE(std::find(present.begin(), present.end(), number), present.end())
            << "c" << number << ".txt is missing from " << str(courseFolder());
}

TEST(CourseSources, FilesAreUtf8WithLfLineEnds) {
    for (const SourceFile& file : courseSources()) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)utf8.decode(file.bytes);
        EXPECT_FALSE(utf8.hasError()) << str(file.name) << ": not valid UTF-8";
        EXPECT_FALSE(file.bytes.startsWith("\xEF\xBB\xBF"))
            << str(file.name) << ": starts with a BOM";
        EXPECT_FALSE(file.bytes.contains('\r')) << str(file.name) << ": has CR line ends";
        EXPECT_TRUE(file.bytes.endsWith('\n')) << str(file.name) << ": last line has no line end";
        EXPECT_EQ(file.lines.size(), kLinesPerFile) << str(file.name) << ": wrong number of lines";
    }
}

TEST(CourseSources, TitleLinesNameStepAndChapter) {
    for (const SourceLine& line : linesOf(Role::Title)) {
        const int step = (line.file->number - 1) / 10 + 1;
        const int chapter = (line.file->number - 1) % 10 + 1;
        const QString prefix =
            QStringLiteral("Step%1 Ch%2 ").arg(step).arg(chapter, 2, 10, QLatin1Char('0'));
        EXPECT_TRUE(line.text.startsWith(prefix)) << line.where() << ": title line must begin \""
                                                  << str(prefix) << "\": " << str(line.text);
        EXPECT_FALSE(line.text.mid(prefix.size()).trimmed().isEmpty())
            << line.where() << ": the title is empty";
    }
}

// A number line: "No.096", or "No.096 voice: " and the sentence as its voice says it.
struct NumberLine {
    QString number;
    std::optional<QString> spoken;
};

NumberLine splitNumberLine(const QString& text) {
    const qsizetype at = text.indexOf(lumina::data::kSpokenFormMarker);
    if (at < 0) return {text, std::nullopt};
    return {text.left(at), text.mid(at + lumina::data::kSpokenFormMarker.size())};
}

TEST(CourseSources, SentencesAreNumberedThroughTheCourse) {
    for (const SourceLine& line : linesOf(Role::Number)) {
        const int number = (line.file->number - 1) * 10 + line.sentence();
        const QString expected = QStringLiteral("No.%1").arg(number, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(str(splitNumberLine(line.text).number), str(expected)) << line.where();
    }
}

// What is wrong with `spoken` as what the voice says for `english`: the same sentence, word
// for word and with the same final mark, a few words respelled so that the speech engine
// says them right. Most words the same shows that it still belongs to its sentence.
std::vector<std::string> spokenFormFaults(const QString& english, const QString& spoken) {
    std::vector<std::string> faults;
    if (spoken == english) faults.push_back("says the sentence exactly as written");
    if (spoken.isEmpty() || english.isEmpty() || spoken.back() != english.back())
        faults.push_back("ends in another mark than the sentence");
    const QStringList written = english.toLower().split(u' ');
    const QStringList said = spoken.toLower().split(u' ');
    if (said.size() != written.size()) {
        faults.push_back("has " + std::to_string(said.size()) + " words, the sentence " +
                         std::to_string(written.size()));
    } else {
        qsizetype respelled = 0;
        for (qsizetype i = 0; i < said.size(); ++i)
            respelled += said[i] != written[i];
        if (2 * respelled > said.size()) faults.push_back("respells most of the sentence");
    }
    return faults;
}

TEST(CourseSources, SpokenFormRuleFindsEachKindOfFault) {
    const struct {
        const char16_t* english;
        const char16_t* spoken;
        size_t faults;
    } cases[] = {
        {u"The shops close early.", u"The shops cloze early.", 0},
        {u"I live in Kobe.", u"I live in Koh-bay.", 0},
        {u"I live in Kobe.", u"I live in Kobe.", 1},    // nothing respelled
        {u"I live in Kobe.", u"I live in Koh bay.", 1}, // a word split in two
        {u"Is it Kumi?", u"Is it Koomee.", 1},          // another final mark
        {u"This is my bag.", u"That was your pen.", 1}, // left from an older sentence
    };
    for (const auto& c : cases) {
        const QString english = QString::fromUtf16(c.english);
        const QString spoken = QString::fromUtf16(c.spoken);
        EXPECT_EQ(spokenFormFaults(english, spoken).size(), c.faults) << str(spoken);
    }
}

TEST(CourseSources, SpokenFormsSayTheirSentences) {
    for (const SourceLine& line : linesOf(Role::Number)) {
        const std::optional<QString> spoken = splitNumberLine(line.text).spoken;
        if (!spoken) continue;
        const QString english = line.file->lines.value(line.index + 2);
        for (const std::string& fault : spokenFormFaults(english, *spoken))
            ADD_FAILURE() << line.where() << ": the spoken form " << fault << ": \"" << str(*spoken)
                          << "\" for \"" << str(english) << "\"";
    }
}

TEST(CourseSources, NoLineIsEmptyOrEndsInABlank) {
    for (Role role : {Role::Title, Role::Number, Role::Translation, Role::English, Role::Point}) {
        for (const SourceLine& line : linesOf(role)) {
            EXPECT_FALSE(line.text.trimmed().isEmpty()) << line.where() << ": empty line";
            EXPECT_FALSE(!line.text.isEmpty() && isBlank(line.text.back()))
                << line.where() << ": ends in a blank: \"" << str(line.text) << "\"";
        }
    }
}

TEST(CourseSources, EveryLineSurvivesCp932) {
    for (const SourceFile& file : courseSources()) {
        for (int i = 0; i < file.lines.size(); ++i) {
            const SourceLine line{&file, i, file.lines[i]};
            bool ok = false;
            const std::string bytes = tk::toCp932(line.text, &ok);
            EXPECT_TRUE(ok && tk::fromCp932(bytes) == line.text)
                << line.where() << ": a character that CP932 cannot hold: " << str(line.text);
        }
    }
}

// Whether `c` can stand inside a sentence the learner types from its voice alone: letters,
// the blank between words, the apostrophe of a short form, a comma where the voice pauses
// and the hyphen of a joined word. A digit, a semicolon, a colon or a quote cannot be heard.
bool isHeardInside(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u' ' || c == u'\'' ||
           c == u',' || c == u'-';
}

// What is wrong with an English sentence as the learner must type it, one text per fault.
std::vector<std::string> englishFaults(const QString& english) {
    std::vector<std::string> faults;
    const QString marks = QStringLiteral(".?!");
    const qsizetype n = english.size();
    QString unheard;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (!isHeardInside(english[i]) && !unheard.contains(english[i])) unheard += english[i];
    }
    if (!unheard.isEmpty())
        faults.push_back("characters the voice cannot tell the learner: " + str(unheard));
    if (english.contains(QStringLiteral("  "))) faults.push_back("a double space");
    if (english.startsWith(u' ') || english.endsWith(u' '))
        faults.push_back("a blank at its start or end");
    if (n == 0 || !marks.contains(english[n - 1]))
        faults.push_back("no final '.', '?' or '!'");
    else if (n >= 2 && (marks.contains(english[n - 2]) || english[n - 2] == u' '))
        faults.push_back("a mark or blank directly before the final mark");
    return faults;
}

TEST(CourseEnglish, RuleFindsEachKindOfFault) {
    const struct {
        const char16_t* english;
        size_t faults;
    } cases[] = {
        {u"This is my bag.", 0},
        {u"Wow, it's big!", 0},
        {u"Is it a T-shirt?", 0},
        {u"It\u2019s mine.", 1},             // curly apostrophe
        {u"\uff29 am here.", 1},             // full-width letter
        {u"It was built 500 years ago.", 1}, // digits
        {u"It's late; let's go.", 1},        // semicolon
        {u"Note: it's late.", 1},            // colon
        {u"He said \"Hi\" to me.", 1},       // quotes, one fault for both
        {u"Are you Mr. Smith?", 1},          // a mark inside
        {u"I am  here.", 1},                 // double space
        {u" I am here.", 1},                 // leading blank
        {u"I am here. ", 3},                 // trailing blank, a mark inside, no final mark
        {u"I am here", 1},                   // no final mark
        {u"Really?!", 2},                    // a mark inside, two marks at the end
        {u"Wait...", 2},                     // marks inside, a mark before the last
        {u"Is it ?", 1},                     // blank before the mark
    };
    for (const auto& c : cases) {
        const QString english = QString::fromUtf16(c.english);
        EXPECT_EQ(englishFaults(english).size(), c.faults) << str(english);
    }
}

TEST(CourseEnglish, SentencesAreTypeableAsWritten) {
    for (const SourceLine& line : linesOf(Role::English)) {
        for (const std::string& fault : englishFaults(line.text))
            ADD_FAILURE() << line.where() << ": " << fault << ": \"" << str(line.text) << "\"";
    }
}

// The learner types an English sentence from its voice or from its translation, so neither
// may stand for two sentences; a point line that repeats an earlier one teaches nothing new.
TEST(CourseSources, NoSentenceTranslationOrPointIsRepeated) {
    for (Role role : {Role::English, Role::Translation, Role::Point}) {
        std::map<QString, std::string> firstSeen;
        for (const SourceLine& line : linesOf(role)) {
            const auto [earlier, isNew] = firstSeen.emplace(line.text, line.where());
            EXPECT_TRUE(isNew) << line.where() << ": repeats " << earlier->second << ": "
                               << str(line.text);
        }
    }
}

QFont boldUiFont(int pixels) {
    QFont font(QStringLiteral("MS Pゴシック"));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

TEST(CourseWidths, MeasuredWithTheProgramsFace) {
    EXPECT_EQ(str(QFontInfo(boldUiFont(16)).family()), "IPAPGothic")
        << "install fonts-ipafont-gothic: the widths below mean nothing in another face";
}

QString whole(const QString& line) {
    return line;
}
QString titleText(const QString& line) {
    return line.mid(10).trimmed();
}

// The pixel height the program draws a font at on a screen of `pixelsPerInch` when it asks
// for `pixels`: the pixel-size rule goes through a whole point size, so 15 px becomes 16 px
// at 144 dpi (7.5 pt rounds to 8 pt).
int drawnPixels(int pixels, int pixelsPerInch) {
    tk::Font font;
    font.pixelsPerInch = pixelsPerInch;
    lumina::SetPixelFontSize(font, pixels);
    return -font.height;
}

TEST(CourseWidths, PixelSizeRuleGivesTheSizesMeasured) {
    const struct {
        int pixels, pixelsPerInch, drawn;
    } cases[] = {
        {15, 96, 15},  {15, 120, 15}, {15, 144, 16}, {15, 192, 16}, {22, 96, 21},
        {22, 120, 22}, {22, 144, 22}, {24, 120, 23}, {16, 120, 17}, {24, 192, 24},
    };
    for (const auto& c : cases)
        EXPECT_EQ(drawnPixels(c.pixels, c.pixelsPerInch), c.drawn)
            << c.pixels << " px at " << c.pixelsPerInch << " dpi";
}

// Each line is measured at every screen resolution the window keeps its 800 x 600 pixels at
// (whole-number scaling draws 192 dpi at 96 dpi doubled, but a desktop may also give the
// program 192 dpi itself), with the font size the program asks for at that resolution.
TEST(CourseWidths, EveryLineFitsWhereTheProgramShowsIt) {
    const struct {
        const char* what;
        Role role;
        int pixels; // as the program asks for it
        int limit;
        QString (*shown)(const QString&);
    } places[] = {
        {"English sentence", Role::English, 24, 800, whole},
        // The answer box is 537 px wide and types in 22 px bold. Its frame and text margins
        // and room for the caret at the end leave 526 px for the sentence.
        {"English sentence in the answer box", Role::English, 22, 526, whole},
        {"translation", Role::Translation, 16, 800, whole},
        {"point line", Role::Point, 15, 353, whole}, // the point frame, x 232 to 585
        {"title", Role::Title, 15, 493, titleText},  // x 195 to 688
    };
    for (const int pixelsPerInch : {96, 120, 144, 192}) {
        for (const auto& place : places) {
            const int pixels = drawnPixels(place.pixels, pixelsPerInch);
            const QFontMetrics metrics(boldUiFont(pixels));
            for (const SourceLine& line : linesOf(place.role)) {
                const QString shown = place.shown(line.text);
                const int width = metrics.horizontalAdvance(shown);
                EXPECT_LE(width, place.limit)
                    << line.where() << ": " << place.what << " is " << width << " px wide at "
                    << pixelsPerInch << " dpi (" << pixels << " px bold), more than " << place.limit
                    << ": " << str(shown);
            }
        }
    }
}

} // namespace
} // namespace course_check
