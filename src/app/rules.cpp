/*
 * Works out sentence numbers, texts and voice paths, and edits the check list, using only the data
 * passed in. appendLessonFile adds to four parallel tables, where sentenceText finds a text by its
 * sentence number, so lessons must be appended in number order. fillOrder supplies ten such
 * numbers, computed or copied from the check-list slots, where 0 marks an empty slot.
 */
#include "app/rules.h"

#include "text/codec.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <utility>

namespace lumina {

// 24 pixels at 96 per inch give 18 points; 14 pixels give 10.5, which becomes 10.
void SetPixelFontSize(tk::Font& font, int px) {
    // nearbyint rounds in the default mode, to nearest with halves to even.
    font.setSize(int(std::nearbyint(double(px) * 72.0 / font.pixelsPerInch)));
}

void fillOrder(Tsentence& sentence, int step, int chapter, unsigned seed) {
    if (step == kCheckStep) {
        // Chapter 2 copies slots 10 to 19, empty ones included, and returns before the shuffle.
        for (int i = 1; i <= 10; ++i)
            sentence.order[i] = sentence.checklist[(chapter - 1) * 10 + i - 1];
        return;
    }
    // Step 3, chapter 2 gives 211 to 220.
    for (int i = 1; i <= 10; ++i)
        sentence.order[i] = (step - 1) * 100 + (chapter - 1) * 10 + i;
    if (sentence.random != 1) return;
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> draw(1, 10);
    for (int swap = 0; swap < 500; ++swap) {
        const int a = draw(generator);
        const int b = draw(generator);
        std::swap(sentence.order[a], sentence.order[b]);
    }
}

bool isBlank(char c) {
    // Without the cast, a signed char would make bytes from 128 up negative and so blank.
    return static_cast<unsigned char>(c) <= 32;
}

std::string trimRight(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    return std::string(text.substr(0, end));
}

std::string trimBoth(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    return trimRight(text.substr(start));
}

std::string titleFromLine(std::string_view titleLine) {
    return titleLine.size() <= 10 ? std::string() : trimBoth(titleLine.substr(10));
}

bool endsWithFinalMark(std::string_view text) {
    size_t last = std::string_view::npos;
    // Scanning from the start tells trail bytes from single ones. After a double-byte ending
    // `last` is on the lead byte, at size - 2, so the test below fails.
    for (size_t i = 0; i < text.size(); ++i) {
        last = i;
        if (tk::isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ++i;
    }
    if (last == std::string_view::npos || last != text.size() - 1) return false;
    const char c = text[last];
    return c == '.' || c == '?' || c == '!';
}

void TextTables::clear() {
    Memo_chapter.clear();
    Memo_sentence.clear();
    Memo_wabun.clear();
    Memo_point.clear();
}

void TextTables::appendLessonFile(const std::vector<std::string>& lines) {
    auto line = [&](size_t index) { return index < lines.size() ? lines[index] : std::string(); };
    Memo_chapter.push_back(line(0));
    for (size_t i = 1; i <= 10; ++i)
        Memo_sentence.push_back(line(5 * i - 2));
    for (size_t i = 1; i <= 10; ++i)
        Memo_wabun.push_back(line(5 * i - 3));
    for (size_t i = 1; i <= 10; ++i) {
        Memo_point.push_back(line(5 * i - 1));
        Memo_point.push_back(line(5 * i));
    }
}

void TextTables::appendMissingFile() {
    appendLessonFile({});
}

std::string sentenceText(const TextTables& tables, int kind, int number) {
    if (number == 0) return kind == 1 ? std::string("no sentence") : std::string();
    // Sentence 7 is at index 6, its points at 12 and 13; at() throws past the end of a table.
    const size_t n = size_t(number);
    switch (kind) {
    case 1:
        return tables.Memo_sentence.at(n - 1);
    case 2:
        return tables.Memo_wabun.at(n - 1);
    case 3:
        return tables.Memo_point.at(2 * n - 2);
    case 4:
        return tables.Memo_point.at(2 * n - 1);
    default:
        return std::string();
    }
}

CheckAdd addToChecklist(IndexedArray<std::int32_t, kChecklistSlots, 0>& checklist, int number) {
    // Without gaps, a filled last slot means a full list, so Full comes back even for a number
    // already in it.
    if (checklist[kChecklistSlots - 1] != 0) return CheckAdd::Full;
    for (int slot = 0; slot < kChecklistSlots; ++slot) {
        if (checklist[slot] == number) return CheckAdd::AlreadyThere;
        if (checklist[slot] == 0) {
            checklist[slot] = number;
            return CheckAdd::Stored;
        }
    }
    return CheckAdd::Full;
}

bool removeFromChecklist(IndexedArray<std::int32_t, kChecklistSlots, 0>& checklist, int number) {
    for (int slot = 0; slot < kChecklistSlots; ++slot) {
        if (checklist[slot] != number) continue;
        for (int later = slot + 1; later < kChecklistSlots; ++later)
            checklist[later - 1] = checklist[later];
        // The shift leaves the old last value in place; clearing it frees the slot.
        checklist[kChecklistSlots - 1] = 0;
        return true;
    }
    return false;
}

std::string voicePath(int number) {
    if (number < 1 || number > kSentences) return std::string();
    char name[32];
    std::snprintf(name, sizeof name, "\\onsei\\%03d.wav", number);
    return name;
}

} // namespace lumina
