// Main window: the modes and their views.
#include "app/fonts.h"
#include "app/main_window.h"
#include "app/message_dialog.h"
#include "app/results_window.h"
#include "app/settings_window.h"
#include "text/codec.h"

#include <QTimer>

namespace lumina {

void MainWindow::RefreshMode() {
    switch (st.mode) {
    case kMode_Study:
        ShowStudyMode();
        break;
    case kMode_TestStudy:
        ShowTestStudyMode();
        break;
    case kMode_Test:
        ShowTestMode();
        break;
    default:
        break;
    }
}

void MainWindow::ShowStudyMode() {
    cancelPendingAdvance();
    Edit1->setVisible(false);
    ShowTitle();
    const int n = currentSentence();
    ShowEibun(n);
    ShowWabun(n);
    ShowPoint(n);
    Lbl_eibun->setVisible(true);
    Lbl_wabun->setVisible(true);
    Edit1->setVisible(false);
    showAnswerMarks({});
    Lbl_msg->setVisible(false);
    Lbl_seikai->setVisible(false);
    SetButtons(1, 1, 1, 0, 1);
    SetReplayMarks(3);
    prepareNextSentence();
}

void MainWindow::ShowTestStudyMode() {
    cancelPendingAdvance();
    Edit1->setText(std::string());
    showAnswerBox();
    hideSentence();
    Lbl_msg->setVisible(false);
    Lbl_seikai->setVisible(false);
    SetButtons(1, 1, 1, 1, 1);
    SetReplayMarks(3);
}

// The test view in its three states. It only shows: the test's order, its plays and its
// answers are set by TestStart, TakeAnswer and StartReview, so that rebuilding the view
// while a test runs neither reshuffles it nor gives back plays.
void MainWindow::ShowTestMode() {
    cancelPendingAdvance();
    showAnswerBox();
    if (st.testing == 1) {
        hideSentence();
        Lbl_seikai->setVisible(false);
        SetButtons(0, 0, 0, 1, 0);
        ShowMessageLine(2);
        SetReplayMarks(st.playCount);
    } else if (st.reviewing == 1) {
        // The box shows the stored answer, never a draft left in it by another view.
        const std::string& answer = st.sentence.answer[st.sentence.pos];
        Edit1->setText(answer);
        const int n = currentSentence();
        showAnswerMarks(compareAnswer(answer, GetSentenceText(1, n)));
        ShowEibun(n);
        ShowWabun(n);
        ShowPoint(n);
        ShowJudgement();
        SetButtons(1, 1, 1, 0, 1);
        Lbl_msg->setVisible(false);
        SetReplayMarks(3);
    } else {
        Edit1->setText(std::string());
        hideSentence();
        Lbl_seikai->setVisible(false);
        SetButtons(0, 0, 1, 0, 0);
        ShowMessageLine(1);
        SetReplayMarks(0);
        st.playCount = 0;
    }
}

void MainWindow::hideSentence() {
    Lbl_eibun->setVisible(false);
    Lbl_wabun->setVisible(false);
    HidePoint();
}

bool MainWindow::reviewShown() const {
    const int shownMode = st.mode == kMode_Results ? st.modeBeforeResults : st.mode;
    return st.reviewing == 1 && shownMode == kMode_Test;
}

int MainWindow::currentSentence() const {
    return sentenceAt(st.sentence.pos);
}

int MainWindow::sentenceAt(int pos) const {
    return reviewShown() ? st.sentence.answered[pos] : st.sentence.order[pos];
}

namespace {
// Preparation waits this long after what it follows, so that the frame the learner waits
// for reaches the screen first.
constexpr int kIdleAfterMs = 500;
} // namespace

void MainWindow::paintEvent(QPaintEvent*) {
    if (framePainted_) return;
    framePainted_ = true;
    QTimer::singleShot(kIdleAfterMs, this, [this] {
        std::deque<std::function<void()>> steps{
            [this] { ResultsWindow::prepareGlyphs(app, this); },
            [this] { ResultsWindow::prepareButtonFaces(this); },
            [this] { guardEvent(this, [this] { ResultsWindow::prepareFirstTable(app); }); },
            [this] { SettingsWindow::prepareButtonFaces(app, this); },
        };
        for (std::function<void()>& step : SettingsWindow::glyphPreparations(app, this))
            steps.push_back(std::move(step));
        steps.push_back([this] { prepareNextSentence(); });
        runInTurns(std::move(steps));
    });
}

void MainWindow::runInTurns(std::deque<std::function<void()>> steps) {
    if (steps.empty()) return;
    const std::function<void()> step = std::move(steps.front());
    steps.pop_front();
    step();
    // The next step waits for another turn of the event loop, which answers the events that
    // came meanwhile, a learner's key among them.
    QTimer::singleShot(0, this,
                       [this, rest = std::move(steps)]() mutable { runInTurns(std::move(rest)); });
}

void MainWindow::prepareNextSentence() {
    if (!framePainted_ || nextSentencePrepared_) return;
    nextSentencePrepared_ = true;
    QTimer::singleShot(kIdleAfterMs, this, [this] {
        nextSentencePrepared_ = false;
        if (st.mode != kMode_Study && !reviewShown()) return;
        const int n = sentenceAt(st.sentence.pos % 10 + 1);
        if (n == 0) return;
        guardEvent(this, [this, n] {
            const std::pair<tk::Label*, int> parts[] = {
                {Lbl_eibun, 1}, {Lbl_wabun, 2}, {Lbl_point, 3}, {lbl_point2, 4}};
            for (const auto& [label, kind] : parts)
                label->prepareCaption(GetSentenceText(kind, n));
        });
    });
}

namespace {
// A sentence label across the whole window: text first, since a new text resizes the
// label, then the fixed geometry.
void placeAcross(tk::Label* label, const std::string& text, int top) {
    label->setCaption(text);
    label->setGeometry(0, top, 800, 30);
    label->setVisible(true);
}
} // namespace

void MainWindow::ShowEibun(int n) {
    if (st.mode == kMode_Study) {
        placeAcross(Lbl_eibun, GetSentenceText(1, n), 210);
    } else if (st.mode == kMode_TestStudy || st.mode == kMode_Test) {
        Lbl_eibun->setVisible(false);
        Lbl_wabun->setVisible(false);
        HidePoint();
        placeAcross(Lbl_eibun, GetSentenceText(1, n), 166);
    }
}

void MainWindow::ShowWabun(int n) {
    if (st.showWabun == 0 && (st.mode == kMode_Study || st.mode == kMode_TestStudy)) {
        Lbl_wabun->setCaption(std::string());
        Lbl_wabun->setVisible(false);
        return;
    }
    if (st.mode == kMode_Study)
        placeAcross(Lbl_wabun, GetSentenceText(2, n), 146);
    else if (st.mode == kMode_TestStudy || st.mode == kMode_Test)
        placeAcross(Lbl_wabun, GetSentenceText(2, n), 125);
}

void MainWindow::ShowPoint(int n) {
    if (st.showPoint == 0 && (st.mode == kMode_Study || st.mode == kMode_TestStudy)) {
        Lbl_point->setVisible(false);
        lbl_point2->setVisible(false);
        return;
    }
    if (Img_point->isHidden()) Img_point->setVisible(true);
    Lbl_point->setCaption(GetSentenceText(3, n));
    Lbl_point->setVisible(true);
    lbl_point2->setCaption(GetSentenceText(4, n));
    lbl_point2->setVisible(true);
}

void MainWindow::HidePoint() {
    for (QWidget* part : {static_cast<QWidget*>(Img_point), static_cast<QWidget*>(Lbl_point),
                          static_cast<QWidget*>(lbl_point2)}) {
        if (!part->isHidden()) part->setVisible(false);
    }
}

void MainWindow::ShowJudgement() {
    const bool correct =
        GetSentenceText(1, currentSentence()) == st.sentence.answer[st.sentence.pos];
    placeAcross(Lbl_seikai, tk::sjis(correct ? "○正解  " : "×不正解  "), 260);
}

namespace {
tk::TextMark::Shape shapeOf(AnswerMarkKind kind) {
    using Shape = tk::TextMark::Shape;
    switch (kind) {
    case AnswerMarkKind::WrongWord:
        return Shape::Underline;
    case AnswerMarkKind::CapitalOnly:
        return Shape::DottedUnderline;
    case AnswerMarkKind::PunctuationOnly:
        return Shape::DashedUnderline;
    case AnswerMarkKind::ExtraWord:
        return Shape::Strike;
    case AnswerMarkKind::ExtraBlank:
        return Shape::BlankBracket;
    case AnswerMarkKind::MissingWord:
    case AnswerMarkKind::MissingBlank:
        return Shape::Caret;
    case AnswerMarkKind::WrongLetter:
        return Shape::LetterUnderline;
    case AnswerMarkKind::MissingLetter:
        return Shape::LetterCaret;
    }
    return Shape::Underline;
}
} // namespace

void MainWindow::showAnswerMarks(const std::vector<AnswerMark>& marks) {
    std::vector<tk::TextMark> shown;
    for (const AnswerMark& mark : marks)
        shown.push_back({shapeOf(mark.kind), mark.begin, mark.end});
    Edit1->setMarks(std::move(shown), kWarningRed);
    // What the marks show, for a screen reader; it goes with them as the learner types.
    Edit1->setAccessibleDescription(spokenMarks(Edit1->text(), marks));
}

void MainWindow::ShowMessageLine(int kind) {
    struct Line {
        const char* text;
        int px;
    };
    static const Line lines[] = {
        {"STARTボタンを押すとテストを開始します。", 16},
        {"・・・　テスト中　・・・", 16},
        {"Very Good !", 19},
    };
    if (kind < 1 || kind > 3) return;
    const Line& line = lines[kind - 1];
    Lbl_msg->changeFont([&](tk::Font& font) { SetPixelFontSize(font, line.px); });
    Lbl_msg->setCaption(tk::sjis(line.text));
    Lbl_msg->setGeometry(0, 150, 800, Lbl_msg->height());
    Lbl_msg->setVisible(true);
}

void MainWindow::showAnswerBox() {
    CentreAnswerBox();
    Edit1->setVisible(true);
    Edit1->setFocus();
}

void MainWindow::CentreAnswerBox() {
    Edit1->move(Edit1->x(), int(62 + (347 - Edit1->height()) / 2.0));
    Edit1->move(int((800 - Edit1->width()) / 2.0), Edit1->y());
}

void MainWindow::Lbl_gakusyuuMouseDown(tk::Label* sender, tk::MouseButton) {
    if (st.testing == 1) {
        app.messageDialog->ShowDialog(7);
        return;
    }
    sender->changeFont([](tk::Font& font) { font.color = tk::rgb(150, 150, 150); });
}

void MainWindow::Lbl_gakusyuuClick(tk::Label* sender) {
    if (st.testing == 1) return;
    // Another mode chosen while the results window is open closes that window first, as
    // its EXIT does, and then acts as a click from the mode it went back to.
    if (sender != Lbl_seiseki && app.resultsWindow.shown()) app.resultsWindow->close();
    const int oldMode = st.mode;
    if (sender == Lbl_gakusyuu)
        st.mode = kMode_Study;
    else if (sender == Lbl_testgakusyuu)
        st.mode = kMode_TestStudy;
    else if (sender == Lbl_test)
        st.mode = kMode_Test;
    else if (sender == Lbl_seiseki) {
        // While the results window is open, the mode to return to stays the first one.
        if (oldMode != kMode_Results) st.modeBeforeResults = oldMode;
        st.mode = kMode_Results;
    }
    if (st.mode == oldMode) return;
    if (st.mode != kMode_Results) {
        RefreshMode();
        return;
    }
    app.resultsWindow->ShowResultHeader(1);
    app.resultsWindow->ShowResultScores(1);
    st.activeWindow = 3;
    app.resultsWindow->show();
}

void MainWindow::Lbl_gakusyuuMouseUp(tk::Label*, tk::MouseButton) {
    HighlightModeLabel(st.mode);
}

void MainWindow::img_leftMouseDown(tk::Picture* sender, tk::MouseButton button, tk::Shift shift) {
    if (button == tk::MouseButton::Right) return;
    const std::pair<tk::Picture*, std::int32_t> flags[] = {
        {img_left, st.leftEnabled},     {img_right, st.rightEnabled},
        {img_start, st.startEnabled},   {img_giveup, st.giveupEnabled},
        {img_repeat, st.repeatEnabled},
    };
    for (const auto& [image, enabled] : flags) {
        if (image == sender && enabled == 0) return;
    }
    sender->setVisible(false);
    if (sender == img_left) {
        GoPrev();
    } else if (sender == img_right) {
        GoNext();
    } else if (sender == img_start) {
        if (st.mode == kMode_Study)
            StudyStart();
        else if (st.mode == kMode_TestStudy)
            TestStudyStart();
        else if (st.mode == kMode_Test)
            TestStart();
    } else if (sender == img_giveup) {
        if (st.mode == kMode_TestStudy) {
            const int n = currentSentence();
            ShowEibun(n);
            ShowWabun(n);
            ShowPoint(n);
        } else if (st.mode == kMode_Test && st.testing == 1 && st.sentence.pos <= 10) {
            // Past the tenth answer no position awaits one: nothing is appended or taken.
            Edit1->setText(Edit1->text() + ".");
            TakeAnswer();
        }
    } else if (sender == img_repeat) {
        PlayVoice(shift.shift ? tk::Pace::Slow : tk::Pace::Normal);
    }
}

void MainWindow::img_leftMouseUp(tk::Picture* sender, tk::MouseButton button) {
    if (button != tk::MouseButton::Right) sender->setVisible(true);
}

void MainWindow::img_rightClick() {}

void MainWindow::FormKeyDown(int& key, tk::Shift shift) {
    // A window open over this one keeps the keyboard. A key that reaches this window all the
    // same (the keyboard came back here from the answer box's menu, or the desktop gives it
    // to the window under the mouse) acts on nothing here and hands the keyboard back to it.
    if (tk::Form* window = windowWithTheKeyboard()) {
        key = 0;
        window->giveFocus();
        return;
    }
    tk::Picture* pressed = nullptr;
    tk::Shift held; // only REPEAT's key passes Shift on: Shift+F5 is its slow play
    switch (key) {
    case tk::vk::F1:
        pressed = img_left;
        break;
    case tk::vk::F2:
        pressed = img_right;
        break;
    case tk::vk::F3:
        pressed = img_start;
        break;
    case tk::vk::F4:
        pressed = img_giveup;
        break;
    case tk::vk::F5:
        // A running test greys REPEAT, but its sentence may be heard slowly as one of its
        // three plays.
        if (shift.shift && st.mode == kMode_Test && st.testing == 1)
            return playCounted(tk::Pace::Slow);
        pressed = img_repeat;
        held = shift;
        break;
    case tk::vk::Return:
        if (st.mode == kMode_Study) pressed = img_repeat;
        break;
    default:
        commandKey(key, shift);
        return;
    }
    if (pressed) tk::clickByKey(pressed, held);
}

void MainWindow::commandKey(int& key, tk::Shift shift) {
    if (QWidget* control = commandOf(key, shift)) {
        key = 0;
        tk::clickByKey(control);
    }
}

QWidget* MainWindow::commandOf(int key, tk::Shift shift) const {
    enum class Held { Nothing, Ctrl, Alt };
    struct Command {
        int key;
        Held held;
        QWidget* control;
    };
    const Command commands[] = {
        {'1', Held::Ctrl, Lbl_gakusyuu},
        {'2', Held::Ctrl, Lbl_testgakusyuu},
        {'3', Held::Ctrl, Lbl_test},
        {'4', Held::Ctrl, Lbl_seiseki},
        {tk::vk::Prior, Held::Nothing, btn_c_up},
        {tk::vk::Next, Held::Nothing, btn_c_down},
        {tk::vk::Prior, Held::Ctrl, btn_s_up},
        {tk::vk::Next, Held::Ctrl, btn_s_down},
        {'C', Held::Alt, img_check},
        {'D', Held::Alt, img_delete},
        {'S', Held::Alt, img_setting},
        {'X', Held::Alt, img_exit},
        {'Q', Held::Ctrl, img_exit},
    };
    if (shift.ctrl && shift.alt) return nullptr;
    const Held held = shift.ctrl ? Held::Ctrl : shift.alt ? Held::Alt : Held::Nothing;
    for (const Command& command : commands) {
        if (command.key == key && command.held == held) return command.control;
    }
    return nullptr;
}

void MainWindow::GoNext() {
    moveBy(1);
}

void MainWindow::GoPrev() {
    moveBy(-1);
}

void MainWindow::moveBy(int delta) {
    if (st.mode != kMode_Study && st.mode != kMode_TestStudy && st.mode != kMode_Test) return;
    cancelPendingAdvance();
    st.sentence.pos = (st.sentence.pos - 1 + delta + 10) % 10 + 1;
    showPosition();
    PlayVoice();
}

void MainWindow::showPosition() {
    const int n = currentSentence();
    switch (st.mode) {
    case kMode_Study:
        ShowEibun(n);
        ShowWabun(n);
        ShowPoint(n);
        ShowCounter();
        prepareNextSentence();
        break;
    case kMode_TestStudy:
        ShowCounter();
        hideSentence();
        Edit1->setText(std::string());
        break;
    case kMode_Test:
        ShowCounter();
        ShowTestMode();
        break;
    default:
        break;
    }
}

void MainWindow::StudyStart() {
    BuildOrder(st.step, st.chapter);
    st.sentence.pos = 1;
    showPosition();
    PlayVoice();
}

// Test study starts over at the first sentence as the arrows would reach it: hidden, with
// an empty box, so that no sentence revealed for another position stays on screen.
void MainWindow::TestStudyStart() {
    cancelPendingAdvance();
    st.sentence.pos = 1;
    showPosition();
    PlayVoice();
}

void MainWindow::cancelPendingAdvance() {
    if (!Timer1->enabled()) return;
    Timer1->setEnabled(false);
    // What the tick would have done besides moving on: the notice goes and the box empties.
    Lbl_msg->setVisible(false);
    Edit1->setText(std::string());
}

void MainWindow::Edit1KeyPress(char& key) {
    if (key != tk::vk::Return) return;
    key = 0;
    if (st.mode == kMode_TestStudy)
        CheckAnswer();
    else if (st.mode == kMode_Test && st.testing == 1)
        TakeAnswer();
    else if (st.mode == kMode_Test)
        PlayVoice();
}

void MainWindow::CheckAnswer() {
    const std::string typed = trimRight(Edit1->text());
    const std::string sentence = GetSentenceText(1, currentSentence());
    if (typed.empty() || !endsWithFinalMark(typed) || typed != sentence) {
        PlayVoice();
        // A hint, not the answer: which of the learner's words are wrong, missing or extra.
        showAnswerMarks(hintMarks(compareAnswer(typed, sentence)));
        return;
    }
    hideSentence();
    Lbl_msg->setVisible(false);
    Lbl_seikai->setVisible(false);
    ShowMessageLine(3);
    PlaySeikai();
    Timer1->setEnabled(true);
}

void MainWindow::Timer1Timer() {
    Lbl_msg->setVisible(false);
    GoNext();
    Timer1->setEnabled(false);
    Edit1->setText(std::string());
}

void MainWindow::TestStart() {
    if (st.step == kCheckStep) {
        app.messageDialog->ShowDialog(9);
        return;
    }
    // Nothing of the settings may change during a test: an open settings window closes as
    // with キャンセル, applying nothing.
    if (app.settingsWindow.shown()) app.settingsWindow->SpeedButton2Click();
    st.reviewing = 0;
    st.testing = 1;
    // A test always runs in a shuffled order, whatever the setting.
    const std::uint8_t setting = st.sentence.random;
    st.sentence.random = 1;
    BuildOrder(st.step, st.chapter);
    st.sentence.random = setting;
    st.sentence.pos = 1;
    st.playCount = 0;
    Edit1->setText(std::string());
    ShowCounter();
    ShowTestMode();
}

void MainWindow::TakeAnswer() {
    // Between the tenth answer and the score question's answer nothing is awaited.
    if (st.sentence.pos > 10) return;
    const std::string typed = trimRight(Edit1->text());
    if (!typed.empty() && endsWithFinalMark(typed)) {
        st.sentence.answer[st.sentence.pos] = typed;
        st.sentence.answered[st.sentence.pos] = st.sentence.order[st.sentence.pos];
        st.sentence.pos = st.sentence.pos + 1;
        if (st.sentence.pos > 10) {
            app.messageDialog->ShowDialog(8);
            return;
        }
        Edit1->setText(std::string());
        ShowCounter();
        st.playCount = 0;
        SetReplayMarks(0);
        return;
    }
    playCounted(tk::Pace::Normal);
}

void MainWindow::playCounted(tk::Pace pace) {
    // Between the tenth answer and the score question's answer no sentence is current.
    if (st.sentence.pos > 10 || st.playCount >= 3) return;
    PlayVoice(pace);
    st.playCount = st.playCount + 1;
    SetReplayMarks(st.playCount);
}

int MainWindow::CountScore() const {
    int correct = 0;
    for (int i = 1; i <= 10; ++i) {
        if (st.sentence.answer[i] == GetSentenceText(1, st.sentence.answered[i])) ++correct;
    }
    return correct;
}

void MainWindow::StartReview() {
    st.testing = 0;
    st.reviewing = 1;
    st.sentence.pos = 1;
    ShowCounter();
    ShowTestMode();
}

void MainWindow::img_exitClick() {
    app.messageDialog->ShowDialog(st.testing == 1 ? 7 : 6);
}

} // namespace lumina
