// The save-file record and the rules of the results store: no widget, no file.
#pragma once

#include "app/state.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumina {

// save.dat is the record byte for byte: little-endian, no header, this many bytes.
constexpr std::size_t kRecordSize = 17956;
constexpr int kDateCapacity = 30;

std::string encodeRecord(const SaveData& record);

// Decodes exactly kRecordSize bytes. A date length above its capacity reads as the
// capacity, so that no reader of a damaged file runs past the cell.
SaveData decodeRecord(std::string_view bytes);

// Reads every field that lies wholly inside the bytes a file holds into the record: a field
// a short file holds only part of, and every field after it, stays as it was; a long file
// is read up to the record's size. Returns whether the file held the whole record.
bool readRecordPrefix(SaveData& record, std::string_view file);

// Copies the live settings, step, chapter and study record into the record, before a save.
void copyIntoRecord(State& state);

// Copies them out after a load. A step, chapter or sentence number that a damaged file
// holds out of its range takes its default (step 1, chapter 1, an empty slot), so that
// nothing indexes the text tables out of bounds; the display settings and the random
// setting are taken as they are.
void copyOutOfRecord(State& state);

// The results column of a step (1..5) and chapter (1..10): 0..49.
int resultEntry(int step, int chapter);

// The date text of a stored result: month "/" day, no leading zeros ("10/9").
std::string dateText(int month, int day);

// The first try (1..10) of an entry whose score is empty (-1), or 0 when all ten hold
// scores. Only the scores decide; the dates are not looked at.
int firstFreeTry(const SaveData& record, int entry);

// k = 0 empties every try of every entry, 1..50 the ten tries of entry k-1, anything else
// nothing. An emptied date keeps its text bytes; only its length becomes 0.
void clearResults(SaveData& record, unsigned k);

// Stores a score and its date text (cut to the cell's capacity) as the entry's next try:
// its first empty try, or Try1 of an emptied row when all ten are taken.
void storeResult(SaveData& record, int entry, int score, std::string_view date);

// The average of the entry's scores that are not -1, with one decimal, halves going up
// ("7.5"); empty when there is none.
std::string averageText(const SaveData& record, int entry);

// A change a command made to the learner's progress (a sentence checked or deleted, a score
// stored, results or the check list cleared), kept so that it can be made again to the
// record as another copy of the program left it on disk.
using RecordChange = std::function<void(SaveData&)>;

// A change of the live check list as a change of a record's check list.
RecordChange
checklistChange(std::function<void(IndexedArray<std::int32_t, kChecklistSlots, 0>&)> change);

// The record to save when another copy saved `onDisk` since this one last read or wrote the
// file: the other copy's record with this one's changes made to it. The place (step,
// chapter and order, together), random and each display switch that this copy changed since
// then (`viewBefore`, as this copy had them then) are taken from `mine`; the rest is the
// other copy's.
SaveData mergeRecord(SaveData onDisk, const SaveData& viewBefore, const SaveData& mine,
                     const std::vector<RecordChange>& changes);

} // namespace lumina
