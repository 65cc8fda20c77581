// Main window: the lesson texts and the voices.
#include "app/main_window.h"
#include "storage/files.h"
#include "toolkit/errors.h"

namespace lumina {

// Starts from empty texts and reads the files in number order, returning one message for each that
// exists but fails to read. Each number makes exactly one append, read or not, so that later files
// keep their places.
QStringList MainWindow::LoadTexts() {
    texts.clear();
    QStringList unread;
    for (int n = 1; n <= kLessonFiles; ++n) {
        const tk::files::Place path = app.path("\\text\\c" + std::to_string(n) + ".txt");
        if (!tk::files::exists(path)) {
            // An absent file still takes its place but adds no message.
            texts.appendMissingFile();
            continue;
        }
        QByteArray bytes;
        if (const std::optional<QString> failure = tk::failureOf(
                [&] { bytes = tk::files::readAll(path, tk::files::limits::kLessonFile); })) {
            // Its chapters stay empty, so that no other chapter's texts stand in for them.
            unread << *failure;
            texts.appendMissingFile();
            continue;
        }
        const std::vector<std::string> memo_load =
            tk::files::splitLines(std::string_view(bytes.constData(), size_t(bytes.size())));
        texts.appendLessonFile(memo_load);
    }
    return unread;
}

void MainWindow::ShowTitle() {
    if (st.step == kCheckStep) {
        lbl_title->setCaption("Check Sentence");
        return;
    }
    // Ten chapters to a step, both counted from 1: step 2, chapter 3 gives 10 + 3 - 1 = 12. An
    // index past the loaded titles empties the caption.
    const size_t index = size_t((st.step - 1) * 10 + st.chapter - 1);
    lbl_title->setCaption(index < texts.Memo_chapter.size()
                              ? titleFromLine(texts.Memo_chapter[index])
                              : std::string());
}

std::string MainWindow::GetSentenceText(int kind, int number) const {
    return sentenceText(texts, kind, number);
}

// During a review the sentence comes from the answered list, otherwise from the order; an empty
// path plays nothing.
void MainWindow::PlayVoice(tk::Pace pace) {
    const std::string voice = voicePath(currentSentence());
    if (!voice.empty()) app.services.sound->play(app.path(voice), pace);
}

void MainWindow::PlaySeikai() {
    app.services.sound->play(app.path("\\onsei\\seikai.wav"));
}

} // namespace lumina
