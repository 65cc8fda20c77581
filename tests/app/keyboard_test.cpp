// The program by keyboard: questions answered only by a key pressed on purpose, the keys of
// the main window's commands under the rules of their clicks, the keys of the results and
// settings windows, and Tab through their controls. Keys go where the keyboard is, as the
// window system delivers them, auto-repeat included.
#include "app/message_dialog.h"
#include "app/record.h"
#include "app/results_window.h"
#include "app/settings_window.h"
#include "support/fixture.h"
#include "support/keyboard.h"
#include "text/codec.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QFile>
#include <QInputMethodQueryEvent>
#include <QKeySequence>
#include <QRegularExpression>
#include <QTest>
#include <sstream>

using namespace lumina;
using namespace testing_support;

namespace {

class Keyboard : public ProgramTest {
protected:
    void SetUp() override { startShown(); }
    void startShown() {
        data.removeFile("savedata/save.dat");
        start();
        form().Timer2->setEnabled(false);
        form().show();
        form().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form().isActiveWindow(); }));
    }
    MessageDialog& dialog() { return *program->messageDialog; }
    ResultsWindow& results() { return *program->resultsWindow; }
    SettingsWindow& settings() { return *program->settingsWindow; }

    // Starts afresh, opens a window with `open` and waits until `window` has the keyboard.
    tk::Form* openedWithKeyboard(const std::function<void()>& open,
                                 const std::function<tk::Form*()>& window) {
        startShown();
        open();
        tk::Form* opened = window();
        EXPECT_TRUE(QTest::qWaitFor([&] { return keyboard() == opened->windowHandle(); }));
        return opened;
    }

    // The window that has the keyboard now.
    QWindow* keyboard() {
        QWindow* focus = QGuiApplication::focusWindow();
        return focus ? focus : form().windowHandle();
    }
    // A press and its release, each to the window that has the keyboard at its moment: a
    // press may bring up a window that takes the keyboard before the release.
    void stroke(Qt::Key key, Qt::KeyboardModifiers held = {}) {
        sendKey(keyboard(), QEvent::KeyPress, key, held);
        sendKey(keyboard(), QEvent::KeyRelease, key, held);
    }
    void press(Qt::Key key) { sendKey(keyboard(), QEvent::KeyPress, key); }
    void release(Qt::Key key) { sendKey(keyboard(), QEvent::KeyRelease, key); }
    void repeat(Qt::Key key, int times) {
        for (int i = 0; i < times; ++i) {
            sendKey(keyboard(), QEvent::KeyRelease, key, {}, true);
            sendKey(keyboard(), QEvent::KeyPress, key, {}, true);
        }
    }

    // A test with nine answers given, four of them right, and the tenth typed (wrong), so
    // that the next Enter takes it and brings the score question.
    void tenthAnswerTyped() {
        stroke(Qt::Key_3, Qt::ControlModifier);
        stroke(Qt::Key_F3);
        ASSERT_EQ(state().testing, 1);
        for (int right = 4; state().sentence.pos <= 9; --right) {
            const int pos = state().sentence.pos;
            form().Edit1->setText(right > 0 ? fixtureEnglish(state().sentence.order[pos])
                                            : "Wrong.");
            stroke(Qt::Key_Return);
            ASSERT_EQ(state().sentence.pos, pos + 1);
        }
        form().Edit1->setText("Wrong.");
    }
    void noticeShown() {
        stroke(Qt::Key_C, Qt::AltModifier);
        ASSERT_EQ(dialog().Label1->caption(), tk::sjis("チェックリストに保存しました。"));
    }
    std::string dialogText() { return dialog().Label1->caption(); }

    // A key held down for a second and a half: the window system's repeats after its delay,
    // every third of them read apart as a busy machine reads them.
    static constexpr int kHeldRepeats = 21;
    void hold(Qt::Key key, Qt::KeyboardModifiers held = {}) {
        holdKey(keyboard(), key, kHeldRepeats, held, 3);
    }
    // Step C, its first chapter holding five sentences of the check list.
    void checkListOfFive() {
        for (int slot = 0; slot < 5; ++slot)
            state().sentence.checklist[size_t(slot)] = 11 + slot;
        stroke(Qt::Key_PageDown, Qt::ControlModifier);
        ASSERT_EQ(form().lbl_step->caption(), "C");
    }
    // What the learner keeps: the save file and the check list, results and settings held,
    // as short fingerprints.
    std::string stored() {
        // The place and the order are no choice of the learner's to keep.
        auto print = [](SaveData record) {
            record.step = record.chapter = 0;
            record.order = {};
            const QByteArray bytes = QByteArray::fromStdString(encodeRecord(record));
            return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1)
                .toHex()
                .left(8)
                .toStdString();
        };
        QFile file(data.file("savedata/save.dat"));
        const std::string kept = file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "";
        State copy = state();
        copyIntoRecord(copy);
        return "file " + (kept.size() == kRecordSize ? print(decodeRecord(kept)) : "none") +
               ", record " + print(copy.saveData);
    }
    // Everything a key may change: what is kept, the place, the views and windows, the
    // keyboard's mark and the buttons, sound, and unless left out the answer box's text.
    std::string seen(bool withTyped = true) {
        const State& st = state();
        std::ostringstream all;
        all << stored() << "; mode " << st.mode << ", step " << st.step << ", chapter "
            << st.chapter << ", pos " << st.sentence.pos << ", testing " << int(st.testing)
            << ", reviewing " << int(st.reviewing) << ", plays " << st.playCount << ", window "
            << st.activeWindow << ", result step " << st.resultStep << ", sounds "
            << sound.played.size() << "; open: ";
        QStringList open;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible()) open << QString::fromStdString(controls(*window));
        open.sort();
        all << open.join("; ").toStdString();
        if (program->messageDialog.ifMade()) all << "; dialog " << dialogText();
        // In a review the box shows a stored answer, which the shuffled order picks.
        if (withTyped && !st.reviewing) {
            const tk::Edit& box = *form().Edit1;
            all << "; typed " << box.text() << " at " << box.cursorPosition() << " from "
                << box.selectionStart();
        }
        return all.str();
    }
    // A window by name, the keyboard's mark in it and what its buttons show.
    static std::string controls(const QWidget& window) {
        std::ostringstream shown;
        const QWidget* focus = window.focusWidget();
        shown << window.objectName().toStdString() << " mark "
              << (focus ? focus->objectName().toStdString() : "none");
        for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
            if (button->isVisible() && button->window() == &window)
                shown << ", " << button->objectName().toStdString() << ' '
                      << button->text().toStdString() << (button->isChecked() ? " on" : "");
        return shown.str();
    }
    // The keys of a Japanese PC keyboard, and those a US one has besides, that reach a
    // program; the keys of the window system (the menu key, the Windows keys) are left to it.
    static std::vector<Qt::Key> keysOfTheKeyboard() {
        std::vector<Qt::Key> keys;
        for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key)
            keys.push_back(Qt::Key(key));
        for (int key = Qt::Key_0; key <= Qt::Key_9; ++key)
            keys.push_back(Qt::Key(key));
        for (int key = Qt::Key_F1; key <= Qt::Key_F12; ++key)
            keys.push_back(Qt::Key(key));
        for (Qt::Key key : {Qt::Key_Escape,
                            Qt::Key_Zenkaku_Hankaku,
                            Qt::Key_Tab,
                            Qt::Key_Eisu_toggle,
                            Qt::Key_Backspace,
                            Qt::Key_Return,
                            Qt::Key_Enter,
                            Qt::Key_Insert,
                            Qt::Key_Delete,
                            Qt::Key_Home,
                            Qt::Key_End,
                            Qt::Key_PageUp,
                            Qt::Key_PageDown,
                            Qt::Key_Left,
                            Qt::Key_Up,
                            Qt::Key_Right,
                            Qt::Key_Down,
                            Qt::Key_Muhenkan,
                            Qt::Key_Space,
                            Qt::Key_Henkan,
                            Qt::Key_Hiragana_Katakana,
                            Qt::Key_Minus,
                            Qt::Key_AsciiCircum,
                            Qt::Key_yen,
                            Qt::Key_At,
                            Qt::Key_BracketLeft,
                            Qt::Key_Semicolon,
                            Qt::Key_Colon,
                            Qt::Key_BracketRight,
                            Qt::Key_Comma,
                            Qt::Key_Period,
                            Qt::Key_Slash,
                            Qt::Key_Backslash,
                            Qt::Key_Equal,
                            Qt::Key_Apostrophe})
            keys.push_back(key);
        return keys;
    }
};

