// Checks that every sentence can be typed exactly from its voice and its translation, as far
// as a program can tell: numbers the learner must write in words, spellings the voice cannot
// decide, commas the voice barely shows, short and irregular forms taught before use, the
// length of the later steps' sentences, and the look and the news of the point lines.
#include "course_source.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>

namespace course_check {
namespace {

// Every number in a sentence is written in words, so a digit in its translation would show
// the learner a number to type as a digit; the translation writes it in kanji or words.
bool hasDigit(const QString& text) {
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || (c >= u'\uff10' && c <= u'\uff19')) return true;
    }
    return false;
}

TEST(CourseTeaching, TranslationsShowNumbersWithoutDigits) {
    for (const Sentence& sentence : sentences()) {
        EXPECT_FALSE(hasDigit(sentence.translation))
            << sentence.english.where() << ": a digit in the translation of \""
            << str(sentence.english.text) << "\": " << str(sentence.translation);
    }
}

// Words a learner cannot type right from the voice alone: spellings with variants (okay/OK,
// email/e-mail, seat belt/seatbelt), a name spelled several ways, and homophones a beginner
// types instead (two/to/too, buy/by/bye, whose/who's). Each may stand in a sentence only
// when one of its point lines names it, so that the learner is taught which one is meant.
// Each comes with the pattern that finds it as a whole word or phrase, whatever its case.
struct TrapWord {
    QString word;
    QRegularExpression pattern;
};

const std::vector<TrapWord>& trapWords() {
    static const std::vector<TrapWord> words = [] {
        const QStringList list = {
            // spellings the voice cannot decide
            QStringLiteral("okay"), QStringLiteral("ok"), QStringLiteral("all right"),
            QStringLiteral("alright"), QStringLiteral("email"), QStringLiteral("e-mail"),
            QStringLiteral("tv"), QStringLiteral("t-shirt"), QStringLiteral("seat belt"),
            QStringLiteral("seatbelt"), QStringLiteral("lunch box"), QStringLiteral("lunchbox"),
            QStringLiteral("guidebook"), QStringLiteral("bookstore"), QStringLiteral("someday"),
            QStringLiteral("mount"), QStringLiteral("mt"), QStringLiteral("cafe"),
            QStringLiteral("mom"), QStringLiteral("mum"), QStringLiteral("city hall"),
            QStringLiteral("thai"), QStringLiteral("aisle"), QStringLiteral("barbecue"),
            QStringLiteral("mary"),
            // homophones
            QStringLiteral("two"), QStringLiteral("too"), QStringLiteral("four"),
            QStringLiteral("eight"), QStringLiteral("ate"), QStringLiteral("buy"),
            QStringLiteral("by"), QStringLiteral("bye"), QStringLiteral("whose"),
            QStringLiteral("who's"), QStringLiteral("won"), QStringLiteral("heal"),
            QStringLiteral("heel"), QStringLiteral("wrap"), QStringLiteral("rap")};
        std::vector<TrapWord> made;
        for (const QString& word : list) {
            made.push_back({word, QRegularExpression(QStringLiteral("(?<![A-Za-z'-])") +
                                                         QRegularExpression::escape(word) +
                                                         QStringLiteral("(?![A-Za-z'-])"),
                                                     QRegularExpression::CaseInsensitiveOption)});
        }
        return made;
    }();
    return words;
}

// The trap words of `english` that none of its `points` names.
QStringList unnamedTrapWords(const QString& english, const QStringList& points) {
    QStringList unnamed;
    for (const TrapWord& trap : trapWords()) {
        if (!trap.pattern.match(english).hasMatch()) continue;
        const bool named = std::any_of(points.begin(), points.end(), [&](const QString& point) {
            return trap.pattern.match(point).hasMatch();
        });
        if (!named) unnamed.append(trap.word);
    }
    return unnamed;
}

TEST(CourseTeaching, TrapWordRuleFindsEachUnnamedWord) {
    const struct {
        const char16_t* english;
        const char16_t* point;
        const char16_t* unnamed;
    } cases[] = {
        {u"I have two pencils.", u"two は to や too と同じ発音です。", u""},
        {u"I have two pencils.", u"have は「持っている」。", u"two"},
        {u"I went to school too.", u"to school には the をつけません。", u"too"},
        {u"We have twenty desks.", u"desk の複数形です。", u""}, // "two" only as a word
        {u"Who's that boy?", u"whose は「だれの」。", u"who's"},
        {u"Put on your seat belt.", u"put on で「身につける」。", u"seat belt"},
        {u"Is that okay?", u"文末を上げて読みます。", u"okay"},
        {u"I climbed Mount Fuji.", u"climb の b は読みません。", u"mount"},
        {u"Let's buy it.", u"buying は buy の -ing 形。", u""},
        {u"Let's buy it.", u"buying は「買うこと」。", u"buy"}, // another word is no name
    };
    for (const auto& c : cases) {
        const QString english = QString::fromUtf16(c.english);
        const QStringList unnamed = unnamedTrapWords(english, {QString::fromUtf16(c.point)});
        EXPECT_EQ(str(unnamed.join(u' ')), str(QString::fromUtf16(c.unnamed))) << str(english);
    }
}

