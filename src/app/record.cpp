/*
 * Converts the learner's saved progress between the live state, a record of fixed layout and the
 * bytes of the save file, and keeps the table of test results inside that record. After a load,
 * copyOutOfRecord fills the live fields from the record; before a save, copyIntoRecord must run
 * ahead of encodeRecord, or old settings are written. Scores and dates take no part in that
 * copying: they are read and changed in the record itself. mergeRecord joins two diverged records
 * by running this copy's recorded changes again on the other one.
 */
#include "app/record.h"

#include <algorithm>
#include <stdexcept>

namespace lumina {

namespace {

// The two results tables touch: 452 + 10 tries * 200 bytes = 2452, and 2452 + 10 tries * 1550
// bytes = 17952, where the display switches begin. Changing a capacity or a count moves everything
// after it and makes existing save files unreadable.
constexpr std::size_t kScoresAt = 452;
constexpr std::size_t kDatesAt = 2452;
// One length byte, then the text at full capacity however short the date is.
constexpr std::size_t kDateCellSize = 1 + kDateCapacity;
constexpr std::size_t kScoreTrySize = 4 * kLessonFiles;
constexpr std::size_t kDateTrySize = kDateCellSize * kLessonFiles;

// Calls `field(offset, member)` for every field of the record at its offset in the file,
// in file order. The one table of the layout, shared by encoding and decoding; the results
// tables are try-major: all 50 entries of try 1, then those of try 2, and so on.
template <class Record, class Field> void eachField(Record& record, Field&& field) {
    field(0, record.step);
    field(4, record.chapter);
    field(8, record.random);
    field(9, record.reserved);
    for (std::size_t i = 0; i < record.order.size(); ++i)
        field(12 + 4 * i, record.order[i]);
    for (std::size_t slot = 0; slot < record.checklist.size(); ++slot)
        field(52 + 4 * slot, record.checklist[slot]);
    // A score and its date are visited together although their tables lie apart; the offset alone
    // places a field. For try 2 of entry 0 the score is at 652 and the date at 4002.
    for (std::size_t t = 0; t < kTries; ++t) {
        for (std::size_t e = 0; e < kLessonFiles; ++e) {
            field(kScoresAt + kScoreTrySize * t + 4 * e, record.scores[t][e]);
            field(kDatesAt + kDateTrySize * t + kDateCellSize * e, record.dates[t][e]);
        }
    }
    field(17952, record.showWabun);
    field(17953, record.showPoint);
    field(17954, record.showShortcut);
    field(17955, record.reservedLast);
}

// Writes into a buffer that must already have the record's full size, since nothing here makes it
// grow.
class Encoder {
public:
    explicit Encoder(std::string& bytes) : bytes_(bytes) {}
    void operator()(std::size_t at, std::int32_t value) {
        // Going through the unsigned type keeps the shifts well defined for negative values: an
        // empty score, -1, becomes four bytes of FF. The low byte goes first whatever the
        // machine's own order.
        const auto bits = std::uint32_t(value);
        for (int i = 0; i < 4; ++i)
            byte(at + i, std::uint8_t(bits >> (8 * i)));
    }
    void operator()(std::size_t at, std::uint8_t value) { byte(at, value); }
    void operator()(std::size_t at, const std::array<std::uint8_t, 3>& value) {
        for (std::size_t i = 0; i < value.size(); ++i)
            byte(at + i, value[i]);
    }
    void operator()(std::size_t at, const DateCell& cell) {
        byte(at, cell.length);
        // The whole text is written, including what lies past the length, so the bytes left by an
        // emptied date survive a load and a save.
        std::copy(cell.text.begin(), cell.text.end(), bytes_.begin() + std::ptrdiff_t(at + 1));
    }

private:
    void byte(std::size_t at, std::uint8_t value) { bytes_[at] = char(value); }
    std::string& bytes_;
};

// The mirror of Encoder. It holds only a view, so the bytes must outlive it.
class Decoder {
public:
    explicit Decoder(std::string_view bytes) : bytes_(bytes) {}
    void operator()(std::size_t at, std::int32_t& value) {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= std::uint32_t(byte(at + i)) << (8 * i);
        value = std::int32_t(bits);
    }
    void operator()(std::size_t at, std::uint8_t& value) { value = byte(at); }
    void operator()(std::size_t at, std::array<std::uint8_t, 3>& value) {
        for (std::size_t i = 0; i < value.size(); ++i)
            value[i] = byte(at + i);
    }
    void operator()(std::size_t at, DateCell& cell) {
        cell.length = std::min<std::uint8_t>(byte(at), kDateCapacity);
        std::copy_n(bytes_.begin() + std::ptrdiff_t(at + 1), cell.text.size(), cell.text.begin());
    }

private:
    std::uint8_t byte(std::size_t at) const { return std::uint8_t(bytes_[at]); }
    std::string_view bytes_;
};

// The bytes a field takes in the file.
constexpr std::size_t fieldSize(std::int32_t) {
    // The argument only selects the overload; its value is not used. These sizes must agree with
    // what Encoder and Decoder take for the same type, as readRecordPrefix relies on them.
    return 4;
}
constexpr std::size_t fieldSize(std::uint8_t) {
    return 1;
}
constexpr std::size_t fieldSize(const std::array<std::uint8_t, 3>&) {
    return 3;
}
constexpr std::size_t fieldSize(const DateCell&) {
    return kDateCellSize;
}

std::int32_t inRangeOr(std::int32_t value, std::int32_t low, std::int32_t high,
                       std::int32_t fallback) {
    return value >= low && value <= high ? value : fallback;
}

// Division rounding toward minus infinity, for averages of scores a damaged file made
// negative.
long long floorDivide(long long numerator, long long denominator) {
    // C++ division truncates toward zero: -7 / 2 gives -3 with a remainder, and the differing
    // signs then take it down to -4. An exact quotient is left alone.
    const long long quotient = numerator / denominator;
    return (numerator % denominator != 0 && (numerator < 0) != (denominator < 0)) ? quotient - 1
                                                                                  : quotient;
}

} // namespace

std::string encodeRecord(const SaveData& record) {
    std::string bytes(kRecordSize, '\0');
    eachField(record, Encoder(bytes));
    return bytes;
}

SaveData decodeRecord(std::string_view bytes) {
    // Checked before decoding, because Decoder indexes the view without a check of its own.
    if (bytes.size() != kRecordSize) throw std::invalid_argument("a save record has 17956 bytes");
    SaveData record;
    eachField(record, Decoder(bytes));
    return record;
}

bool readRecordPrefix(SaveData& record, std::string_view file) {
    const std::size_t held = std::min(file.size(), kRecordSize);
    // The zero padding only gives the decoder a buffer of full size; the test in the loop keeps it
    // out of the record.
    std::string bytes(kRecordSize, '\0');
    bytes.replace(0, held, file.substr(0, held));
    Decoder decoder(bytes);
    eachField(record, [&](std::size_t at, auto& field) {
        // With 10 bytes held, random at offset 8 ends at 9 and is read, while the three reserved
        // bytes from 9 would end at 12 and are skipped.
        if (at + fieldSize(field) <= held) decoder(at, field);
    });
    return file.size() >= kRecordSize;
}

// Results and reserved bytes are left alone, so they are saved just as the record already holds
// them.
void copyIntoRecord(State& state) {
    SaveData& record = state.saveData;
    record.step = state.step;
    record.chapter = state.chapter;
    record.random = state.sentence.random;
    std::copy(state.sentence.order.begin(), state.sentence.order.end(), record.order.begin());
    std::copy(state.sentence.checklist.begin(), state.sentence.checklist.end(),
              record.checklist.begin());
    record.showWabun = state.showWabun;
    record.showPoint = state.showPoint;
    record.showShortcut = state.showShortcut;
}

// Only the live values are corrected; the record keeps what the file held until copyIntoRecord
// next overwrites it.
void copyOutOfRecord(State& state) {
    const SaveData& record = state.saveData;
    auto sentenceNumber = [](std::int32_t number) { return inRangeOr(number, 0, kSentences, 0); };
    state.step = inRangeOr(record.step, 1, kCheckStep, 1);
    state.chapter = inRangeOr(record.chapter, 1, 10, 1);
    state.sentence.random = record.random;
    std::transform(record.order.begin(), record.order.end(), state.sentence.order.begin(),
                   sentenceNumber);
    std::transform(record.checklist.begin(), record.checklist.end(),
                   state.sentence.checklist.begin(), sentenceNumber);
    state.showWabun = record.showWabun;
    state.showPoint = record.showPoint;
    state.showShortcut = record.showShortcut;
}

int resultEntry(int step, int chapter) {
    // Step 3, chapter 4 gives 2 * 10 + 3 = 23. The arguments are not checked, so a caller must
    // keep them in range.
    return (step - 1) * 10 + (chapter - 1);
}

std::string dateText(int month, int day) {
    return std::to_string(month) + "/" + std::to_string(day);
}

int firstFreeTry(const SaveData& record, int entry) {
    for (int t = 1; t <= kTries; ++t) {
        // A gap is found before later tries: with scores in tries 1 and 3 only, this returns 2.
        if (record.scores.at(t - 1).at(entry) == -1) return t;
    }
    return 0;
}

void clearResults(SaveData& record, unsigned k) {
    auto clearEntry = [&record](int entry) {
        for (int t = 0; t < kTries; ++t) {
            // The mark of an untaken try is -1 because 0 counts as a score, in the averages too.
            record.scores[t][entry] = -1;
            record.dates[t][entry].length = 0;
        }
    };
    if (k == 0) {
        for (int entry = 0; entry < kLessonFiles; ++entry)
            clearEntry(entry);
    } else if (k <= unsigned(kLessonFiles)) {
        clearEntry(int(k) - 1);
    }
}

void storeResult(SaveData& record, int entry, int score, std::string_view date) {
    int t = firstFreeTry(record, entry);
    // An eleventh result empties the whole row first, so the average starts again from the new
    // score alone.
    if (t == 0) {
        clearResults(record, unsigned(entry + 1));
        t = 1;
    }
    record.scores[t - 1][entry] = score;
    DateCell& cell = record.dates[t - 1][entry];
    // A shorter date leaves older text bytes behind it in the cell; readers must go by the length.
    const std::string_view text = date.substr(0, kDateCapacity);
    cell.length = std::uint8_t(text.size());
    std::copy(text.begin(), text.end(), cell.text.begin());
}

std::string averageText(const SaveData& record, int entry) {
    long long sum = 0;
    int count = 0;
    for (int t = 0; t < kTries; ++t) {
        const std::int32_t score = record.scores.at(t).at(entry);
        if (score != -1) {
            sum += score;
            ++count;
        }
    }
    if (count == 0) return {};
    // This is 10 * sum / count + 1/2, rounded down, in whole numbers. Scores adding up to 1 over
    // four tries give (20 + 4) / 8 = 3 tenths, so 0.25 shows as "0.3".
    const long long tenths = floorDivide(20 * sum + count, 2LL * count);
    // The sign is kept apart because -5 tenths has a whole part of 0, which would lose it; the
    // text is "-0.5".
    const long long whole = tenths < 0 ? -tenths : tenths;
    const std::string sign = tenths < 0 ? "-" : "";
    return sign + std::to_string(whole / 10) + "." + std::to_string(whole % 10);
}

RecordChange
checklistChange(std::function<void(IndexedArray<std::int32_t, kChecklistSlots, 0>&)> change) {
    return [change = std::move(change)](SaveData& record) {
        // The change expects the live list's type, so the record's list is copied into one,
        // changed and copied back. The closure owns the change and can run again on another
        // record.
        IndexedArray<std::int32_t, kChecklistSlots, 0> list;
        std::copy(record.checklist.begin(), record.checklist.end(), list.begin());
        change(list);
        std::copy(list.begin(), list.end(), record.checklist.begin());
    };
}

SaveData mergeRecord(SaveData onDisk, const SaveData& viewBefore, const SaveData& mine,
                     const std::vector<RecordChange>& changes) {
    // The changes run in list order, each on the result of the one before. One that calls
    // storeResult looks for a free try in the other copy's record, so a score stored there
    // meanwhile is not overwritten while a try is free.
    for (const RecordChange& change : changes)
        change(onDisk);
    // Step, chapter and order say together where the learner is: one place, never a mix.
    if (mine.step != viewBefore.step || mine.chapter != viewBefore.chapter ||
        mine.order != viewBefore.order) {
        onDisk.step = mine.step;
        onDisk.chapter = mine.chapter;
        onDisk.order = mine.order;
    }
    const auto takeIfChangedHere = [&](auto SaveData::*field) {
        // A switch this copy left alone keeps the other copy's value, even where the two now
        // differ.
        if (mine.*field != viewBefore.*field) onDisk.*field = mine.*field;
    };
    takeIfChangedHere(&SaveData::random);
    takeIfChangedHere(&SaveData::showWabun);
    takeIfChangedHere(&SaveData::showPoint);
    takeIfChangedHere(&SaveData::showShortcut);
    return onDisk;
}

} // namespace lumina
