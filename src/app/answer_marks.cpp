#include "app/answer_marks.h"

#include "app/rules.h"

#include "text/codec.h"
#include "text/cp932_layout.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace lumina {

namespace {

struct Span {
    int begin;
    int end;
};

std::vector<Span> wordsOf(std::string_view text) {
    std::vector<Span> words;
    const int size = int(text.size());
    for (int i = 0; i < size;) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        const int begin = i;
        while (i < size && !isBlank(text[i]))
            ++i;
        words.push_back({begin, i});
    }
    return words;
}

// The characters of a word, a double-byte character being one.
std::vector<Span> charactersOf(std::string_view word) {
    std::vector<Span> characters;
    const int size = int(word.size());
    for (int i = 0; i < size;) {
        const bool pair = tk::isLeadByte(static_cast<unsigned char>(word[i])) && i + 1 < size;
        characters.push_back({i, i + (pair ? 2 : 1)});
        i += pair ? 2 : 1;
    }
    return characters;
}

std::string withoutCapitals(std::string_view word) {
    std::string folded(word);
    for (char& c : folded) {
        if (static_cast<unsigned char>(c) < 128)
            c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return folded;
}

std::string withoutPunctuation(std::string_view word) {
    std::string letters;
    for (char c : word) {
        if (static_cast<unsigned char>(c) >= 128 || !std::ispunct(static_cast<unsigned char>(c)))
            letters += c;
    }
    return letters;
}

// The kind of mark a typed word takes in place of a sentence word it differs from.
AnswerMarkKind replacedKind(std::string_view typed, std::string_view wanted) {
    if (withoutCapitals(typed) == withoutCapitals(wanted)) return AnswerMarkKind::CapitalOnly;
    if (withoutPunctuation(typed) == withoutPunctuation(wanted))
        return AnswerMarkKind::PunctuationOnly;
    return AnswerMarkKind::WrongWord;
}

// How two sequences are aligned: each step keeps or replaces one item of each, takes one
// extra typed item, or passes one wanted item that was not typed; for words also a wanted
// word typed in two pieces or two wanted words typed as one.
enum class Step { Pair, Extra, Missing, Split, Joined };
using Alignment = std::vector<Step>; // first to last

// How many typed and wanted items a step takes.
struct Taken {
    int typed;
    int wanted;
};
constexpr Taken taken(Step step) {
    switch (step) {
    case Step::Pair:
        return {1, 1};
    case Step::Extra:
        return {1, 0};
    case Step::Missing:
        return {0, 1};
    case Step::Split:
        return {2, 1};
    case Step::Joined:
        return {1, 2};
    }
    return {1, 1};
}

// Least-cost alignment of `typedCount` items with `wantedCount` items. `pairCost(i, j)`
// prices pairing typed item i with wanted item j; `joinCost(i, j, step)` prices a Split or
// Joined step ending before typed item i and wanted item j, or returns a negative value
// where that step does not apply. Equal costs prefer Pair, then Split, Joined, Extra, Missing.
template <typename PairCost, typename JoinCost>
Alignment align(int typedCount, int wantedCount, PairCost pairCost, JoinCost joinCost) {
    constexpr int kGap = 100;
    const int columns = wantedCount + 1;
    std::vector<int> cost(size_t((typedCount + 1) * columns), 0);
    std::vector<Step> chosen(cost.size(), Step::Pair);
    auto at = [&](int i, int j) -> size_t { return size_t(i * columns + j); };
    for (int i = 0; i <= typedCount; ++i) {
        for (int j = 0; j <= wantedCount; ++j) {
            if (i == 0 && j == 0) continue;
            int best = -1;
            for (Step step : {Step::Pair, Step::Split, Step::Joined, Step::Extra, Step::Missing}) {
                const Taken take = taken(step);
                if (i < take.typed || j < take.wanted) continue;
                const int price = step == Step::Pair ? pairCost(i - 1, j - 1)
                                  : step == Step::Extra || step == Step::Missing
                                      ? kGap
                                      : joinCost(i, j, step);
                if (price < 0) continue;
                const int total = cost[at(i - take.typed, j - take.wanted)] + price;
                if (best < 0 || total < best) {
                    best = total;
                    chosen[at(i, j)] = step;
                }
            }
            cost[at(i, j)] = best;
        }
    }
    Alignment alignment;
    for (int i = typedCount, j = wantedCount; i > 0 || j > 0;) {
        const Step step = chosen[at(i, j)];
        alignment.push_back(step);
        i -= taken(step).typed;
        j -= taken(step).wanted;
    }
    std::reverse(alignment.begin(), alignment.end());
    return alignment;
}

std::string_view slice(std::string_view text, Span span) {
    return text.substr(size_t(span.begin), size_t(span.end - span.begin));
}

// The letters' alignment of a replaced word.
Alignment alignLetters(const std::vector<Span>& typed, std::string_view typedWord,
                       const std::vector<Span>& wanted, std::string_view wantedWord) {
    return align(
        int(typed.size()), int(wanted.size()),
        [&](int i, int j) {
            return slice(typedWord, typed[size_t(i)]) == slice(wantedWord, wanted[size_t(j)]) ? 0
                                                                                              : 100;
        },
        [](int, int, Step) { return -1; });
}

int letterDistance(std::string_view typedWord, std::string_view wantedWord) {
    const std::vector<Span> typed = charactersOf(typedWord);
    const std::vector<Span> wanted = charactersOf(wantedWord);
    int distance = 0;
    size_t i = 0, j = 0;
    for (Step step : alignLetters(typed, typedWord, wanted, wantedWord)) {
        if (step == Step::Pair)
            distance += slice(typedWord, typed[i++]) != slice(wantedWord, wanted[j++]);
        else if (step == Step::Extra)
            ++distance, ++i;
        else
            ++distance, ++j;
    }
    return distance;
}

class Marker {
public:
    Marker(std::string_view typed, std::string_view sentence)
        : typed_(typed), sentence_(sentence), typedWords_(wordsOf(typed)),
          wantedWords_(wordsOf(sentence)) {}

    std::vector<AnswerMark> marks() {
        const Alignment words = align(
            int(typedWords_.size()), int(wantedWords_.size()),
            [&](int i, int j) { return pairCost(typedWord(i), wantedWord(j)); },
            [&](int i, int j, Step step) { return joinCost(i, j, step); });
        markLeadingBlanks();
        int i = 0, j = 0;
        for (Step step : words) {
            if (step != Step::Missing && i > 0) markDoubledBlank(i);
            switch (step) {
            case Step::Pair:
                markReplaced(i, j);
                break;
            case Step::Extra:
                add(AnswerMarkKind::ExtraWord, typedWords_[size_t(i)]);
                break;
            case Step::Missing:
                add(AnswerMarkKind::MissingWord, gapBefore(i));
                break;
            case Step::Split:
                add(AnswerMarkKind::ExtraBlank, gapBefore(i + 1));
                break;
            case Step::Joined: {
                const int join = typedWords_[size_t(i)].begin + int(wantedWord(j).size());
                add(AnswerMarkKind::MissingBlank, {join, join});
                break;
            }
            }
            i += taken(step).typed;
            j += taken(step).wanted;
        }
        return std::move(marks_);
    }

private:
    std::string_view typedWord(int i) const { return slice(typed_, typedWords_[size_t(i)]); }
    std::string_view wantedWord(int j) const { return slice(sentence_, wantedWords_[size_t(j)]); }

    // A word kept costs nothing, a capital or mark wrong little, and another word from 100
    // to 200 by the share of its letters that differ.
    static int pairCost(std::string_view typed, std::string_view wanted) {
        if (typed == wanted) return 0;
        if (replacedKind(typed, wanted) != AnswerMarkKind::WrongWord) return 10;
        const int longer = int(std::max(charactersOf(typed).size(), charactersOf(wanted).size()));
        return 100 + 100 * letterDistance(typed, wanted) / longer;
    }

    int joinCost(int i, int j, Step step) const {
        const std::string pieces =
            step == Step::Split ? std::string(typedWord(i - 2)) + std::string(typedWord(i - 1))
                                : std::string(wantedWord(j - 2)) + std::string(wantedWord(j - 1));
        const std::string_view whole = step == Step::Split ? wantedWord(j - 1) : typedWord(i - 1);
        return pieces == whole ? 50 : -1;
    }

    // The blanks before typed word i; for i past the last word, the empty place after it.
    Span gapBefore(int i) const {
        const int begin = i == 0 ? 0 : typedWords_[size_t(i - 1)].end;
        const int end = i < int(typedWords_.size()) ? typedWords_[size_t(i)].begin : begin;
        return {begin, end};
    }

    void markLeadingBlanks() {
        if (!typedWords_.empty() && typedWords_.front().begin > 0)
            add(AnswerMarkKind::ExtraBlank, gapBefore(0));
    }

    // Between two words one blank belongs; the ones after it are too many.
    void markDoubledBlank(int i) {
        const Span gap = gapBefore(i);
        if (gap.end - gap.begin > 1) add(AnswerMarkKind::ExtraBlank, {gap.begin + 1, gap.end});
    }

    void markReplaced(int i, int j) {
        const std::string_view typed = typedWord(i);
        const std::string_view wanted = wantedWord(j);
        if (typed == wanted) return;
        const Span word = typedWords_[size_t(i)];
        add(replacedKind(typed, wanted), word);
        const std::vector<Span> typedLetters = charactersOf(typed);
        const std::vector<Span> wantedLetters = charactersOf(wanted);
        size_t t = 0, w = 0;
        for (Step step : alignLetters(typedLetters, typed, wantedLetters, wanted)) {
            const int place =
                word.begin + (t < typedLetters.size() ? typedLetters[t].begin : int(typed.size()));
            if (step == Step::Missing) {
                add(AnswerMarkKind::MissingLetter, {place, place});
                ++w;
                continue;
            }
            const bool same = step == Step::Pair &&
                              slice(typed, typedLetters[t]) == slice(wanted, wantedLetters[w]);
            if (!same) add(AnswerMarkKind::WrongLetter, {place, word.begin + typedLetters[t].end});
            ++t;
            if (step == Step::Pair) ++w;
        }
    }

    // Adds a mark, joining it to the last one where they are the same mark or touching
    // wrong letters, so that each place carries one mark of a kind.
    void add(AnswerMarkKind kind, Span span) {
        if (!marks_.empty()) {
            AnswerMark& last = marks_.back();
            const bool same = last.kind == kind && last.begin == span.begin && last.end == span.end;
            const bool touching =
                kind == AnswerMarkKind::WrongLetter && last.kind == kind && last.end == span.begin;
            if (same || touching) {
                last.end = span.end;
                return;
            }
        }
        marks_.push_back({kind, span.begin, span.end});
    }

    std::string_view typed_;
    std::string_view sentence_;
    std::vector<Span> typedWords_;
    std::vector<Span> wantedWords_;
    std::vector<AnswerMark> marks_;
};

} // namespace