TEST(CourseTeaching, TrapWordsStandOnlyWhereAPointNamesThem) {
    for (const Sentence& sentence : sentences()) {
        const QStringList unnamed = unnamedTrapWords(sentence.english.text, sentence.points);
        EXPECT_TRUE(unnamed.isEmpty())
            << sentence.english.where() << ": \"" << str(unnamed.join(u", "))
            << "\" without a point that names it: " << str(sentence.english.text);
    }
}

// The voice barely shows a comma, so the course keeps few and teaches each kind before the
// learner must type it. A comma's kind is the word that joins there (", but", ", so"), or
// else the word that opens the leading part it closes ("If ..., ", "When ..., ").
constexpr int kCommaBudget = 20;

QStringList commaKinds(const QString& english) {
    static const QStringList joiners = {QStringLiteral("and"), QStringLiteral("but"),
                                        QStringLiteral("so"), QStringLiteral("or")};
    QStringList kinds;
    const QString first = english.section(u' ', 0, 0).remove(u',').toLower();
    for (qsizetype at = english.indexOf(u','); at >= 0; at = english.indexOf(u',', at + 1)) {
        const QString next = english.mid(at + 1).trimmed().section(u' ', 0, 0).toLower();
        kinds.append(joiners.contains(next) ? next : first);
    }
    return kinds;
}

bool teachesCommas(const QStringList& points) {
    return std::any_of(points.begin(), points.end(), [](const QString& point) {
        return point.contains(QStringLiteral("コンマ"));
    });
}

// What is wrong with the commas of `course`: one text per kind used before a point line
// has taught it (with the comma) and one if the course holds more than the budget.
std::vector<std::string> commaFaults(const std::vector<Sentence>& course) {
    std::vector<std::string> faults;
    std::map<QString, bool> taught;
    int commas = 0;
    for (const Sentence& sentence : course) {
        for (const QString& kind : commaKinds(sentence.english.text)) {
            ++commas;
            if (taught.contains(kind)) continue;
            taught[kind] = teachesCommas(sentence.points);
            if (!taught[kind])
                faults.push_back(
                    sentence.english.where() + ": the comma of \"" + str(kind) +
                    "\" comes before a point teaches it: " + str(sentence.english.text));
        }
    }
    if (commas > kCommaBudget)
        faults.push_back(std::to_string(commas) + " commas in the course, more than " +
                         std::to_string(kCommaBudget));
    return faults;
}

Sentence fixture(const char16_t* english, const char16_t* point) {
    static const SourceFile file{0, QStringLiteral("fixture.txt"), {}, {}};
    return {{&file, 0, QString::fromUtf16(english)}, {}, {QString::fromUtf16(point), {}}};
}

TEST(CourseTeaching, CommaRuleFindsUntaughtKindsAndAnOverBudget) {
    EXPECT_EQ(commaKinds(QStringLiteral("Emi likes dogs, but I like cats.")),
              QStringList{QStringLiteral("but")});
    EXPECT_EQ(commaKinds(QStringLiteral("If it rains, we stay home.")),
              QStringList{QStringLiteral("if")});
    EXPECT_EQ(commaKinds(QStringLiteral("When I had time, I read, so I slept.")),
              (QStringList{QStringLiteral("when"), QStringLiteral("so")}));

    const Sentence taughtBut = fixture(u"I like it, but he doesn't.", u"but の前にコンマ。");
    const Sentence laterBut = fixture(u"It's small, but it's nice.", u"small は「小さい」。");
    const Sentence untaughtIf = fixture(u"If it rains, we stay.", u"if の中は現在形。");
    const Sentence noComma = fixture(u"I like it.", u"like は「好き」。");
    EXPECT_TRUE(commaFaults({taughtBut, laterBut, noComma}).empty());
    EXPECT_EQ(commaFaults({laterBut, taughtBut}).size(), 1u);   // taught too late
    EXPECT_EQ(commaFaults({taughtBut, untaughtIf}).size(), 1u); // another kind untaught
    const std::vector<Sentence> overBudget(kCommaBudget + 1, taughtBut);
    EXPECT_EQ(commaFaults(overBudget).size(), 1u);
    EXPECT_TRUE(commaFaults(std::vector<Sentence>(kCommaBudget, taughtBut)).empty());
}

