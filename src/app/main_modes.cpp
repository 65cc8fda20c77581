// Main window: the modes and their views.
#include "app/main.h"
#include "platform/codec.h"

namespace lumina {

void TForm1::RefreshMode() {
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

void TForm1::ShowStudyMode() {
    Edit1->setVisible(false);
    ShowTitle();
    const int n = st.sentence.current();
    ShowEibun(n);
    ShowWabun(n);
    ShowPoint(n);
    Lbl_eibun->setVisible(true);
    Lbl_wabun->setVisible(true);
    Edit1->setVisible(false);
    Lbl_msg->setVisible(false);
    Lbl_seikai->setVisible(false);
    SetButtons(1, 1, 1, 0, 1);
    SetReplayMarks(3);
}

void TForm1::ShowTestStudyMode() {
    Edit1->setText(std::string());
    CentreAnswerBox();
    Edit1->setVisible(true);
    Edit1->setFocus();
    Lbl_eibun->setVisible(false);
    Lbl_wabun->setVisible(false);
    HidePoint();
    Lbl_msg->setVisible(false);
    Lbl_seikai->setVisible(false);
    SetButtons(1, 1, 1, 1, 1);
    SetReplayMarks(3);
}

void TForm1::ShowTestMode() {
    if (st.reviewing == 0) {
        CentreAnswerBox();
        Edit1->setVisible(true);
        Edit1->setText(std::string());
        Lbl_eibun->setVisible(false);
        Lbl_wabun->setVisible(false);
        HidePoint();
        Lbl_seikai->setVisible(false);
        SetButtons(0, 0, 1, 0, 0);
        ShowMessageLine(1);
        SetReplayMarks(0);
        st.playCount = 0;
    }
    if (st.testing == 1) {
        // A test always runs in a shuffled order, whatever the setting.
        const std::uint8_t setting = st.sentence.random;
        st.sentence.random = 1;
        BuildOrder(st.step, st.chapter);
        st.sentence.random = setting;
        SetButtons(0, 0, 0, 1, 0);
    } else if (st.reviewing == 1) {
        CentreAnswerBox();
        Edit1->setVisible(true);
        const int n = st.sentence.current();
        ShowEibun(n);
        ShowWabun(n);
        ShowPoint(n);
        ShowJudgement();
        SetButtons(1, 1, 1, 0, 1);
        Lbl_msg->setVisible(false);
        SetReplayMarks(3);
    }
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

void TForm1::ShowEibun(int n) {
    if (st.mode == kMode_Study) {
        placeAcross(Lbl_eibun, GetSentenceText(1, n), 210);
    } else if (st.mode == kMode_TestStudy || st.mode == kMode_Test) {
        Lbl_eibun->setVisible(false);
        Lbl_wabun->setVisible(false);
        HidePoint();
        placeAcross(Lbl_eibun, GetSentenceText(1, n), 166);
    }
}

void TForm1::ShowWabun(int n) {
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

void TForm1::ShowPoint(int n) {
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

void TForm1::HidePoint() {
    for (QWidget* part : {static_cast<QWidget*>(Img_point), static_cast<QWidget*>(Lbl_point),
                          static_cast<QWidget*>(lbl_point2)}) {
        if (!part->isHidden()) part->setVisible(false);
    }
}

void TForm1::ShowJudgement() {
    const bool correct =
        GetSentenceText(1, st.sentence.current()) == st.sentence.answer[st.sentence.pos];
    placeAcross(Lbl_seikai, tk::sjis(correct ? "○正解  " : "×不正解  "), 260);
}

void TForm1::ShowMessageLine(int kind) {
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

void TForm1::CentreAnswerBox() {
    Edit1->move(Edit1->x(), int(62 + (347 - Edit1->height()) / 2.0));
    Edit1->move(int((800 - Edit1->width()) / 2.0), Edit1->y());
}

} // namespace lumina
