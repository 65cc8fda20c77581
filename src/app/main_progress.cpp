// Main window: the study record, the sentence order and the step and chapter arrows.
#include "app/main_window.h"
#include "app/message_dialog.h"

namespace lumina {

void MainWindow::BuildOrder(int step, int chapter) {
    fillOrder(st.sentence, step, chapter, unsigned(app.services.clock->millisecondsOfDay()));
}

void MainWindow::btn_s_upClick() {
    if (st.testing == 1) return;
    st.step = st.step + 1 > kCheckStep ? 1 : st.step + 1;
    st.chapter = 1;
    enterChapter();
}

void MainWindow::btn_s_downClick() {
    if (st.testing == 1) return;
    st.step = st.step - 1 < 1 ? kCheckStep : st.step - 1;
    st.chapter = 1;
    enterChapter();
}

void MainWindow::btn_c_upClick() {
    if (st.testing == 1) return;
    st.chapter = st.chapter + 1 > 10 ? 1 : st.chapter + 1;
    enterChapter();
}

void MainWindow::btn_c_downClick() {
    if (st.testing == 1) return;
    st.chapter = st.chapter - 1 < 1 ? 10 : st.chapter - 1;
    enterChapter();
}

void MainWindow::enterChapter() {
    // The review belongs to the chapter it was taken in: with another chapter on screen,
    // the test view starts idle, as after choosing テスト.
    st.reviewing = 0;
    showStepAndChapter();
    st.sentence.pos = 1;
    ShowCounter();
    ShowTitle();
    BuildOrder(st.step, st.chapter);
    RefreshMode();
}

void MainWindow::img_checkClick() {
    if (st.step == kCheckStep || Lbl_eibun->isHidden()) return;
    const int n = currentSentence();
    const CheckAdd outcome = addToChecklist(st.sentence.checklist, n);
    if (outcome == CheckAdd::Full) {
        app.messageDialog->ShowDialog(5);
        return;
    }
    keepChange(checklistChange([n](auto& checklist) { addToChecklist(checklist, n); }));
    SaveState();
    app.messageDialog->ShowDialog(outcome == CheckAdd::AlreadyThere ? 2 : 1);
}

void MainWindow::img_deleteClick() {
    if (Lbl_eibun->isHidden()) return;
    const int n = currentSentence();
    if (n == 0) return;
    const bool found = removeFromChecklist(st.sentence.checklist, n);
    keepChange(checklistChange([n](auto& checklist) { removeFromChecklist(checklist, n); }));
    BuildOrder(st.step, st.chapter);
    RefreshMode();
    SaveState();
    app.messageDialog->ShowDialog(found ? 4 : 3);
}

} // namespace lumina