enum class Question { Score, Exit, Notice };
enum class Outcome { Yes, No, Unanswered };

} // namespace

TEST_F(Keyboard, AQuestionIsAnsweredOnlyByYNOrEscPressedWhileItIsShown) {
    // What the learner does, one step at a time; each key goes where the keyboard is.
    struct Step {
        enum { Stroke, Press, Release, Repeat, ClickExit } what;
        Qt::Key key = Qt::Key_unknown;
        Qt::KeyboardModifiers held = {};
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
    const Step enter{Step::Stroke, Qt::Key_Return}, yes{Step::Stroke, Qt::Key_Y},
        no{Step::Stroke, Qt::Key_N}, esc{Step::Stroke, Qt::Key_Escape},
        ctrlQ{Step::Stroke, Qt::Key_Q, ctrl};
    struct Case {
        const char* name;
        Question question; // a notice is shown first; the others come from the steps
        std::vector<Step> steps;
        Outcome outcome;
    };
    const Case cases[] = {
        {"tenth Enter, then Y", Question::Score, {enter, yes}, Outcome::Yes},
        {"tenth Enter, then N", Question::Score, {enter, no}, Outcome::No},
        {"tenth Enter, then Esc", Question::Score, {enter, esc}, Outcome::No},
        {"tenth Enter pressed twice", Question::Score, {enter, enter}, Outcome::Unanswered},
        {"tenth Enter held",
         Question::Score,
         {{Step::Press, Qt::Key_Return},
          {Step::Repeat, Qt::Key_Return},
          {Step::Release, Qt::Key_Return}},
         Outcome::Unanswered},
        {"tenth Enter, then Ctrl+Y",
         Question::Score,
         {enter, {Step::Stroke, Qt::Key_Y, ctrl}},
         Outcome::Unanswered},
        {"Ctrl+Q, then Y", Question::Exit, {ctrlQ, yes}, Outcome::Yes},
        {"Alt+X, then N", Question::Exit, {{Step::Stroke, Qt::Key_X, alt}, no}, Outcome::No},
        {"Ctrl+Q, then Enter", Question::Exit, {ctrlQ, enter}, Outcome::Unanswered},
        {"Y held since before Ctrl+Q",
         Question::Exit,
         {{Step::Press, Qt::Key_Y}, ctrlQ, {Step::Repeat, Qt::Key_Y}, {Step::Release, Qt::Key_Y}},
         Outcome::Unanswered},
        {"Y pressed over a notice, released over the exit question a click brought",
         Question::Notice,
         {{Step::Press, Qt::Key_Y}, {Step::ClickExit}, {Step::Release, Qt::Key_Y}},
         Outcome::Unanswered},
        {"notice, Esc", Question::Notice, {esc}, Outcome::No},
        {"notice, Enter, Y and N", Question::Notice, {enter, yes, no}, Outcome::Unanswered},
    };
    auto take = [&](const Step& step) {
        switch (step.what) {
        case Step::Stroke:
            stroke(step.key, step.held);
            break;
        case Step::Press:
            press(step.key);
            break;
        case Step::Release:
            release(step.key);
            break;
        case Step::Repeat:
            repeat(step.key, 4);
            break;
        case Step::ClickExit:
            QTest::mouseClick(form().img_exit, Qt::LeftButton);
            ASSERT_EQ(dialogText(), tk::sjis("終了してもよろしいですか？"));
            break;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startShown();
        if (c.question == Question::Score) tenthAnswerTyped();
        if (c.question == Question::Notice) noticeShown();
        for (const Step& step : c.steps)
            take(step);
        const bool answered = c.outcome != Outcome::Unanswered;
        switch (c.question) {
        case Question::Score:
            EXPECT_EQ(state().testing, answered ? 0 : 1);
            EXPECT_EQ(state().reviewing, answered ? 1 : 0);
            EXPECT_EQ(state().saveData.scores[0][0], c.outcome == Outcome::Yes ? 4 : -1);
            break;
        case Question::Exit:
            EXPECT_EQ(form().isVisible(), c.outcome != Outcome::Yes);
            break;
        case Question::Notice:
            break;
        }
        if (c.outcome == Outcome::Yes && c.question == Question::Exit) continue;
        EXPECT_EQ(dialog().isVisible(), !answered);
        EXPECT_EQ(state().activeWindow, answered ? 0 : 2);
    }
}

// Every key of a PC keyboard, alone and with Shift, Ctrl or Alt, wherever a learner may
// press it: a first press of each finds the keys that do something there. Each of those is
// then pressed once, held down for a second and a half, and pressed twice 80 ms apart.
// Held, a key that only types into the answer box types once for each repeat, and one that
// does anything else does what one press does; twice, a key keeps nothing that one press
// would not.
TEST_F(Keyboard, HeldKeysRepeatOnlyWhereTheyType) {
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
                                alt = Qt::AltModifier;
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers held;
        std::string name() const {
            return QKeySequence(QKeyCombination(held, key)).toString().toStdString();
        }
    };
    std::vector<Key> keys;
    for (Qt::KeyboardModifiers held : {Qt::KeyboardModifiers{}, shift, ctrl, alt})
        for (Qt::Key key : keysOfTheKeyboard())
            keys.push_back({key, held});
    struct Place {
        const char* name;
        std::function<void()> reach;
    };
    // The answer box with "Abcd" typed and the cursor between b and c, so that every typing
    // key changes it.
    const auto typed = [&] {
        typeText(keyboard(), QStringLiteral("Abcd"));
        stroke(Qt::Key_Left);
        stroke(Qt::Key_Left);
    };
    const Place places[] = {
        {"学習", [] {}},
        {"テスト学習, a word typed",
         [&] {
             stroke(Qt::Key_2, ctrl);
             typed();
         }},
        {"テスト, before START", [&] { stroke(Qt::Key_3, ctrl); }},
        {"during a test, a word typed",
         [&] {
             stroke(Qt::Key_3, ctrl);
             stroke(Qt::Key_F3);
             typed();
         }},
        {"step C", [&] { checkListOfFive(); }},
        {"a notice over step C",
         [&] {
             checkListOfFive();
             stroke(Qt::Key_D, alt);
         }},
        {"the exit question", [&] { stroke(Qt::Key_Q, ctrl); }},
        {"the score question",
         [&] {
             tenthAnswerTyped();
             stroke(Qt::Key_Return);
         }},
        {"the results window", [&] { stroke(Qt::Key_4, ctrl); }},
        {"the settings window, a box ticked",
         [&] {
             stroke(Qt::Key_S, alt);
             settings().CheckBox5->setChecked(true);
         }},
        {"the opening picture", [&] { form().Timer2Timer(); }},
    };
    int typingKeys = 0;
    for (const Place& place : places) {
        auto reached = [&] {
            startShown();
            place.reach();
            // The keyboard settles with the window that keeps it.
            tk::Form* over = form().windowWithTheKeyboard();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return keyboard() == (over ? over : &form())->windowHandle(); }));
            sound.played.clear();
        };
        std::vector<Key> acting;
        reached();
        std::string before = seen();
        for (const Key& key : keys) {
            stroke(key.key, key.held);
            if (seen() == before) continue;
            acting.push_back(key);
            reached();
            before = seen();
        }
        EXPECT_FALSE(acting.empty()) << place.name;
        for (const Key& key : acting) {
            SCOPED_TRACE(std::string(place.name) + ", " + key.name());
            reached();
            const std::string untouched = seen(false);
            stroke(key.key, key.held);
            std::string once = seen();
            const std::string keptOnce = stored();
            const bool typing = !(key.held & (ctrl | alt)) && seen(false) == untouched;
            if (typing) {
                ++typingKeys;
                reached();
                for (int press = 0; press <= kHeldRepeats; ++press)
                    stroke(key.key, key.held);
                once = seen();
            }
            reached();
            hold(key.key, key.held);
            EXPECT_EQ(seen(), once) << (typing ? "held: types at each repeat" : "held: acts once");
            reached();
            stroke(key.key, key.held);
            QTest::qWait(80);
            stroke(key.key, key.held);
            EXPECT_EQ(stored(), keptOnce) << "twice";
        }
    }
    // Letters, digits, Space, Backspace, Delete and the arrows, in the two places that type.
    EXPECT_GT(typingKeys, 2 * 40);
}

