// The save file's record on any bytes, as start-up loads it: every field the bytes hold
// whole is stored over a cleared record, which encodes back to those bytes (a date length
// above its cell's capacity reading as the capacity); a field the bytes hold only part of,
// and what lies beyond them, stay as they were; and the fields copied out to the live state
// stay in their ranges.
#include "app/record.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace lumina;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

constexpr std::size_t kDateCellSize = 1 + kDateCapacity;

// The bytes as a record holds them: each date length byte at most the cell's capacity.
std::string asRecordHoldsThem(std::string bytes) {
    constexpr std::size_t kDatesAt = 2452;
    for (std::size_t at = kDatesAt; at < kDatesAt + kDateCellSize * kTries * kLessonFiles;
         at += kDateCellSize) {
        if (at < bytes.size())
            bytes[at] = char(std::min<std::uint8_t>(std::uint8_t(bytes[at]), kDateCapacity));
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    State state;
    clearResults(state.saveData, 0);
    const std::string before = encodeRecord(state.saveData);
    const bool whole = readRecordPrefix(state.saveData, file);
    check(whole == (size >= kRecordSize));

    const std::string held = asRecordHoldsThem(std::string(file.substr(0, kRecordSize)));
    const std::string encoded = encodeRecord(state.saveData);
    // Every byte is the file's or the cleared record's; no field is longer than a date
    // cell, so every byte at least that far inside the bytes held is the file's.
    for (std::size_t at = 0; at < held.size(); ++at)
        check(encoded[at] == held[at] || encoded[at] == before[at]);
    const std::size_t wholeBefore = held.size() - std::min(held.size(), kDateCellSize - 1);
    check(encoded.compare(0, wholeBefore, held, 0, wholeBefore) == 0);
    check(encoded.substr(held.size()) == before.substr(held.size()));
    check(decodeRecord(encoded) == state.saveData);

    copyOutOfRecord(state);
    check(state.step >= 1 && state.step <= kCheckStep);
    check(state.chapter >= 1 && state.chapter <= 10);
    for (std::int32_t number : state.sentence.checklist)
        check(number >= 0 && number <= kSentences);
    for (int entry = 0; entry < kLessonFiles; ++entry) {
        averageText(state.saveData, entry);
        const int free = firstFreeTry(state.saveData, entry);
        check(free >= 0 && free <= kTries);
    }
    return 0;
}
