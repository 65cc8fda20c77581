// Main window: the study record, the sentence order and the step and chapter arrows.
#include "app/main.h"
#include "app/unit2.h"

namespace lumina {

void TForm1::BuildOrder(int step, int chapter) {
    fillOrder(st.sentence, step, chapter, unsigned(app.services.clock->millisecondsOfDay()));
}

void TForm1::btn_s_upClick() {
    if (st.testing == 1) return;
    st.step = st.step + 1 > kCheckStep ? 1 : st.step + 1;
    st.chapter = 1;
    enterChapter();
}

void TForm1::btn_s_downClick() {
    if (st.testing == 1) return;
    st.step = st.step - 1 < 1 ? kCheckStep : st.step - 1;
    st.chapter = 1;
    enterChapter();
}

void TForm1::btn_c_upClick() {
    if (st.testing == 1) return;
    st.chapter = st.chapter + 1 > 10 ? 1 : st.chapter + 1;
    enterChapter();
}

void TForm1::btn_c_downClick() {
    if (st.testing == 1) return;
    st.chapter = st.chapter - 1 < 1 ? 10 : st.chapter - 1;
    enterChapter();
}

void TForm1::enterChapter() {
    showStepAndChapter();
    st.sentence.pos = 1;
    ShowCounter();
    ShowTitle();
    BuildOrder(st.step, st.chapter);
    RefreshMode();
}

void TForm1::img_checkClick() {
    if (st.step == kCheckStep || Lbl_eibun->isHidden()) return;
    const CheckAdd outcome = addToChecklist(st.sentence.checklist, st.sentence.current());
    if (outcome == CheckAdd::Full) {
        app.Form2->ShowDialog(5);
        return;
    }
    SaveState();
    app.Form2->ShowDialog(outcome == CheckAdd::AlreadyThere ? 2 : 1);
}

void TForm1::img_deleteClick() {
    if (Lbl_eibun->isHidden()) return;
    const int n = st.sentence.current();
    if (n == 0) return;
    const bool found = removeFromChecklist(st.sentence.checklist, n);
    BuildOrder(st.step, st.chapter);
    RefreshMode();
    SaveState();
    app.Form2->ShowDialog(found ? 4 : 3);
}

} // namespace lumina