TEST_F(Keyboard, YesAndNoNameTheirKeys) {
    EXPECT_EQ(dialog().SpeedButton1->toolTip(), QString::fromUtf8("はい (Y)"));
    EXPECT_EQ(dialog().SpeedButton2->toolTip(), QString::fromUtf8("いいえ (N / Esc)"));
    // On screen too, for a learner who never touches the mouse.
    stroke(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(dialog().keysLine->isVisible());
    EXPECT_EQ(dialog().keysLine->caption(), tk::sjis("Y: はい　　N / Esc: いいえ"));
    stroke(Qt::Key_N);
    noticeShown();
    EXPECT_FALSE(dialog().keysLine->isVisible());
    // Every command of the main window names its key in its tooltip.
    MainWindow& main = form();
    for (QWidget* command : std::initializer_list<QWidget*>{
             main.img_left, main.img_right, main.img_start, main.img_giveup, main.img_repeat,
             main.Lbl_gakusyuu, main.Lbl_testgakusyuu, main.Lbl_test, main.Lbl_seiseki,
             main.btn_s_up, main.btn_s_down, main.btn_c_up, main.btn_c_down, main.img_check,
             main.img_delete, main.img_setting, main.img_exit}) {
        EXPECT_TRUE(
            command->toolTip().contains(QRegularExpression(R"(\S \((F\d|Ctrl\+|Alt\+|Page))")))
            << command->objectName().toStdString() << ": " << command->toolTip().toStdString();
    }
}

TEST_F(Keyboard, EachCommandKeyActsAsTheClickItStandsFor) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers held;
        std::function<void()> check;
    };
    const std::string refused = tk::sjis("テスト中は他の操作はできません！");
    const Case cases[] = {
        {"Ctrl+2", Qt::Key_2, Qt::ControlModifier,
         [&] { EXPECT_EQ(state().mode, kMode_TestStudy); }},
        {"Ctrl+3", Qt::Key_3, Qt::ControlModifier, [&] { EXPECT_EQ(state().mode, kMode_Test); }},
        {"Ctrl+4", Qt::Key_4, Qt::ControlModifier,
         [&] {
             EXPECT_EQ(state().mode, kMode_Results);
             EXPECT_TRUE(results().isVisible());
         }},
        {"Page Up", Qt::Key_PageUp, {}, [&] { EXPECT_EQ(state().chapter, 2); }},
        {"Page Down", Qt::Key_PageDown, {}, [&] { EXPECT_EQ(state().chapter, 10); }},
        {"Ctrl+Page Up", Qt::Key_PageUp, Qt::ControlModifier, [&] { EXPECT_EQ(state().step, 2); }},
        {"Ctrl+Page Down", Qt::Key_PageDown, Qt::ControlModifier,
         [&] { EXPECT_EQ(form().lbl_step->caption(), "C"); }},
        {"Alt+C", Qt::Key_C, Qt::AltModifier, [&] { EXPECT_EQ(state().sentence.checklist[0], 1); }},
        {"Alt+D", Qt::Key_D, Qt::AltModifier,
         [&] { EXPECT_EQ(dialogText(), tk::sjis("チェックリストにはありません。")); }},
        {"Alt+S", Qt::Key_S, Qt::AltModifier, [&] { EXPECT_TRUE(settings().isVisible()); }},
        {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier,
         [&] { EXPECT_EQ(dialogText(), tk::sjis("終了してもよろしいですか？")); }},
        {"Alt+X", Qt::Key_X, Qt::AltModifier,
         [&] { EXPECT_EQ(dialogText(), tk::sjis("終了してもよろしいですか？")); }},
        {"1 alone",
         Qt::Key_1,
         {},
         [&] {
             EXPECT_EQ(state().mode, kMode_Study);
             EXPECT_TRUE(dialog().isHidden());
         }},
        {"Ctrl+Alt+C", Qt::Key_C, Qt::ControlModifier | Qt::AltModifier,
         [&] { EXPECT_EQ(state().sentence.checklist[0], 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startShown();
        stroke(c.key, c.held);
        c.check();
    }

    // During a test the same keys are refused as their clicks are: the mode labels, Setting
    // and Exit with the notice, the arrows and the check list silently.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("during a test: ") + c.name);
        startShown();
        stroke(Qt::Key_3, Qt::ControlModifier);
        stroke(Qt::Key_F3);
        stroke(c.key, c.held);
        EXPECT_EQ(state().testing, 1);
        EXPECT_EQ(state().mode, kMode_Test);
        EXPECT_EQ(state().chapter * 10 + state().step, 11);
        EXPECT_EQ(state().sentence.checklist[0], 0);
        EXPECT_FALSE(results().isVisible() || settings().isVisible());
        const bool noticed =
            c.held == Qt::ControlModifier ||
            (c.held == Qt::AltModifier && c.key != Qt::Key_C && c.key != Qt::Key_D);
        const bool arrows = c.key == Qt::Key_PageUp || c.key == Qt::Key_PageDown;
        EXPECT_EQ(dialog().isVisible() && dialogText() == refused, noticed && !arrows);
    }
}

TEST_F(Keyboard, TheAnswerBoxKeepsItsTypingKeys) {
    stroke(Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), form().Edit1);
    for (Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_C, Qt::Key_D, Qt::Key_Left, Qt::Key_Left,
                        Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Right, Qt::Key_S})
        stroke(key);
    // Alt+C and Alt+D are commands (the sentence is hidden, so they do nothing here) and
    // type no letter.
    stroke(Qt::Key_C, Qt::AltModifier);
    stroke(Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(form().Edit1->text(), "ads");
    EXPECT_TRUE(dialog().isHidden());
    // Held, a letter types at each of the window system's repeats, and Backspace held
    // clears the box.
    form().Edit1->setText("");
    hold(Qt::Key_A);
    EXPECT_EQ(form().Edit1->text(), std::string(22, 'a'));
    hold(Qt::Key_Backspace);
    EXPECT_EQ(form().Edit1->text(), "");

    // An input method asks before it takes the keys: the box takes none, in any mode.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(form().Edit1, &query);
    EXPECT_FALSE(query.value(Qt::ImEnabled).toBool());
}