TEST(CourseTeaching, CommasAreFewAndTaughtBeforeUse) {
    for (const std::string& fault : commaFaults(sentences()))
        ADD_FAILURE() << fault;
}

// What is wrong with a point line's look: brackets are full-width like its Japanese, and it
// ends in one mark ("～? の形。", not "～?。").
std::vector<std::string> pointStyleFaults(const QString& point) {
    std::vector<std::string> faults;
    if (point.contains(u'(') || point.contains(u')')) faults.push_back("half-width brackets");
    const QString marks = QStringLiteral("。.?!？！");
    const qsizetype n = point.size();
    if (n == 0 || !marks.contains(point[n - 1]))
        faults.push_back("no end mark");
    else if (n >= 2 && marks.contains(point[n - 2]))
        faults.push_back("two end marks");
    return faults;
}

TEST(CourseTeaching, PointStyleRuleFindsEachKindOfFault) {
    const struct {
        const char16_t* point;
        size_t faults;
    } cases[] = {
        {u"speak は「（言語を）話す」。", 0},    {u"答えは Yes, I am. / No, I'm not.", 0},
        {u"speak は「(言語を)話す」。", 1},      {u"「あなたは～ですか」は Are you ～?。", 1},
        {u"疑問文は Does ～ have to ...?", 1},   {u"get up は「起きる」", 1},
        {u"cook は「(火を使って)料理する」", 2},
    };
    for (const auto& c : cases) {
        const QString point = QString::fromUtf16(c.point);
        EXPECT_EQ(pointStyleFaults(point).size(), c.faults) << str(point);
    }
}

TEST(CourseTeaching, PointLinesUseFullWidthBracketsAndOneEndMark) {
    for (const SourceLine& line : linesOf(Role::Point)) {
        for (const std::string& fault : pointStyleFaults(line.text))
            ADD_FAILURE() << line.where() << ": " << fault << ": " << str(line.text);
    }
}

// The words of a text as the checks below compare them: lower case, short forms whole.
QStringList wordsOf(const QString& text) {
    static const QRegularExpression word(QStringLiteral("[a-z]+(?:'[a-z]+)?"));
    QStringList words;
    for (auto match = word.globalMatch(text.toLower()); match.hasNext();)
        words.append(match.next().captured());
    return words;
}

// A point line that glosses an English expression ("take a picture で「写真を撮る」。",
// "too + 形容詞で「～すぎる」。", "buy 人 物 で「人に物を買う」。"), as the checks compare
// glosses: the expression's words without articles, "be" and a plural s, so that "take
// pictures" is "take a picture", with the 人 and 物 that show its use (but "call 人 back" is
// "call back", 人 showing only where the object stands); the gloss's alternatives
// without ～, 人 and a particle at either end, so that 「人にやさしい」 is 「やさしい」; and the
// English words the line names besides the expression (a contrast, a form, another use).
struct Gloss {
    QStringList expression;
    QStringList meanings;
    QStringList otherWords;
};

QString glossWord(QString word) {
    if (word.size() > 3 && word.endsWith(u's') && !word.endsWith(QStringLiteral("ss")))
        word.chop(1);
    return word;
}

// The words of a gloss's expression as glosses compare them (see Gloss).
QStringList glossExpression(const QString& text) {
    static const QRegularExpression token(QStringLiteral("[a-z]+(?:'[a-z]+)?|人|物"));
    static const QStringList skipped = {QStringLiteral("a"), QStringLiteral("an"),
                                        QStringLiteral("the"), QStringLiteral("be")};
    QStringList tokens;
    for (auto found = token.globalMatch(text.toLower()); found.hasNext();) {
        const QString word = found.next().captured();
        if (!skipped.contains(word)) tokens.append(glossWord(word));
    }
    const auto isPlaceholder = [](const QString& word) { return word == u"人" || word == u"物"; };
    QStringList expression;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const bool onlyShowsPlace = isPlaceholder(tokens[i]) && i > 0 && i + 1 < tokens.size() &&
                                    !isPlaceholder(tokens[i - 1]) && !isPlaceholder(tokens[i + 1]);
        if (!onlyShowsPlace) expression.append(tokens[i]);
    }
    return expression;
}

QString glossMeaning(QString meaning) {
    static const QRegularExpression aside(QStringLiteral("（[^）]*）|[～人A-Z ]"));
    static const QString particles = QStringLiteral("にをでとのは");
    meaning.remove(aside);
    if (!meaning.isEmpty() && particles.contains(meaning.front())) meaning.remove(0, 1);
    if (meaning.endsWith(u'に') || meaning.endsWith(u'で')) meaning.chop(1);
    return meaning;
}

