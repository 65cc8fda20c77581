// The program's pure rules: no widget, no file.
#pragma once

#include "app/state.h"
#include "toolkit/font.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumina {

// The font's point size := Round(px · 72 / its pixels per inch), a half going to the even
// neighbour; the pixel height follows the size.
void SetPixelFontSize(tk::Font& font, int px);

// Fills `sentence.order` for a step and chapter: the check-list slots of the chapter for
// step 6, else the chapter's ten sentence numbers, shuffled by 500 swaps of uniform
// draws over 1..10 when `sentence.random` is 1, the generator seeded with `seed`.
void fillOrder(Tsentence& sentence, int step, int chapter, unsigned seed);

// A byte the answers' rules take for a blank: any of value 32 or less.
bool isBlank(char c);

// Removes every leading (when asked) and trailing blank.
std::string trimRight(std::string_view text);
std::string trimBoth(std::string_view text);

// The title of a chapter from its title line: the first 10 bytes cut off, then trimmed.
std::string titleFromLine(std::string_view titleLine);

// Whether a typed answer is finished: its last character, a double-byte CP932 character
// counting as one, is the single byte '.', '?' or '!'.
bool endsWithFinalMark(std::string_view text);

// The four text tables built from the lesson files.
struct TextTables {
    std::vector<std::string> Memo_chapter;  // 50 title lines
    std::vector<std::string> Memo_sentence; // 500 English sentences
    std::vector<std::string> Memo_wabun;    // 500 translations
    std::vector<std::string> Memo_point;    // 1000 point lines, two per sentence

    void clear();
    // Appends one lesson file's lines; a line the file does not have is empty.
    void appendLessonFile(const std::vector<std::string>& lines);
    // Appends the empty entries of a missing lesson file.
    void appendMissingFile();
};

// Sentence text of kind 1 English, 2 translation, 3 first point, 4 second point, for a
// sentence number 0..500 (0: "no sentence" for English, empty otherwise).
std::string sentenceText(const TextTables& tables, int kind, int number);

// The check list's edits. Entries stand from slot 0 without gaps.
enum class CheckAdd { Full, AlreadyThere, Stored };
// Adds sentence `number` at the first empty slot unless the list is full or holds it.
CheckAdd addToChecklist(IndexedArray<std::int32_t, kChecklistSlots, 0>& checklist, int number);
// Removes sentence `number`, moving the later entries up one slot; false when not found.
bool removeFromChecklist(IndexedArray<std::int32_t, kChecklistSlots, 0>& checklist, int number);

// The relative path of a sentence's voice, "\onsei\007.wav"; empty outside 1..500.
std::string voicePath(int number);

} // namespace lumina