TEST_F(Keyboard, CommandKeysWorkWhereverTheKeyboardIs) {
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<tk::Form*()> window;
    };
    const Case cases[] = {
        {"results window", [&] { stroke(Qt::Key_4, Qt::ControlModifier); },
         [&] { return &results(); }},
        {"settings window", [&] { stroke(Qt::Key_S, Qt::AltModifier); },
         [&] { return &settings(); }},
        {"notice", [&] { noticeShown(); }, [&] { return &dialog(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openedWithKeyboard(c.open, c.window);
        stroke(Qt::Key_2, Qt::ControlModifier);
        EXPECT_EQ(state().mode, kMode_TestStudy);
        EXPECT_FALSE(results().isVisible());
    }
}

TEST_F(Keyboard, ResultsAndSettingsWindowsAnswerTheirKeys) {
    struct Case {
        const char* name;
        Qt::Key open;
        std::vector<Qt::Key> keys;
        std::function<void()> check;
    };
    // The step shown, and the keyboard's mark on its button.
    auto stepShown = [&](int step) {
        return [&, step] {
            EXPECT_EQ(state().resultStep, step);
            EXPECT_EQ(results().focusWidget()->objectName(),
                      QStringLiteral("SpeedButton%1").arg(step));
        };
    };
    const Case cases[] = {
        {"results 3", Qt::Key_4, {Qt::Key_3}, stepShown(3)},
        {"results 5", Qt::Key_4, {Qt::Key_5}, stepShown(5)},
        {"results 3, then D",
         Qt::Key_4,
         {Qt::Key_3, Qt::Key_D},
         [&] {
             EXPECT_EQ(results().SpeedButton6->caption(), "POINT");
             EXPECT_EQ(results().focusWidget(), results().SpeedButton6);
         }},
        {"results Esc",
         Qt::Key_4,
         {Qt::Key_Escape},
         [&] {
             EXPECT_FALSE(results().isVisible());
             EXPECT_EQ(state().mode, kMode_Study);
             EXPECT_TRUE(QTest::qWaitFor([&] { return keyboard() == form().windowHandle(); }));
         }},
        {"settings Enter",
         Qt::Key_S,
         {Qt::Key_Return},
         [&] {
             EXPECT_FALSE(settings().isVisible());
             EXPECT_EQ(state().showShortcut, 1) << "the tick was applied";
         }},
        {"settings Enter on キャンセル, reached with Shift+Tab",
         Qt::Key_S,
         {Qt::Key_Backtab, Qt::Key_Return},
         [&] {
             EXPECT_FALSE(settings().isVisible());
             EXPECT_EQ(state().showShortcut, 0);
         }},
        {"settings Esc",
         Qt::Key_S,
         {Qt::Key_Escape},
         [&] {
             EXPECT_FALSE(settings().isVisible());
             EXPECT_EQ(state().showShortcut, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startShown();
        stroke(c.open, c.open == Qt::Key_4 ? Qt::ControlModifier : Qt::AltModifier);
        QWidget* window = c.open == Qt::Key_4 ? static_cast<QWidget*>(&results()) : &settings();
        ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard() == window->windowHandle(); }));
        if (window == &settings()) settings().CheckBox5->setChecked(true);
        for (Qt::Key key : c.keys)
            stroke(key);
        c.check();
    }
}

TEST_F(Keyboard, AnEnterHeldSinceBeforeTheSettingsOpenedAppliesNothing) {
    // An Enter pressed on the window that a click closed before its release, and another
    // held since before a click opened the window again: neither applies the settings.
    stroke(Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard() == settings().windowHandle(); }));
    press(Qt::Key_Return);
    QTest::mouseClick(settings().SpeedButton2, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard() == form().windowHandle(); }));
    release(Qt::Key_Return);
    press(Qt::Key_Return);
    QTest::mouseClick(form().img_setting, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard() == settings().windowHandle(); }));
    settings().CheckBox2->setChecked(true);
    state().saveData.scores[0][0] = 7;
    repeat(Qt::Key_Return, 3);
    release(Qt::Key_Return);
    EXPECT_TRUE(settings().isVisible());
    EXPECT_EQ(state().saveData.scores[0][0], 7);
}

