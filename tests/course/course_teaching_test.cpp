// Checks that every sentence can be typed exactly from its voice and its translation, as far
// as a program can tell: numbers the learner must write in words, spellings the voice cannot
// decide, commas the voice barely shows, short and irregular forms taught before use, the
// length of the later steps' sentences, and the look and the news of the point lines.
#include "course_source.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>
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

// A point line that glosses an expression ("after school で「放課後」。") teaches it once: a
// later line glossing the same expression the same way tells the learner nothing new. The
// key is the expression without its ～ and the gloss without a closing に or で, so that
// "by は「～のそばに」" and "by ～ で「～のそばに」" are one.
QString glossKey(const QString& point) {
    static const QRegularExpression gloss(
        QStringLiteral("^([A-Za-z' ～+.?-]+?) ?(?:で|は|も)?「([^」]+)」"));
    const QRegularExpressionMatch match = gloss.match(point);
    if (!match.hasMatch()) return {};
    QString expression = match.captured(1).toLower();
    expression.replace(u'～', u' ');
    QString meaning = match.captured(2);
    if (meaning.endsWith(u'に') || meaning.endsWith(u'で')) meaning.chop(1);
    return expression.simplified() + u'|' + meaning;
}

TEST(CourseTeaching, GlossRuleKnowsAnExpressionGlossedAgain) {
    const struct {
        const char16_t* first;
        const char16_t* later;
        bool same;
    } cases[] = {
        {u"after school で「放課後」。", u"after school で「放課後に」。", true},
        {u"by は「～のそばに」。", u"by ～ で「～のそばに」。", true},
        {u"this morning「今朝」に前置詞は不要。", u"This morning で「今朝」。", true},
        {u"for me で「私のために」。", u"for me で「私にとって」。", false},
        {u"hard は「激しく」という意味の副詞。", u"hard は「一生懸命に」という副詞です。", false},
    };
    for (const auto& c : cases) {
        const QString first = glossKey(QString::fromUtf16(c.first));
        EXPECT_FALSE(first.isEmpty()) << str(QString::fromUtf16(c.first));
        EXPECT_EQ(first == glossKey(QString::fromUtf16(c.later)), c.same)
            << str(QString::fromUtf16(c.later));
    }
    EXPECT_TRUE(glossKey(QStringLiteral("疑問文は Did を文頭に置きます。")).isEmpty());
}

TEST(CourseTeaching, NoPointGlossesAnExpressionAgain) {
    std::map<QString, std::string> glossed; // key -> where it was first taught
    for (const SourceLine& line : linesOf(Role::Point)) {
        const QString key = glossKey(line.text);
        if (key.isEmpty()) continue;
        const auto [first, isNew] = glossed.try_emplace(key, line.where());
        EXPECT_TRUE(isNew) << line.where() << ": glosses again what " << first->second
                           << " taught: " << str(line.text);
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
        if (number >= kFirstSentenceOfStep3)
            EXPECT_LE(words, kMostWordsFromStep3)
                << line.where() << ": " << words << " words: " << str(line.text);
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

} // namespace
} // namespace course_check
