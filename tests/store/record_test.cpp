// The save-file record: its byte layout, partial reads, the copies to and from the live
// state, and the rules of the results store.
#include "app/record.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

using namespace lumina;
using namespace std::string_literals;
using test_bytes::randomBytes;

namespace {

// Assembles the value byte by byte, lowest first, so the result does not depend on the byte order
// of the machine. The cast to `uint8_t` matters where `char` is signed: 0xFE would otherwise widen
// to 0xFFFFFFFE and set the higher bytes too.
std::int32_t int32At(const std::string& bytes, std::size_t at) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= std::uint32_t(std::uint8_t(bytes[at + i])) << (8 * i);
    return std::int32_t(bits);
}

// Overwrites only the first `text.size()` bytes and leaves the rest of the cell as it was. The
// text must fit the 30 bytes a cell has for it.
void setDate(DateCell& cell, std::string_view text) {
    cell.length = std::uint8_t(text.size());
    std::copy(text.begin(), text.end(), cell.text.begin());
}

// The length alone ends the text: there is no terminator, and bytes after it may be left from an
// earlier date.
std::string dateOf(const DateCell& cell) {
    return std::string(cell.text.data(), cell.length);
}

// A record whose tables are all empty, as start-up leaves it.
SaveData emptyResults() {
    SaveData record;
    // Zero selects all entries, giving every score -1 and every date the length 0. A default
    // `SaveData` has zeros as scores, which would count as results.
    clearResults(record, 0);
    return record;
}

} // namespace