TEST_F(Keyboard, TabWalksEveryControlInLayoutOrderAndSpaceWorksIt) {
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<tk::Form*()> window;
        QStringList walk;
    };
    const Case cases[] = {
        {"results",
         [&] { stroke(Qt::Key_4, Qt::ControlModifier); },
         [&] { return &results(); },
         {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4", "SpeedButton5",
          "SpeedButton6", "SpeedButton7"}},
        {"settings",
         [&] { stroke(Qt::Key_S, Qt::AltModifier); },
         [&] { return &settings(); },
         {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5", "CheckBox6", "CheckBox7",
          "SpeedButton3", "SpeedButton4", "SpeedButton1", "SpeedButton2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tk::Form* window = openedWithKeyboard(c.open, c.window);
        QStringList walk;
        for (qsizetype i = 0; i < c.walk.size(); ++i) {
            walk << window->focusWidget()->objectName();
            stroke(Qt::Key_Tab);
        }
        EXPECT_EQ(walk, c.walk);
        EXPECT_EQ(window->focusWidget()->objectName(), c.walk.first()) << "round again";
    }
    // The mark of the keyboard shows on a button; Space works it.
    startShown();
    stroke(Qt::Key_4, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard() == results().windowHandle(); }));
    while (results().focusWidget() != results().SpeedButton6)
        stroke(Qt::Key_Tab);
    const QImage marked = results().SpeedButton6->grab().toImage();
    stroke(Qt::Key_Tab);
    EXPECT_NE(results().SpeedButton6->grab().toImage(), marked);
    stroke(Qt::Key_Tab, Qt::ShiftModifier);
    stroke(Qt::Key_Space);
    EXPECT_EQ(results().SpeedButton6->caption(), "POINT");
}