std::vector<AnswerMark> compareAnswer(std::string_view typed, std::string_view sentence) {
    return Marker(typed, sentence).marks();
}

std::vector<AnswerMark> hintMarks(const std::vector<AnswerMark>& marks) {
    std::vector<AnswerMark> hint;
    for (const AnswerMark& mark : marks) {
        if (mark.kind != AnswerMarkKind::WrongLetter && mark.kind != AnswerMarkKind::MissingLetter)
            hint.push_back(mark);
    }
    return hint;
}

namespace {

// The typed word around `at`, or the one that ends before it, as a screen reader says it.
QString wordAt(std::string_view typed, int at, bool around) {
    int end = at;
    if (around) {
        while (end < int(typed.size()) && !isBlank(typed[size_t(end)]))
            ++end;
    } else {
        while (end > 0 && isBlank(typed[size_t(end - 1)]))
            --end;
    }
    int begin = std::min(at, end);
    while (begin > 0 && !isBlank(typed[size_t(begin - 1)]))
        --begin;
    return QStringLiteral("「%1」").arg(
        tk::fromCp932(typed.substr(size_t(begin), size_t(end - begin))));
}

// Where an empty place stands: after the word before it, or at the start of the answer.
QString placeOf(std::string_view typed, int at) {
    const QString before = wordAt(typed, at, false);
    return before == QStringLiteral("「」") ? QStringLiteral("初め")
                                            : before + QStringLiteral("の後");
}

QString spokenMark(std::string_view typed, const AnswerMark& mark) {
    const QString marked = QStringLiteral("「%1」").arg(
        tk::fromCp932(typed.substr(size_t(mark.begin), size_t(mark.end - mark.begin))));
    switch (mark.kind) {
    case AnswerMarkKind::WrongWord:
        return marked + QStringLiteral("は違う語");
    case AnswerMarkKind::CapitalOnly:
        return marked + QStringLiteral("は大文字小文字が違う");
    case AnswerMarkKind::PunctuationOnly:
        return marked + QStringLiteral("は記号が違う");
    case AnswerMarkKind::ExtraWord:
        return marked + QStringLiteral("は余分な語");
    case AnswerMarkKind::ExtraBlank:
        return placeOf(typed, mark.begin) + QStringLiteral("に余分な空白");
    case AnswerMarkKind::MissingWord:
        return placeOf(typed, mark.begin) + QStringLiteral("に語が抜けている");
    case AnswerMarkKind::MissingBlank:
        return wordAt(typed, mark.begin, true) + QStringLiteral("の中に空白が抜けている");
    case AnswerMarkKind::WrongLetter:
    case AnswerMarkKind::MissingLetter:
        break;
    }
    return {};
}

} // namespace

QString spokenMarks(std::string_view typed, const std::vector<AnswerMark>& marks) {
    QStringList said;
    for (const AnswerMark& mark : marks) {
        const QString one = spokenMark(typed, mark);
        if (!one.isEmpty()) said << one;
    }
    return said.join(QStringLiteral("、"));
}

} // namespace lumina