std::optional<Gloss> glossOf(const QString& point) {
    static const QRegularExpression gloss(QStringLiteral(
        "^((?:[A-Za-z'.?-]+|[～+人物 ]|形容詞|名詞|動詞の原形)+?) ?(?:で|は|も)?「([^」]+)」"));
    static const QRegularExpression alternatives(QStringLiteral("[、，]"));
    const QRegularExpressionMatch match = gloss.match(point);
    if (!match.hasMatch()) return std::nullopt;
    Gloss made;
    made.expression = glossExpression(match.captured(1));
    const QStringList named = wordsOf(match.captured(1));
    for (const QString& alternative : match.captured(2).split(alternatives)) {
        const QString meaning = glossMeaning(alternative);
        if (!meaning.isEmpty()) made.meanings.append(meaning);
    }
    for (const QString& word : wordsOf(point.mid(match.capturedEnd())))
        if (!named.contains(word)) made.otherWords.append(word);
    if (made.expression.isEmpty() || made.meanings.isEmpty()) return std::nullopt;
    return made;
}

// Whether two meanings are one: the same, or one holding the other (払う, 支払う) when the
// shorter is more than one character.
bool sameMeaning(const QString& one, const QString& other) {
    const QString& shorter = one.size() <= other.size() ? one : other;
    const QString& longer = one.size() <= other.size() ? other : one;
    return shorter == longer || (shorter.size() > 1 && longer.contains(shorter));
}

// Whether `later` glosses again what `earlier` taught: the same expression with a meaning
// in common, and nothing more named beside it.
bool glossesAgain(const Gloss& earlier, const Gloss& later) {
    if (earlier.expression != later.expression || !later.otherWords.isEmpty()) return false;
    return std::any_of(earlier.meanings.begin(), earlier.meanings.end(), [&](const QString& one) {
        return std::any_of(later.meanings.begin(), later.meanings.end(),
                           [&](const QString& other) { return sameMeaning(one, other); });
    });
}

TEST(CourseTeaching, GlossRuleKnowsAnExpressionGlossedAgain) {
    const struct {
        const char16_t* first;
        const char16_t* later;
        bool again;
    } cases[] = {
        {u"after school で「放課後」。", u"after school で「放課後に」。", true},
        {u"by は「～のそばに」。", u"by ～ で「～のそばに」。", true},
        {u"this morning「今朝」に前置詞は不要。", u"This morning で「今朝」。", true},
        {u"take a picture で「写真を撮る」。", u"take pictures で「写真を撮る」。", true},
        {u"too + 形容詞で「～すぎる」。", u"too は「～すぎる」。", true},
        {u"call back で「折り返し電話する」。", u"call 人 back で「折り返し電話する」。", true},
        {u"help は「役立つ、助ける」。", u"help は「助ける、役に立つ」。", true},
        {u"pay は「支払う」。", u"pay は「払う」。", true},
        {u"be kind to 人 で「人にやさしい」。", u"kind to 人 で「やさしい」。", true},
        {u"for me で「私のために」。", u"for me で「私にとって」。", false},
        {u"hard は「激しく」という意味の副詞。", u"hard は「一生懸命に」という副詞です。", false},
        {u"now は「今では、もう」の意味です。", u"now は「今」。", false},
        {u"kind は「やさしい」。", u"be kind to 人 で「人にやさしい」。", false}, // a use
        {u"buy は「買う」。", u"buy 人 物 で「人に物を買う」。", false},
        {u"pay は「払う」。", u"pay は「払う」。現金なら in cash。", false}, // a contrast
    };
    for (const auto& c : cases) {
        const std::optional<Gloss> first = glossOf(QString::fromUtf16(c.first));
        const std::optional<Gloss> later = glossOf(QString::fromUtf16(c.later));
        ASSERT_TRUE(first && later) << str(QString::fromUtf16(c.later));
        EXPECT_EQ(glossesAgain(*first, *later), c.again) << str(QString::fromUtf16(c.later));
    }
    EXPECT_FALSE(glossOf(QStringLiteral("疑問文は Did を文頭に置きます。")));
    EXPECT_FALSE(glossOf(QStringLiteral("「これは～です」は This is ～. で表します。")));
}

TEST(CourseTeaching, NoPointGlossesAnExpressionAgain) {
    std::vector<std::pair<Gloss, std::string>> taught; // each gloss and where it stands
    for (const SourceLine& line : linesOf(Role::Point)) {
        const std::optional<Gloss> gloss = glossOf(line.text);
        if (!gloss) continue;
        for (const auto& [earlier, where] : taught)
            EXPECT_FALSE(glossesAgain(earlier, *gloss)) << line.where() << ": glosses again what "
                                                        << where << " taught: " << str(line.text);
        taught.emplace_back(*gloss, line.where());
    }
}

// Whether `text` holds `phrase` as whole words.
bool saysPhrase(const QString& text, const QString& phrase) {
    return (u' ' + wordsOf(text).join(u' ') + u' ').contains(u' ' + phrase + u' ');
}

