// The program's process-wide variables, one instance per running program, shared by the
// five windows.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace lumina {

// A fixed array indexed from `First`, as the program counts positions (1..10) and
// check-list slots (0..99). An index outside the range throws instead of reading past
// the end.
template <class T, int Count, int First = 1> class IndexedArray {
public:
    T& operator[](int index) { return items_.at(offset(index)); }
    const T& operator[](int index) const { return items_.at(offset(index)); }
    void fill(const T& value) { items_.fill(value); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    bool operator==(const IndexedArray&) const = default;

private:
    static size_t offset(int index) {
        if (index < First || index >= First + Count)
            throw std::out_of_range("position out of range");
        return size_t(index - First);
    }
    std::array<T, Count> items_{};
};

constexpr int kMode_Study = 10;
constexpr int kMode_TestStudy = 20;
constexpr int kMode_Test = 30;
constexpr int kMode_Results = 50;

constexpr int kCheckStep = 6;
constexpr int kChecklistSlots = 100;
constexpr int kSentences = 500;
constexpr int kLessonFiles = 50;
constexpr int kTries = 10;

// The study record.
struct Tsentence {
    IndexedArray<std::int32_t, 10> order;
    std::uint8_t random = 0;
    std::int32_t pos = 1;
    IndexedArray<std::string, 10> answer;
    // answered[i]: the sentence answer[i] was given for, so that the score and the review
    // mark each answer against its own sentence, whatever rebuilt the order since.
    IndexedArray<std::int32_t, 10> answered;
    IndexedArray<std::int32_t, kChecklistSlots, 0> checklist;
};

// A date cell of the results store: a length byte and up to 30 bytes of text.
struct DateCell {
    std::uint8_t length = 0;
    std::array<char, 30> text{};
    bool operator==(const DateCell&) const = default;
};

// The save-file record. Its results tables are the live results store.
struct SaveData {
    std::int32_t step = 0;
    std::int32_t chapter = 0;
    std::uint8_t random = 0;
    // Bytes of the file the program never reads; kept so that a save writes back what a
    // load found there.
    std::array<std::uint8_t, 3> reserved{};
    std::array<std::int32_t, 10> order{};
    std::array<std::int32_t, kChecklistSlots> checklist{};
    // scores[t-1][e]: try t (1..10) of entry e (0..49); -1 = no score.
    std::array<std::array<std::int32_t, kLessonFiles>, kTries> scores{};
    std::array<std::array<DateCell, kLessonFiles>, kTries> dates{};
    std::uint8_t showWabun = 0;
    std::uint8_t showPoint = 0;
    std::uint8_t showShortcut = 0;
    std::uint8_t reservedLast = 0;
    bool operator==(const SaveData&) const = default;
};

struct State {
    std::int32_t mode = kMode_Study;
    std::int32_t step = 1;
    std::int32_t chapter = 1;
    Tsentence sentence;
    std::uint8_t testing = 0;
    std::uint8_t reviewing = 0;
    std::int32_t playCount = 0;
    std::int32_t score = 0;
    std::int32_t activeWindow = 0;
    std::int32_t leftEnabled = 0;
    std::int32_t rightEnabled = 0;
    std::int32_t startEnabled = 0;
    std::int32_t giveupEnabled = 0;
    std::int32_t repeatEnabled = 0;
    std::uint8_t showWabun = 1;
    std::uint8_t showPoint = 1;
    std::uint8_t showShortcut = 0;
    std::int32_t modeBeforeResults = kMode_Study;
    std::int32_t resultStep = 1;
    std::int32_t resultView = 1;
    SaveData saveData;
};

} // namespace lumina
