// The voice's lexicon: how the speech engine must say the words its own dictionary says
// unclearly. The course folder's voice-lexicon.txt holds one word a line with its sounds in
// the phones of the CMU pronouncing dictionary, a stress mark (1, 2 or 0) on every vowel;
// "#" begins a comment:
//
//     school  s k uw1 l
//
// An entry changes the word in every sentence that says it, so it beats respelling the
// word in each sentence's spoken form.
#pragma once

#include <QString>
#include <map>

namespace lumina::data {

// Word (lower case) -> its phones, separated by single blanks.
using Lexicon = std::map<QString, QString>;

// The file's name in the course folder.
inline constexpr QLatin1String kLexiconFileName("voice-lexicon.txt");

// Reads the lexicon text; throws std::runtime_error naming `fileName` and the line of the
// first entry that is not a lower-case word followed by known phones, or a word twice.
Lexicon parseLexicon(const QString& text, const QString& fileName);

// The course folder's lexicon; empty when the folder has none.
Lexicon readLexicon(const QString& courseFolder);

// The entries that `sentence` says, as "school: s k uw1 l", joined by "; ": what besides the
// sentence decides how its voice sounds.
QString entriesSaidIn(const Lexicon& lexicon, const QString& sentence);

} // namespace lumina::data