// Short forms and irregular past forms, which a learner cannot type from the voice before a
// point has taught them: each with what a point line names beside it when it teaches it,
// the full form or the verb the form comes from.
struct TaughtForm {
    QString form;
    QString source;
};

const std::vector<TaughtForm>& taughtForms() {
    static const std::vector<TaughtForm> forms = [] {
        const char* pairs[][2] = {
            {"aren't", "are not"},
            {"can't", "cannot"},
            {"didn't", "did not"},
            {"doesn't", "does not"},
            {"don't", "do not"},
            {"hasn't", "has not"},
            {"haven't", "have not"},
            {"i'd", "i would"},
            {"i'll", "i will"},
            {"i'm", "i am"},
            {"i've", "i have"},
            {"isn't", "is not"},
            {"it's", "it is"},
            {"let's", "let us"},
            {"shouldn't", "should not"},
            {"that's", "that is"},
            {"we'd", "we would"},
            {"you'd", "you had"},
            {"you'll", "you will"},
            {"we'll", "we will"},
            {"he's", "he is"},
            {"she's", "she is"},
            {"there's", "there is"},
            {"what's", "what is"},
            {"won't", "will not"},
            {"wasn't", "was not"},
            {"weren't", "were not"},
            {"ate", "eat"},
            {"became", "become"},
            {"began", "begin"},
            {"bought", "buy"},
            {"broke", "break"},
            {"broken", "break"},
            {"brought", "bring"},
            {"built", "build"},
            {"came", "come"},
            {"caught", "catch"},
            {"chose", "choose"},
            {"done", "do"},
            {"drank", "drink"},
            {"drove", "drive"},
            {"eaten", "eat"},
            {"fell", "fall"},
            {"felt", "feel"},
            {"flew", "fly"},
            {"forgot", "forget"},
            {"found", "find"},
            {"gave", "give"},
            {"given", "give"},
            {"gone", "go"},
            {"got", "get"},
            {"grew", "grow"},
            {"had", "have"},
            {"heard", "hear"},
            {"held", "hold"},
            {"hurt", "hurt"},
            {"kept", "keep"},
            {"knew", "know"},
            {"known", "know"},
            {"left", "leave"},
            {"lent", "lend"},
            {"lost", "lose"},
            {"made", "make"},
            {"meant", "mean"},
            {"met", "meet"},
            {"paid", "pay"},
            {"ran", "run"},
            {"rode", "ride"},
            {"said", "say"},
            {"sang", "sing"},
            {"sat", "sit"},
            {"saw", "see"},
            {"seen", "see"},
            {"sent", "send"},
            {"slept", "sleep"},
            {"sold", "sell"},
            {"spent", "spend"},
            {"spoke", "speak"},
            {"spoken", "speak"},
            {"stood", "stand"},
            {"swam", "swim"},
            {"taken", "take"},
            {"taught", "teach"},
            {"thought", "think"},
            {"threw", "throw"},
            {"told", "tell"},
            {"took", "take"},
            {"understood", "understand"},
            {"went", "go"},
            {"woke", "wake"},
            {"won", "win"},
            {"wore", "wear"},
            {"written", "write"},
            {"wrote", "write"},
        };
        std::vector<TaughtForm> made;
        for (const auto& [form, source] : pairs)
            made.push_back({QString::fromLatin1(form), QString::fromLatin1(source)});
        return made;
    }();
    return forms;
}

// One text for each short or irregular form that a sentence of `course` uses before a point
// line (its own or an earlier one) names it beside its full form or its verb.
std::vector<std::string> untaughtFormFaults(const std::vector<Sentence>& course) {
    std::vector<std::string> faults;
    std::set<QString> taught, reported;
    for (const Sentence& sentence : course) {
        for (const QString& point : sentence.points)
            for (const TaughtForm& form : taughtForms())
                if (wordsOf(point).contains(form.form) && saysPhrase(point, form.source))
                    taught.insert(form.form);
        for (const QString& word : wordsOf(sentence.english.text)) {
            const bool tracked = std::any_of(taughtForms().begin(), taughtForms().end(),
                                             [&](const TaughtForm& f) { return f.form == word; });
            if (tracked && !taught.contains(word) && reported.insert(word).second)
                faults.push_back(sentence.english.where() + ": \"" + str(word) +
                                 "\" before a point names it with what it stands for: " +
                                 str(sentence.english.text));
        }
    }
    return faults;
}