// The expected offsets are written out as numbers, so a change of the layout shows up here even if
// encoding and decoding change together.
TEST(RecordLayout, PutsEachFieldAtItsOffsetLittleEndian) {
    SaveData record;
    // Four different bytes, so that any wrong order shows: the file must hold 04 03 02 01.
    record.step = 0x01020304;
    record.chapter = -2;
    record.random = 1;
    record.reserved = {0xA1, 0xA2, 0xA3};
    record.order[0] = 121;
    record.order[9] = 130;
    record.checklist[0] = 7;
    record.checklist[99] = 500;
    record.scores[0][0] = 10;
    record.scores[2][12] = 8; // step 2, chapter 3, third try
    record.scores[9][49] = 3;
    setDate(record.dates[2][12], "10/9");
    setDate(record.dates[9][49], "12/25");
    record.showWabun = 1;
    record.showPoint = 0;
    record.showShortcut = 1;
    record.reservedLast = 0xEE;

    const std::string bytes = encodeRecord(record);
    ASSERT_EQ(bytes.size(), 17956u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x04\x03\x02\x01", 4));
    // The scores start at 452 with 50 entries of four bytes per try, so `scores[2][12]` is at 452
    // + (2 * 50 + 12) * 4 = 900. Offsets 904 and 456 are neighbours of written scores and must
    // still be 0.
    struct Case {
        std::size_t offset;
        std::int32_t value;
    } integers[] = {{4, -2},   {12, 121}, {48, 130}, {52, 7},  {448, 500},
                    {452, 10}, {900, 8},  {2448, 3}, {904, 0}, {456, 0}};
    for (const Case& c : integers)
        EXPECT_EQ(int32At(bytes, c.offset), c.value) << "offset " << c.offset;
    EXPECT_EQ(bytes.substr(8, 4), "\x01\xA1\xA2\xA3");
    // 2452 + 2 * 1550 + 12 * 31 = 5924. The literal is split because a hex escape takes in all hex
    // digits that follow, so the date's first digits would become part of the length byte.
    EXPECT_EQ(bytes.substr(5924, 5), "\x04"
                                     "10/9");
    EXPECT_EQ(bytes.substr(2452 + 1550 * 9 + 31 * 49, 6), "\x05"
                                                          "12/25");
    // The `s` suffix keeps the zero byte; a plain literal would be compared only up to it.
    EXPECT_EQ(bytes.substr(17952), "\x01\x00\x01\xEE"s);
}

TEST(RecordLayout, DecodingGivesBackEveryByteButOverlongDateLengths) {
    std::string bytes = randomBytes(kRecordSize, 1);
    const std::string expected = [&] {
        std::string clamped = bytes;
        for (std::size_t t = 0; t < 10; ++t) {
            for (std::size_t e = 0; e < 50; ++e) {
                // A cell is 31 bytes, the length and 30 of text, and a try's row is 50 cells, 1550
                // bytes.
                char& length = clamped[2452 + 1550 * t + 31 * e];
                // Compared as unsigned: a length byte of 200 becomes 30, whereas a signed `char`
                // would see -56 and keep it.
                length = char(std::min(std::uint8_t(length), std::uint8_t(30)));
            }
        }
        return clamped;
    }();
    const SaveData record = decodeRecord(bytes);
    EXPECT_EQ(encodeRecord(record), expected);
    // The random bytes and their clamped form must decode to the same record.
    EXPECT_EQ(decodeRecord(expected), record);
    for (const auto& row : record.dates) {
        for (const DateCell& cell : row)
            EXPECT_LE(cell.length, 30);
    }
}

// Every field wholly inside the bytes read is stored; a field cut short keeps its value.
TEST(RecordRead, StoresEveryWholeFieldTheFileHoldsAndTellsWhetherItWasWhole) {
    // Decoded and encoded once, so its date lengths are already at most 30. Raw random bytes could
    // differ from the re-encoded record for that reason alone.
    const std::string file = encodeRecord(decodeRecord(randomBytes(kRecordSize, 2)));
    // Size 6 ends inside the chapter at 4 to 7, so only the step is stored. Size 2460 ends inside
    // the first date cell, which counts as one field, so storing stops at 2452. The closing flags
    // are single bytes, so 17955 loses just the last one.
    struct Case {
        std::size_t size;
        std::size_t stored; // the end of the last whole field
        bool whole;
    } cases[] = {
        {0, 0, false},       {6, 4, false},         {1000, 1000, false},  {1002, 1000, false},
        {2460, 2452, false}, {17955, 17955, false}, {17956, 17956, true}, {17960, 17956, true},
    };
    for (const Case& c : cases) {
        SaveData record = emptyResults();
        const std::string before = encodeRecord(record);
        // The added bytes serve the 17960 case: a longer file still counts as whole and its
        // surplus is ignored.
        const std::string held = (file + "tail").substr(0, c.size);
        EXPECT_EQ(readRecordPrefix(record, held), c.whole) << c.size;
        const std::size_t stored = c.stored;
        const std::string after = encodeRecord(record);
        EXPECT_EQ(after.substr(0, stored), file.substr(0, stored)) << c.size;
        EXPECT_EQ(after.substr(stored), before.substr(stored)) << c.size;
    }
}

TEST(RecordCopies, LiveStateRoundTripsAndOutOfRangeFieldsTakeTheirDefaults) {
    State live;
    live.step = 6;
    live.chapter = 10;
    live.sentence.random = 1;
    // The live order is counted from 1 to 10, the record's from 0 to 9. The values 491 to 500
    // reach the highest sentence number accepted.
    for (int i = 1; i <= 10; ++i)
        live.sentence.order[i] = 490 + i;
    for (int slot = 0; slot < kChecklistSlots; ++slot)
        live.sentence.checklist[slot] = slot * 5;
    live.showWabun = 0;
    live.showPoint = 2; // taken over as it is
    live.showShortcut = 1;
    copyIntoRecord(live);
    State loaded;
    // Only the record is handed across, so whatever `loaded` shows afterwards came through it.
    loaded.saveData = live.saveData;
    copyOutOfRecord(loaded);
    EXPECT_EQ(loaded.step, 6);
    EXPECT_EQ(loaded.chapter, 10);
    EXPECT_EQ(loaded.sentence.random, 1);
    EXPECT_EQ(loaded.sentence.order, live.sentence.order);
    EXPECT_EQ(loaded.sentence.checklist, live.sentence.checklist);
    EXPECT_EQ(loaded.showWabun, 0);
    EXPECT_EQ(loaded.showPoint, 2);
    EXPECT_EQ(loaded.showShortcut, 1);

    // Accepted are steps 1 to 6, chapters 1 to 10 and numbers 0 to 500. Each field is judged by
    // itself: step -5 falls back to 1 while chapter 3 and number 500 beside it stay.
    struct Case {
        std::int32_t step, chapter, number;
        std::int32_t expectedStep, expectedChapter, expectedNumber;
    } cases[] = {
        {0, 0, -1, 1, 1, 0}, {7, 11, 501, 1, 1, 0}, {-5, 3, 500, 1, 3, 500},
        {1, 1, 0, 1, 1, 0},  {2, -1, 1, 2, 1, 1},   {INT32_MAX, INT32_MIN, INT32_MIN, 1, 1, 0},
    };
    for (const Case& c : cases) {
        State state;
        state.saveData.step = c.step;
        state.saveData.chapter = c.chapter;
        state.saveData.order.fill(c.number);
        state.saveData.checklist.fill(c.number);
        copyOutOfRecord(state);
        EXPECT_EQ(state.step, c.expectedStep) << c.step;
        EXPECT_EQ(state.chapter, c.expectedChapter) << c.chapter;
        EXPECT_EQ(state.sentence.order[10], c.expectedNumber) << c.number;
        EXPECT_EQ(state.sentence.checklist[99], c.expectedNumber) << c.number;
    }
}

TEST(Results, TenTestsFillTheTriesInOrderAndTheEleventhStartsTheRowAfresh) {
    SaveData record = emptyResults();
    // Step 2, chapter 3 gives (2 - 1) * 10 + (3 - 1) = 12.
    const int entry = resultEntry(2, 3);
    ASSERT_EQ(entry, 12);
    // The first score stored is 0, which must count as a taken try; only -1 means empty.
    for (int t = 1; t <= 10; ++t)
        storeResult(record, entry, t - 1, dateText(1, t));
    for (int t = 1; t <= 10; ++t) {
        EXPECT_EQ(record.scores[t - 1][entry], t - 1);
        EXPECT_EQ(dateOf(record.dates[t - 1][entry]), "1/" + std::to_string(t));
    }
    EXPECT_EQ(record.scores[0][11], -1);
    // Tries are numbered from 1, which leaves 0 to say that none is free.
    EXPECT_EQ(firstFreeTry(record, entry), 0);

    // With the row full, the store empties all ten tries of this entry and then writes the new
    // result as try 1.
    storeResult(record, entry, 10, "2/1");
    EXPECT_EQ(record.scores[0][entry], 10);
    EXPECT_EQ(dateOf(record.dates[0][entry]), "2/1");
    for (int t = 2; t <= 10; ++t) {
        EXPECT_EQ(record.scores[t - 1][entry], -1);
        EXPECT_EQ(record.dates[t - 1][entry].length, 0);
    }
}

TEST(Results, TheFirstEmptyScoreDecidesTheTryWhateverTheDates) {
    SaveData record = emptyResults();
    record.scores[1][0] = 9;                 // try 2 taken, try 1 empty
    setDate(record.dates[0][0], "old date"); // a date without a score does not count
    EXPECT_EQ(firstFreeTry(record, 0), 1);
    storeResult(record, 0, 4, "10/9");
    EXPECT_EQ(record.scores[0][0], 4);
    EXPECT_EQ(dateOf(record.dates[0][0]), "10/9");
    // The new date has four letters, so index 5 still holds the 'a' of "old date".
    EXPECT_EQ(record.dates[0][0].text[5], 'a'); // the rest of the cell is not written
    EXPECT_EQ(record.scores[1][0], 9);
    // Try 1 was just filled and try 2 was taken before, so the next free one is 3.
    EXPECT_EQ(firstFreeTry(record, 0), 3);

    // A text of 40 bytes is cut to the 30 a cell holds.
    storeResult(record, 1, 5, std::string(40, 'x'));
    EXPECT_EQ(dateOf(record.dates[0][1]), std::string(30, 'x'));
}

TEST(Results, ClearingEmptiesAllOneChapterOrNothing) {
    // `k` is an entry's index plus one, so 13 clears entry 12, while 0 clears everything and
    // values above 50 nothing. The largest unsigned value is included because, taken as signed, it
    // would be -1 and pass a check against 50.
    struct Case {
        unsigned k;
        int clearedEntry; // -1: all entries, -2: none
    } cases[] = {{0, -1}, {13, 12}, {1, 0}, {50, 49}, {51, -2}, {4294967295u, -2}};
    for (const Case& c : cases) {
        // Filled with a score and a date everywhere, so an entry cleared by mistake is noticed as
        // surely as one left uncleared.
        SaveData record;
        for (auto& row : record.scores)
            row.fill(6);
        for (auto& row : record.dates) {
            for (DateCell& cell : row)
                setDate(cell, "3/3");
        }
        clearResults(record, c.k);
        for (int t = 0; t < 10; ++t) {
            for (int e = 0; e < 50; ++e) {
                const bool cleared = c.clearedEntry == -1 || c.clearedEntry == e;
                EXPECT_EQ(record.scores[t][e], cleared ? -1 : 6) << c.k << " " << t << " " << e;
                EXPECT_EQ(record.dates[t][e].length, cleared ? 0 : 3)
                    << c.k << " " << t << " " << e;
            }
        }
    }
}

TEST(Results, DateTextHasMonthAndDayWithoutLeadingZeros) {
    EXPECT_EQ(dateText(10, 9), "10/9");
    EXPECT_EQ(dateText(1, 1), "1/1");
    EXPECT_EQ(dateText(1, 3), "1/3");
    EXPECT_EQ(dateText(12, 25), "12/25");
}

TEST(Results, AverageHasOneDecimalWithHalvesGoingUp) {
    using Scores = std::vector<std::int32_t>;
    // 7, 8, 8, 8 average 7.75 and give "7.8"; 7, 7, 7, 8 average 7.25 and give "7.3", where
    // rounding halves to even would give "7.2". No scores give an empty text, which keeps them
    // apart from a single score of 0.
    struct Case {
        Scores scores;
        std::string text;
    } cases[] = {
        {{}, ""},
        {{7, 8}, "7.5"},
        {{7, 8, 8, 8}, "7.8"},
        {{7, 7, 7, 8}, "7.3"},
        {{10}, "10.0"},
        {{7, 8, 8}, "7.7"},
        {{0}, "0.0"},
        {{4, 5, 5}, "4.7"},
        {{10, 10, 10, 10, 10, 10, 10, 10, 10, 9}, "9.9"},
    };
    for (const Case& c : cases) {
        // Unused tries hold -1 here and must be left out of both sum and count. Steps of 3 modulo
        // 10 visit rows 0, 3, 6, 9, 2 and so on without repeating, so even ten scores each get a
        // try of their own.
        SaveData record = emptyResults();
        // Scores placed with gaps: empty tries do not count.
        for (std::size_t i = 0; i < c.scores.size(); ++i)
            record.scores[(i * 3) % 10][20] = c.scores[i];
        EXPECT_EQ(averageText(record, 20), c.text) << ::testing::PrintToString(c.scores);
    }
}