TEST_F(Keyboard, TheAnswerBoxRefusesWhatCp932CannotHoldWithABeep) {
    struct Case {
        const char* name;
        std::function<void()> input;
        std::string text;
        int beeps;
    };
    auto paste = [&](const char* utf8) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(utf8));
        stroke(Qt::Key_V, Qt::ControlModifier);
    };
    auto type = [&](const char* utf8) { typeText(keyboard(), QString::fromUtf8(utf8)); };
    const Case cases[] = {
        {"typed é", [&] { type("penéé"); }, "pen", 2},
        {"typed ç among letters", [&] { type("açb"); }, "ab", 1},
        {"pasted with é: refused whole", [&] { paste("pené"); }, "", 1},
        {"typed and pasted Japanese",
         [&] {
             type("あ");
             paste("ア。");
         },
         tk::sjis("あア。"), 0},
        {"pasted plain sentence", [&] { paste("Sentence 1."); }, "Sentence 1.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startShown();
        stroke(Qt::Key_2, Qt::ControlModifier);
        ASSERT_EQ(QApplication::focusWidget(), form().Edit1);
        sound.played.clear();
        c.input();
        EXPECT_EQ(form().Edit1->text(), c.text);
        EXPECT_EQ(sound.played.count("beep"), c.beeps);
    }

    // In a test, "abcé" followed by Enter is no finished answer: nothing turned the é into
    // the "?" that would have ended it.
    startShown();
    stroke(Qt::Key_3, Qt::ControlModifier);
    stroke(Qt::Key_F3);
    type("abcé");
    stroke(Qt::Key_Return);
    EXPECT_EQ(state().sentence.pos, 1);
    EXPECT_EQ(state().playCount, 1);
}

TEST_F(Keyboard, AWindowClosedOverAnOpenQuestionLeavesTheKeyboardWithTheQuestion) {
    struct Case {
        const char* name;
        std::function<QWidget*()> opener;
        std::function<tk::Form*()> window;
    };
    const Case cases[] = {
        {"settings window", [&] { return form().img_setting; }, [&] { return &settings(); }},
        {"results window", [&] { return form().Lbl_seiseki; }, [&] { return &results(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startShown();
        stroke(Qt::Key_Q, Qt::ControlModifier);
        // A click on the main window opens another window over the question.
        QTest::mouseClick(c.opener(), Qt::LeftButton);
        tk::Form* window = c.window();
        ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard() == window->windowHandle(); }));
        stroke(Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(state().activeWindow, 2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard() == dialog().windowHandle(); }));
        stroke(Qt::Key_N);
        EXPECT_FALSE(dialog().isVisible());
        EXPECT_TRUE(form().isVisible());
    }
}
