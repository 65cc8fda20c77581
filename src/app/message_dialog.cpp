// Message dialog.
#include "app/message_dialog.h"

#include "app/artwork.h"
#include "app/fonts.h"
#include "app/main_window.h"
#include "text/codec.h"
#include "toolkit/accessible.h"

namespace lumina {

namespace {

enum class Sound { Confirmation, Beep };

struct Message {
    const char* text;
    int top;
    bool question; // YES and NO shown, no closing timer
    Sound sound;
    // Whether it tells the outcome of a command whose result is kept: the check list, a
    // result, leaving (which keeps the session). While this session's progress is not kept,
    // such a message says so.
    bool kept = false;
    // The text instead while this session's progress is not kept, where the message itself
    // would say that something was kept; otherwise the note goes under the message.
    const char* unsaved = nullptr;
};

const char* const kNothingKeptNote = "\n(今回の記録は保存されません)";

const Message kMessages[] = {
    {"チェックリストに保存しました。", 47, false, Sound::Confirmation, true,
     "チェックリストに入れました。\n(今回の記録は保存されません)"},
    {"すでにチェックリストに登録されています。", 47, false, Sound::Beep, true},
    {"チェックリストにはありません。", 47, false, Sound::Beep, true},
    {"チェックリストから削除しました。", 47, false, Sound::Confirmation, true},
    {"これ以上登録することはできません！", 47, false, Sound::Beep, true},
    {"終了してもよろしいですか？", 36, true, Sound::Beep, true,
     "今回の記録は保存されません。終了しますか？"},
    {"テスト中は他の操作はできません！", 47, false, Sound::Beep},
    {nullptr, 36, true, Sound::Confirmation}, // the score question, built from the score
    {"STEP Cはテストできません！", 47, false, Sound::Beep},
};

constexpr unsigned kLastCheckListNotice = 5;
constexpr unsigned kRefusedDuringTest = 7;
constexpr unsigned kScoreQuestion = 8;

// The score question while this session's progress is not kept: the result goes into the
// results of this session only, which its second line says. It starts higher, clear of
// YES and NO.
const char* const kUnsavedScoreQuestion =
    " :  テスト結果を成績に入れますか？\n(今回の記録は保存されません)";
constexpr int kUnsavedScoreQuestionTop = 24;

std::string unsavedText(const Message& message) {
    return message.unsaved ? message.unsaved : std::string(message.text) + kNothingKeptNote;
}

} // namespace

MessageDialog::MessageDialog(Program& program)
    : tk::Form(program.services.errors, "messageDialog", program.mainWindow.get()), app(program) {
    setCaption(tk::sjis("メッセージ"));
    setFrame(Frame::None, true);
    tk::accessible::setRole(this, tk::accessible::Role::Alert);
    setClientSize(330, 110);
    Image1 = new tk::Picture(this, "Image1");
    Image1->setGeometry(0, 0, 330, 110);
    Image1->setCanvas(artwork::dialogPanel());
    Label1 = new tk::Label(this, "Label1");
    const int ppi = app.services.pixelsPerInch;
    const tk::Color white = tk::rgb(255, 255, 255);
    Label1->setTextFont(uiFont(15, false, white, ppi));
    Label1->setAlignment(tk::Alignment::Center);
    // YES and NO: white on the dark panel, framed only under the mouse. The face the frame
    // shows under the mouse and while pressed is a deeper blue than the panel's, so that
    // the white caption stays readable in every state.
    auto answer = [&](const char* name, int left, const char* caption, const char* hint,
                      std::function<void()> click) {
        auto* button = new tk::SpeedButton(this, name);
        button->setGeometry(left, 72, 59, 19);
        button->setCaption(caption);
        button->setTextFont(uiFont(12, true, white, ppi));
        button->setFlat(true);
        QPalette face = button->palette();
        face.setColor(QPalette::Button, artwork::dialogPanelColour().darker(130));
        button->setPalette(face);
        tk::accessible::setKeyHint(button, QString::fromUtf8(hint));
        // Tab reaches YES and NO; the dialog itself has the keyboard when it opens, so that
        // a Space typed into the answer a moment before answers nothing.
        button->setTakesFocus(true);
        button->onClick = std::move(click);
        return button;
    };
    SpeedButton1 = answer("SpeedButton1", 90, "YES", "はい (Y)", [this] { SpeedButton1Click(); });
    SpeedButton2 =
        answer("SpeedButton2", 180, "NO", "いいえ (N / Esc)", [this] { SpeedButton2Click(); });
    keysLine = new tk::Label(this, "keysLine");
    keysLine->setTextFont(uiFont(11, false, white, ppi));
    keysLine->setAlignment(tk::Alignment::Center);
    keysLine->setCaption(tk::sjis("Y: はい　　N / Esc: いいえ"));
    keysLine->setAutoSize(false);
    keysLine->setGeometry(0, 93, 330, 14);
    Timer1 = new tk::Timer(this, "Timer1", 2700, false, app.services.ticks);
    Timer1->onTimer = [this] { Timer1Timer(); };
    setKeyPreview(true);
    onKeyDown = [this](int& key, tk::Shift shift) { FormKeyDown(key, shift); };
    onDeliberateKey = [this](int key, tk::Shift shift) { FormDeliberateKey(key, shift); };
    onCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
}

bool MessageDialog::questionOpen() const {
    return open() && !SpeedButton1->isHidden();
}

bool MessageDialog::scoreQuestionOpen() const {
    return questionOpen() && shown_ == kScoreQuestion;
}

void MessageDialog::ShowDialog(unsigned n) {
    if (n < 1 || n > 9) return;
    // A refusal must not take the score question away: the test would never reach its
    // review. The learner hears the warning instead.
    if (n == kRefusedDuringTest && scoreQuestionOpen()) {
        app.services.sound->beep();
        return;
    }
    app.state.activeWindow = 2;
    shown_ = n;
    const Message& message = kMessages[n - 1];
    const bool unsaved = app.mainWindow->savingOff();
    std::string text;
    int top = message.top;
    if (n == kScoreQuestion) {
        app.state.score = app.mainWindow->CountScore();
        text = tk::sjis("得点 ") + std::to_string(app.state.score) +
               tk::sjis(unsaved ? kUnsavedScoreQuestion : " :  テスト結果を保存しますか？");
        if (unsaved) top = kUnsavedScoreQuestionTop;
    } else {
        text = tk::sjis(unsaved && message.kept ? unsavedText(message) : message.text);
    }
    Label1->setCaption(text);
    SpeedButton1->setVisible(message.question);
    SpeedButton2->setVisible(message.question);
    keysLine->setVisible(message.question);
    if (!message.question) Timer1->setEnabled(true);
    if (message.sound == Sound::Confirmation)
        app.mainWindow->PlaySeikai();
    else
        app.services.sound->beep();
    Label1->setGeometry(0, top, 330, Label1->height());
    setFocus();
    show();
    giveFocus();
}

void MessageDialog::dismiss() {
    hide();
    Timer1->setEnabled(false);
    app.mainWindow->secondaryWindowClosed(this);
}

void MessageDialog::Timer1Timer() {
    if (!SpeedButton1->isHidden()) return;
    dismiss();
}

void MessageDialog::FormDeliberateKey(int key, tk::Shift shift) {
    if (!open() || !shift.plain()) return;
    if (!questionOpen()) {
        if (key == tk::vk::Escape) Timer1Timer();
    } else if (key == 'Y') {
        SpeedButton1Click();
    } else if (key == 'N' || key == tk::vk::Escape) {
        SpeedButton2Click();
    }
}

void MessageDialog::FormKeyDown(int& key, tk::Shift shift) {
    if (questionOpen()) return;
    MainWindow& main = *app.mainWindow;
    const QWidget* command = main.commandOf(key, shift);
    if (shown_ <= kLastCheckListNotice && (command == main.img_check || command == main.img_delete))
        key = 0;
    else
        main.commandKey(key, shift);
}

void MessageDialog::FormCloseQuery(bool& canClose) {
    canClose = true;
    if (!open()) return;
    if (questionOpen())
        SpeedButton2Click();
    else
        Timer1Timer();
}

// The answers act on the question on screen: a test started while the exit question was
// open leaves it the exit question.
void MessageDialog::SpeedButton1Click() {
    if (scoreQuestionOpen()) {
        app.mainWindow->SaveTestResult();
        app.mainWindow->StartReview();
        dismiss();
        return;
    }
    dismiss();
    app.mainWindow->close();
}

void MessageDialog::SpeedButton2Click() {
    if (scoreQuestionOpen()) app.mainWindow->StartReview();
    dismiss();
}

} // namespace lumina