TEST(CourseTeaching, FormRuleFindsAShortOrPastFormUsedBeforeItIsTaught) {
    const Sentence early = fixture(u"I'd like tea.", u"I'd like ～ で「～がほしい」。");
    const Sentence teaches = fixture(u"I'd be glad.", u"I'd は I would の短縮形です。");
    const Sentence past = fixture(u"I bought it.", u"buy - bought - bought と変化します。");
    const Sentence pastUntaught = fixture(u"I bought a pen.", u"pen は「ペン」。");
    const Sentence same = fixture(u"I hurt my arm.", u"hurt は過去形も hurt です。");
    EXPECT_TRUE(untaughtFormFaults({teaches, early, past, same}).empty());
    EXPECT_EQ(untaughtFormFaults({early, teaches}).size(), 1u);
    EXPECT_EQ(untaughtFormFaults({pastUntaught, past, pastUntaught}).size(), 1u);
    EXPECT_TRUE(untaughtFormFaults({fixture(u"I like tea.", u"like は「好き」。")}).empty());
}

TEST(CourseTeaching, ShortAndIrregularFormsAreTaughtBeforeUse) {
    for (const std::string& fault : untaughtFormFaults(sentences()))
        ADD_FAILURE() << fault;
}

// From step 3 on the course stays at A2, where a sentence a learner types from its voice
// holds ten words at most.
constexpr int kFirstSentenceOfStep3 = 201;
constexpr int kMostWordsFromStep3 = 10;

TEST(CourseTeaching, SentencesFromStepThreeHoldTenWordsAtMost) {
    for (const Sentence& sentence : sentences()) {
        const SourceLine& line = sentence.english;
        const int number = (line.file->number - 1) * 10 + line.sentence();
        const qsizetype words = line.text.split(u' ', Qt::SkipEmptyParts).size();
        if (number >= kFirstSentenceOfStep3) {
            EXPECT_LE(words, kMostWordsFromStep3)
                << line.where() << ": " << words << " words: " << str(line.text);
        }
    }
}

// A point line that states a grammar fact (a past form, a plural, a comparative, a short
// form) about the same words as an earlier one says nothing new. Its keys are the fact and
// the English words it names; a line whose every key an earlier line had repeats it.
QStringList factKeys(const QString& point) {
    static const std::pair<const char*, QRegularExpression> facts[] = {
        {"past", QRegularExpression(QStringLiteral("過去形|と変化"))},
        {"participle", QRegularExpression(QStringLiteral("過去分詞|と変化"))},
        {"plural", QRegularExpression(QStringLiteral("複数形"))},
        {"comparative", QRegularExpression(QStringLiteral("比較級"))},
        {"superlative", QRegularExpression(QStringLiteral("最上級"))},
        {"short form", QRegularExpression(QStringLiteral("短縮形|短くした形"))},
    };
    QStringList words = wordsOf(point);
    words.sort();
    words.removeDuplicates();
    QStringList keys;
    if (words.isEmpty()) return keys;
    for (const auto& [fact, pattern] : facts)
        if (pattern.match(point).hasMatch())
            keys.append(QLatin1String(fact) + u':' + words.join(u' '));
    return keys;
}

TEST(CourseTeaching, FactRuleKnowsTheSameFactOfTheSameWords) {
    const struct {
        const char16_t* first;
        const char16_t* later;
        bool same;
    } cases[] = {
        {u"shelf の複数形は shelves です。", u"shelves は shelf の複数形。", true},
        {u"send - sent - sent と変化します。", u"sent は send の過去形です。", true},
        {u"left は leave の過去形です。", u"leave - left - left と変化します。", false},
        {u"sent は send の過去形です。", u"sent は send の過去分詞です。", false},
        {u"smaller は small の比較級。", u"larger は large の比較級。", false},
    };
    for (const auto& c : cases) {
        const QStringList first = factKeys(QString::fromUtf16(c.first));
        const QStringList later = factKeys(QString::fromUtf16(c.later));
        EXPECT_FALSE(first.isEmpty() || later.isEmpty()) << str(QString::fromUtf16(c.later));
        const bool repeated = std::all_of(later.begin(), later.end(),
                                          [&](const QString& key) { return first.contains(key); });
        EXPECT_EQ(repeated, c.same) << str(QString::fromUtf16(c.later));
    }
}

TEST(CourseTeaching, NoPointStatesAFactOfTheSameWordsAgain) {
    std::map<QString, std::string> stated; // key -> where it was first stated
    for (const SourceLine& line : linesOf(Role::Point)) {
        const QStringList keys = factKeys(line.text);
        const bool repeated = !keys.isEmpty() &&
                              std::all_of(keys.begin(), keys.end(),
                                          [&](const QString& key) { return stated.contains(key); });
        EXPECT_FALSE(repeated) << line.where() << ": says again what " << stated[keys.value(0)]
                               << " said: " << str(line.text);
        for (const QString& key : keys)
            stated.try_emplace(key, line.where());
    }
}

