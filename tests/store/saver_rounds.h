// What the saver of the kill-safety test writes in each round of its loop, so that a file
// it left behind tells whether it is one whole round or a mixture.
#pragma once

#include "app/state.h"
#include "toolkit/label.h"

namespace saver_rounds {

inline int fontHeight(int round) {
    return -(8 + round % 40);
}

inline void applyRound(lumina::State& state, tk::Label& english, int round) {
    state.step = 1 + round % 6;
    state.chapter = 1 + round % 10;
    state.sentence.checklist.fill(round % 501);
    for (auto& row : state.saveData.scores)
        row.fill(round);
    english.changeFont([round](tk::Font& font) { font.height = fontHeight(round); });
}

inline bool holdsRound(const lumina::SaveData& record, int round) {
    for (const auto& row : record.scores) {
        for (std::int32_t score : row) {
            if (score != round) return false;
        }
    }
    for (std::int32_t slot : record.checklist) {
        if (slot != round % 501) return false;
    }
    return record.step == 1 + round % 6 && record.chapter == 1 + round % 10;
}

} // namespace saver_rounds
