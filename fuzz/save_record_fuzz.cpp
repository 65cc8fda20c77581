// The save file's record on any bytes, as start-up loads it: the bytes the file holds are
// stored over a cleared record, which encodes back to those bytes (a date length above
// its cell's capacity reading as the capacity), and the fields copied out to the live state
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

// The bytes as a record holds them: each date length byte at most the cell's capacity.
std::string asRecordHoldsThem(std::string bytes) {
    constexpr std::size_t kDatesAt = 2452;
    constexpr std::size_t kDateCellSize = 1 + kDateCapacity;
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

    const std::string held = std::string(file.substr(0, kRecordSize));
    const std::string encoded = encodeRecord(state.saveData);
    check(encoded.substr(0, held.size()) == asRecordHoldsThem(held));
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
