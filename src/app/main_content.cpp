// Main window: the lesson texts and the voices.
#include "app/main.h"
#include "platform/files.h"

namespace lumina {

void TForm1::LoadTexts() {
    texts.clear();
    for (int n = 1; n <= kLessonFiles; ++n) {
        const QString path = app.path("\\text\\c" + std::to_string(n) + ".txt");
        if (!tk::files::exists(path)) {
            texts.appendMissingFile();
            continue;
        }
        const QByteArray bytes = tk::files::readAll(path);
        const std::vector<std::string> memo_load =
            tk::files::splitLines(std::string_view(bytes.constData(), size_t(bytes.size())));
        texts.appendLessonFile(memo_load);
    }
}

void TForm1::ShowTitle() {
    if (st.step == kCheckStep) {
        lbl_title->setCaption("Check Sentence");
        return;
    }
    const size_t index = size_t((st.step - 1) * 10 + st.chapter - 1);
    lbl_title->setCaption(index < texts.Memo_chapter.size()
                              ? titleFromLine(texts.Memo_chapter[index])
                              : std::string());
}

std::string TForm1::GetSentenceText(int kind, int number) const {
    return sentenceText(texts, kind, number);
}

void TForm1::PlayVoice() {
    const std::string voice = voicePath(st.sentence.current());
    if (!voice.empty()) app.services.sound->play(app.path(voice));
}

void TForm1::PlaySeikai() {
    app.services.sound->play(app.path("\\onsei\\seikai.wav"));
}

} // namespace lumina
