// Where a typed answer differs from its sentence, word by word and then letter by letter:
// a pure rule, no widget. The answer is judged elsewhere, byte for byte; these marks only
// show the learner where to look.
#pragma once

#include <QString>
#include <string_view>
#include <vector>

namespace lumina {

enum class AnswerMarkKind {
    WrongWord,       // stands where a different word belongs
    MissingWord,     // a sentence word typed nowhere: marks the place it belongs
    ExtraWord,       // a typed word the sentence does not have
    CapitalOnly,     // the right word with a capital letter wrong
    PunctuationOnly, // the right word with a mark ('.', ',', an apostrophe...) wrong
    ExtraBlank,      // a blank too many: leading, doubled, or splitting a word in two
    MissingBlank,    // two words typed as one: marks the place the blank belongs
    WrongLetter,     // inside a marked word: a letter that differs or should not be there
    MissingLetter,   // inside a marked word: the place a missing letter belongs
};

// A mark over the typed bytes [begin, end); a missing word, blank or letter marks the empty
// place begin == end where it belongs.
struct AnswerMark {
    AnswerMarkKind kind;
    int begin;
    int end;
    bool operator==(const AnswerMark&) const = default;
};

// The marks of `typed` against `sentence`, both CP932, in the order of the typed text.
// Words are the runs between blanks (bytes of value 32 or less). Words are aligned by the
// least cost of edits, a replaced word costing more the more its letters differ, so that a
// moved word shows as extra where it was typed and missing where it belongs; equal costs
// are settled the same way every time. Inside each replaced word the letters are aligned
// the same way. An answer equal to its sentence has no mark. Trailing blanks are the
// caller's: they are not marked.
std::vector<AnswerMark> compareAnswer(std::string_view typed, std::string_view sentence);

// The marks a hint may show: whether each of the learner's words is wrong, missing or
// extra, and none of the letter marks, which would spell out the right word.
std::vector<AnswerMark> hintMarks(const std::vector<AnswerMark>& marks);

// The word-level marks as a screen reader says them, in Japanese, each naming the typed word
// it marks or the word beside the place it marks (「tee.」は違う語、「like」の後に語が抜けている).
// The letter marks go unsaid: the word's own mark already leads to them.
QString spokenMarks(std::string_view typed, const std::vector<AnswerMark>& marks);

} // namespace lumina
