// Main window: the save file and the results store.
#include "app/main.h"
#include "platform/errors.h"

namespace lumina {

// Placeholder until the save file lands: every save and load fails loudly.
void TForm1::SaveState() {
    throw tk::Error(QStringLiteral("save file not built yet"));
}

void TForm1::LoadState() {
    throw tk::Error(QStringLiteral("save file not built yet"));
}

void TForm1::ClearResults(unsigned k) {
    auto clearEntry = [this](int entry) {
        for (int t = 0; t < kTries; ++t) {
            st.saveData.scores[t][entry] = -1;
            st.saveData.dates[t][entry].length = 0;
        }
    };
    if (k == 0) {
        for (int entry = 0; entry < kLessonFiles; ++entry)
            clearEntry(entry);
    } else if (k <= unsigned(kLessonFiles)) {
        clearEntry(int(k) - 1);
    }
}

} // namespace lumina