// The people of the course. One speaker, a pupil, says every sentence; a sentence names
// them ("I am Akira.", "My family name is Suzuki.", "Please call me Akira."), and a name the
// speaker bears is never another person's: "Please ask Ken to call me back." after "I am
// Ken." would make the speaker a third person. A name is one person throughout, so never
// both he and she. A name is a capitalised word other than I, or a sentence's first word
// when no sentence of the course writes it in lower case.
QStringList namesIn(const QString& english, const std::set<QString>& lowerCaseWords) {
    static const QRegularExpression capitalised(QStringLiteral("\\b[A-Z][a-z]+\\b"));
    QStringList names;
    for (auto match = capitalised.globalMatch(english); match.hasNext();) {
        const QRegularExpressionMatch name = match.next();
        if (name.capturedStart() > 0 || !lowerCaseWords.contains(name.captured().toLower()))
            names.append(name.captured());
    }
    return names;
}

QString speakerNameIn(const QString& english) {
    static const QRegularExpression naming(QStringLiteral(
        "\\b(?:I am|I'm|[Mm]y (?:family |first )?name is|call me) ([A-Z][a-z]+)\\b"));
    return naming.match(english).captured(1);
}

// 'm' or 'f' for the one person a sentence's pronouns stand for, or 0 when it has none.
char pronounGender(const QString& english) {
    static const QStringList he = {QStringLiteral("he"), QStringLiteral("him"),
                                   QStringLiteral("his")};
    static const QStringList she = {QStringLiteral("she"), QStringLiteral("her"),
                                    QStringLiteral("hers")};
    for (const QString& word : wordsOf(english)) {
        if (he.contains(word)) return 'm';
        if (she.contains(word)) return 'f';
    }
    return 0;
}

std::vector<std::string> peopleFaults(const std::vector<Sentence>& course) {
    std::set<QString> lowerCaseWords;
    for (const Sentence& sentence : course) {
        static const QRegularExpression lower(QStringLiteral("\\b[a-z]+\\b"));
        for (auto match = lower.globalMatch(sentence.english.text); match.hasNext();)
            lowerCaseWords.insert(match.next().captured());
    }
    std::map<QString, std::string> speakerNames, otherUses; // name -> where first so used
    std::map<QString, std::pair<char, std::string>> genders;
    std::vector<std::string> faults;
    for (const Sentence& sentence : course) {
        const QString& english = sentence.english.text;
        const QString speaker = speakerNameIn(english);
        if (!speaker.isEmpty()) speakerNames.try_emplace(speaker, sentence.english.where());
        const QStringList names = namesIn(english, lowerCaseWords);
        for (const QString& name : names)
            if (name != speaker) otherUses.try_emplace(name, sentence.english.where());
        const char gender = pronounGender(english);
        if (names.size() != 1 || gender == 0) continue;
        const auto first =
            genders.try_emplace(names.front(), gender, sentence.english.where()).first;
        if (first->second.first != gender)
            faults.push_back(sentence.english.where() + ": " + str(names.front()) +
                             " is another person than at " + first->second.second + ": " +
                             str(english));
    }
    for (const auto& [name, where] : speakerNames)
        if (otherUses.contains(name))
            faults.push_back(where + ": the speaker is " + str(name) +
                             ", who is another person at " + otherUses[name]);
    return faults;
}

TEST(CourseTeaching, PeopleRuleFindsASpeakerNamedAsAnotherAndANameForTwo) {
    const auto faultsOf = [](std::initializer_list<const char16_t*> english) {
        std::vector<Sentence> course;
        for (const char16_t* text : english)
            course.push_back(fixture(text, u"point。"));
        return peopleFaults(course).size();
    };
    EXPECT_EQ(faultsOf({u"I am Ken.", u"Please ask Ken to call me back."}), 1u);
    EXPECT_EQ(faultsOf({u"Ken can run fast.", u"Please call me Ken."}), 1u);
    EXPECT_EQ(faultsOf({u"My family name is Sato.", u"Sato is my friend."}), 1u);
    EXPECT_EQ(faultsOf({u"Ken is as tall as his father.", u"Ken lost her key."}), 1u);
    EXPECT_EQ(faultsOf({u"I am Kenta.", u"Please call me Kenta.", u"Ken can run fast.",
                        u"Ken is as tall as his father.", u"Emi and Ken like her."}),
              0u);
    EXPECT_EQ(faultsOf({u"I am a student.", u"This is my bag.", u"My name is Kenta."}), 0u);
}

TEST(CourseTeaching, EveryNameIsOnePersonAndTheSpeakerNoOtherOne) {
    for (const std::string& fault : peopleFaults(sentences()))
        ADD_FAILURE() << fault;
}

// Grammar a sentence uses only after a point line has named it in its own terms: the form
// each grammar takes in a sentence, found in its words (short forms whole), and what a
// point says when it teaches it. Words in -ed that are adjectives (tired, interested) are
// no past participles.
struct GrammarForm {
    const char* name;
    QRegularExpression use;
    QRegularExpression taught;
};

const std::vector<GrammarForm>& grammarForms() {
    static const std::vector<GrammarForm> forms = [] {
        const QString participle = QStringLiteral(
            "(?!(?:tired|excited|interested|worried|surprised|hundred)\\b)"
            "(?:been|eaten|seen|ridden|heard|known|taken|left|had|made|done|gone|lost|built|"
            "written|spoken|grown|sent|given|broken|found|told|bought|paid|held|kept|met|sold|"
            "taught|thought|brought|caught|felt|hurt|understood|won|worn|stolen|[a-z]+[^e ]ed)\\b");
        const auto rule = [](const QString& pattern) { return QRegularExpression(pattern); };
        return std::vector<GrammarForm>{
            {"present perfect",
             rule("\\b(?:have|has|i've|we've|you've|haven't|hasn't)(?: [a-z]+)?"
                  "(?: (?:just|already|never|ever|not))? " +
                  participle),
             rule("(?:have|has) ?\\+ ?過去分詞")},
            {"passive",
             rule("\\b(?:am|is|are|was|were|be|been|i'm|it's|isn't|aren't|wasn't|weren't)"
                  "(?: [a-z]+){0,2}? " +
                  participle),
             rule("be(?: 動詞)? ?\\+ ?過去分詞")},
            {"comparative", rule("\\b(?:than|more|better|worse)\\b"), rule("比較級")},
            {"will", rule("\\b(?:will|i'll|you'll|we'll|won't)\\b"), rule("will ?\\+ ?動詞の原形")},
            {"going to", rule("\\bgoing to (?!(?:the|a|my|your|school|bed)\\b)"),
             rule("going to ?\\+ ?動詞の原形")},
        };
    }();
    return forms;
}

// One text for each grammar form that a sentence of `course` uses before a point line (its
// own or an earlier one) names it.
std::vector<std::string> untaughtGrammarFaults(const std::vector<Sentence>& course) {
    std::vector<std::string> faults;
    std::set<std::string> taught, reported;
    for (const Sentence& sentence : course) {
        const QString words = wordsOf(sentence.english.text).join(u' ');
        for (const GrammarForm& form : grammarForms()) {
            for (const QString& point : sentence.points)
                if (form.taught.match(point).hasMatch()) taught.insert(form.name);
            if (form.use.match(words).hasMatch() && !taught.contains(form.name) &&
                reported.insert(form.name).second)
                faults.push_back(sentence.english.where() + ": the " + form.name +
                                 " before a point names it: " + str(sentence.english.text));
        }
    }
    return faults;
}

TEST(CourseTeaching, GrammarRuleFindsAFormUsedBeforeAPointNamesIt) {
    const struct {
        const char16_t* english;
        const char16_t* point;
        size_t faults;
    } cases[] = {
        {u"I have been to Kyoto.", u"have + 過去分詞で経験を表します。", 0},
        {u"Have you ever eaten sushi?", u"eat の過去分詞は eaten です。", 1},
        {u"Ken has already left.", u"already は「すでに」。", 1},
        {u"This temple was built long ago.", u"be 動詞 + 過去分詞で受け身。", 0},
        {u"When was this photo taken?", u"photo は「写真」。", 1},
        {u"We were tired on Sunday.", u"tired は「疲れた」。", 0},
        {u"I have two pencils.", u"have は「持っている」。", 0},
        {u"My bag is bigger than yours.", u"big は g を重ねて bigger。", 1},
        {u"Your plan is better than mine.", u"good の比較級は better。", 0},
        {u"It will rain tomorrow.", u"rain は「雨が降る」。", 1},
        {u"I'll clean my room.", u"I'll は I will の短縮形。", 1},
        {u"I'm going to visit Kyoto.", u"visit は「訪ねる」。", 1},
        {u"I'm going to school.", u"school は「学校」。", 0},
    };
    for (const auto& c : cases) {
        const Sentence sentence = fixture(c.english, c.point);
        EXPECT_EQ(untaughtGrammarFaults({sentence}).size(), c.faults) << str(sentence.english.text);
    }
    const Sentence teaches = fixture(u"I'll go.", u"will + 動詞の原形で未来を表します。");
    const Sentence uses = fixture(u"It will rain.", u"rain は「雨が降る」。");
    EXPECT_TRUE(untaughtGrammarFaults({teaches, uses}).empty());
    EXPECT_EQ(untaughtGrammarFaults({uses, teaches, uses}).size(), 1u);
}

TEST(CourseTeaching, GrammarFormsAreNamedBeforeUse) {
    for (const std::string& fault : untaughtGrammarFaults(sentences()))
        ADD_FAILURE() << fault;
}

} // namespace
} // namespace course_check
