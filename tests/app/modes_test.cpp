// Study and test study: the views, the mode labels, the control buttons and keys, the
// answer check and its advance.
#include "app/message_dialog.h"
#include "support/fixture.h"
#include "support/keyboard.h"
#include "text/codec.h"

#include <QAccessible>
#include <QTest>
#include <QWindow>

using namespace lumina;
using namespace testing_support;

namespace {

// Each test finds the program already started in study mode at sentence 1. The helpers drive it by
// keys, clicks and typed answers, and the tests then read the state, the controls and the list of
// sounds played.
class Modes : public ProgramTest {
protected:
    void SetUp() override {
        start();
        // Keeps the splash from opening while a test runs events, where it could take the keyboard
        // from the form.
        form().Timer2->setEnabled(false);
    }
    // Presses a key as the window system delivers it: the form sees it first.
    void key(Qt::Key code) {
        // A window has no native handle until it is shown. Showing it again for later keys changes
        // nothing.
        form().show();
        testing_support::strokeKey(form().windowHandle(), code);
    }
    // Hands Enter straight to the box's handler, without focus or a visible window, so it also
    // works where the key would go elsewhere. The character is passed by reference, and a handler
    // that has dealt with it sets it to 0.
    void typeAnswer(const std::string& text) {
        form().Edit1->setText(text);
        char enter = 13;
        form().Edit1KeyPress(enter);
        EXPECT_EQ(enter, 0);
    }
    // The order is that of the keys F1 to F5: left, right, START, GIVE UP, REPEAT. The expected
    // lists below rely on it.
    std::vector<int> buttonFlags() {
        return {state().leftEnabled, state().rightEnabled, state().startEnabled,
                state().giveupEnabled, state().repeatEnabled};
    }
    // Counts how many of the three mark pictures are shown, 0 to 3; it does not tell which ones.
    int visibleMarks() {
        return int(form().img_n1->isShown()) + int(form().img_n2->isShown()) +
               int(form().img_n3->isShown());
    }
    void clickMode(tk::Label* label) { QTest::mouseClick(label, Qt::LeftButton); }
};

} // namespace

TEST_F(Modes, EachViewShowsItsPartsAndButtons) {
    // One row for each view. eibunTop is compared only where the sentence is shown, so the rows
    // that hide it carry 0.
    struct View {
        const char* name;
        std::function<void()> enter;
        bool eibun, wabun, points, edit, message;
        int eibunTop;
        std::vector<int> flags;
        int marks;
    };
    // The rows build on each other and must keep their order: F3 starts a test only from the idle
    // test view, and the review needs the running test before it.
    const View views[] = {
        {"study",
         [&] { clickMode(form().Lbl_gakusyuu); },
         true,
         true,
         true,
         false,
         false,
         210,
         {1, 1, 1, 0, 1},
         0},
        {"test study",
         [&] { clickMode(form().Lbl_testgakusyuu); },
         false,
         false,
         false,
         true,
         false,
         0,
         {1, 1, 1, 1, 1},
         0},
        {"test idle",
         [&] { clickMode(form().Lbl_test); },
         false,
         false,
         false,
         true,
         true,
         0,
         {0, 0, 1, 0, 0},
         3},
        {"test running",
         [&] { key(Qt::Key_F3); },
         false,
         false,
         false,
         true,
         true,
         0,
         {0, 0, 0, 1, 0},
         3},
        {"test review",
         [&] {
             // GIVE UP on each of the ten sentences brings the test to its end; closing the dialog
             // then opens the review.
             for (int i = 0; i < 10; ++i)
                 key(Qt::Key_F4);
             program->messageDialog->SpeedButton2Click();
         },
         true,
         true,
         true,
         true,
         false,
         166,
         {1, 1, 1, 0, 1},
         0},
    };
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        view.enter();
        MainWindow& f = form();
        EXPECT_EQ(!f.Lbl_eibun->isHidden(), view.eibun);
        EXPECT_EQ(!f.Lbl_wabun->isHidden(), view.wabun);
        EXPECT_EQ(!f.Lbl_point->isHidden(), view.points);
        EXPECT_EQ(f.Img_point->isShown(), view.points);
        EXPECT_EQ(!f.Edit1->isHidden(), view.edit);
        EXPECT_EQ(!f.Lbl_msg->isHidden(), view.message);
        if (view.eibun) {
            EXPECT_EQ(f.Lbl_eibun->geometry(), QRect(0, view.eibunTop, 800, 30));
        }
        // The box stands at y 221 in each view that has it, although it is created at y 240.
        if (view.edit) {
            EXPECT_EQ(f.Edit1->pos(), QPoint(131, 221));
        }
        EXPECT_EQ(buttonFlags(), view.flags);
        EXPECT_EQ(visibleMarks(), view.marks);
    }
    // The review from the last row is still on the screen. It shows the texts and the box
    // together, so the sentence moves up from 210 to 166 and the translation from 146 to 125, with
    // the verdict below the box.
    EXPECT_EQ(form().Lbl_wabun->y(), 125);
    EXPECT_EQ(form().Lbl_seikai->geometry(), QRect(0, 260, 800, 30));
    EXPECT_EQ(form().Lbl_seikai->caption(), tk::sjis("×不正解  "));
}

TEST_F(Modes, LabelTurnsGreyOnPressAndTheModeChangesOnClick) {
    MainWindow& f = form();
    const QColor grey(150, 150, 150), yellow(255, 255, 0), white(255, 255, 255);
    auto colour = [](tk::Label* label) { return tk::toQColor(label->textFont().color); };
    // Press and release are sent apart, because the press changes only the colour and the mode
    // waits for the release.
    QTest::mousePress(f.Lbl_test, Qt::LeftButton);
    EXPECT_EQ(colour(f.Lbl_test), grey);
    QTest::mouseRelease(f.Lbl_test, Qt::LeftButton);
    EXPECT_EQ(state().mode, kMode_Test);
    EXPECT_EQ(colour(f.Lbl_test), yellow);
    EXPECT_EQ(colour(f.Lbl_gakusyuu), white);

    // Released outside: no mode change, colours restored.
    QTest::mousePress(f.Lbl_gakusyuu, Qt::LeftButton);
    // The point lies outside the label, but Qt sends the release to the widget that got the press,
    // so the label can take the grey back without changing the mode.
    QTest::mouseRelease(f.Lbl_gakusyuu, Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_EQ(state().mode, kMode_Test);
    EXPECT_EQ(colour(f.Lbl_gakusyuu), white);
    EXPECT_EQ(colour(f.Lbl_test), yellow);

    // The label of the current mode rebuilds nothing.
    f.Edit1->setText("typed");
    // Entering a view anew would empty the box, so the surviving text shows that the click on the
    // current mode was ignored.
    clickMode(f.Lbl_test);
    EXPECT_EQ(f.Edit1->text(), "typed");
    EXPECT_TRUE(sound.played.isEmpty());
}

TEST_F(Modes, LabelsDuringATestShowTheRefusalAndKeepTheTest) {
    clickMode(form().Lbl_test);
    key(Qt::Key_F3);
    // A running test refuses all three mouse buttons alike; none of them may slip past and end the
    // test.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        QTest::mouseClick(form().Lbl_gakusyuu, button);
    EXPECT_EQ(state().mode, kMode_Test);
    EXPECT_EQ(state().testing, 1);
    EXPECT_EQ(program->messageDialog->Label1->caption(),
              tk::sjis("テスト中は他の操作はできません！"));
    // The refused click must not leave the labels grey either: the test label is yellow again as
    // the current mode.
    EXPECT_EQ(tk::toQColor(form().Lbl_test->textFont().color), QColor(255, 255, 0));
}

TEST_F(Modes, KeysPressTheirButtonsByTheRulesOfEachMode) {
    key(Qt::Key_F2);
    EXPECT_EQ(state().sentence.pos, 2);
    EXPECT_EQ(form().Lbl_eibun->caption(), fixtureEnglish(2));
    key(Qt::Key_F1);
    // The first F1 goes from 2 back to 1, the second wraps from 1 to 10, and F2 below wraps from
    // 10 to 1.
    key(Qt::Key_F1);
    EXPECT_EQ(state().sentence.pos, 10);
    EXPECT_EQ(form().Lbl_counter->caption(), "10");
    key(Qt::Key_F2);
    EXPECT_EQ(state().sentence.pos, 1);
    key(Qt::Key_F5);
    key(Qt::Key_Return);
    key(Qt::Key_F4); // disabled in study mode
    // Four moves play 002, 001, 010 and 001; then F5 and Enter each repeat 001. F4 adds nothing,
    // so there are six sounds for seven keys.
    EXPECT_EQ(sound.played,
              (QStringList{"002.wav", "001.wav", "010.wav", "001.wav", "001.wav", "001.wav"}));
    EXPECT_TRUE(form().img_giveup->isShown());

    // In test study Enter goes on to the answer box instead of pressing REPEAT.
    clickMode(form().Lbl_testgakusyuu);
    sound.played.clear();
    // The right answer makes the two outcomes differ: the box answers with the chime, whereas
    // REPEAT would play 001.wav.
    form().Edit1->setText(fixtureEnglish(1));
    key(Qt::Key_Return);
    EXPECT_EQ(sound.played, QStringList{"seikai.wav"});
}

TEST_F(Modes, MouseButtonsOnTheImages) {
    MainWindow& f = form();
    // The right button is ignored altogether: the position stays and the picture does not even
    // show as pressed.
    QTest::mousePress(f.img_right, Qt::RightButton);
    EXPECT_EQ(state().sentence.pos, 1);
    EXPECT_TRUE(f.img_right->isShown());
    QTest::mouseRelease(f.img_right, Qt::RightButton);

    // The middle button acts; the pressed image uncovers the background until released.
    QTest::mousePress(f.img_right, Qt::MiddleButton);
    EXPECT_EQ(state().sentence.pos, 2);
    EXPECT_FALSE(f.img_right->isShown());
    QTest::mouseRelease(f.img_right, Qt::MiddleButton);
    EXPECT_TRUE(f.img_right->isShown());

    // A disabled button neither hides nor acts.
    QTest::mousePress(f.img_giveup, Qt::LeftButton);
    EXPECT_TRUE(f.img_giveup->isShown());
    QTest::mouseRelease(f.img_giveup, Qt::LeftButton);
    // One sound for three presses: the middle button's step to sentence 2. Neither the right
    // button nor the disabled GIVE UP played anything.
    EXPECT_EQ(sound.played, QStringList{"002.wav"});
}

TEST_F(Modes, StartInStudyReshufflesWithRandomOrder) {
    state().sentence.random = 1;
    // Position 6 shows that START goes back to the first place as well as shuffling.
    state().sentence.pos = 6;
    key(Qt::Key_F3);
    EXPECT_EQ(state().sentence.pos, 1);
    // The sentence is read from the order after the shuffle, so the test holds for whatever order
    // comes out. Sound files have three digits: sentence 7 would be 007.wav.
    const int first = state().sentence.order[1];
    EXPECT_EQ(form().Lbl_eibun->caption(), fixtureEnglish(first));
    EXPECT_EQ(sound.played.last(), QString("%1.wav").arg(first, 3, 10, QChar('0')));
}

TEST_F(Modes, CheckStepPositionWithoutSentenceShowsNoSentenceAndPlaysNothing) {
    // Step C takes its sentences from the checklist, which is empty here, so the next position has
    // no sentence and no voice either.
    form().btn_s_downClick();
    key(Qt::Key_F2);
    EXPECT_EQ(form().Lbl_eibun->caption(), "no sentence");
    EXPECT_TRUE(sound.played.isEmpty());
}

TEST_F(Modes, TestStudyWalksHiddenAndRevealsOnGiveUp) {
    clickMode(form().Lbl_testgakusyuu);
    key(Qt::Key_F3);
    EXPECT_EQ(sound.played, QStringList{"001.wav"});
    // GIVE UP reveals the texts of the sentence but stays on it; the next key moves on, hides them
    // again and empties the draft.
    key(Qt::Key_F4);
    EXPECT_FALSE(form().Lbl_eibun->isHidden());
    EXPECT_EQ(form().Lbl_eibun->caption(), fixtureEnglish(1));
    EXPECT_FALSE(form().Lbl_point->isHidden());
    form().Edit1->setText("draft");
    key(Qt::Key_F2);
    EXPECT_TRUE(form().Lbl_eibun->isHidden());
    EXPECT_TRUE(form().Img_point->isHidden());
    EXPECT_EQ(form().Edit1->text(), "");
    EXPECT_EQ(sound.played.last(), "002.wav");
}

TEST_F(Modes, AWrongTryMarksTheLearnersWordsUntilTheTextChanges) {
    using Shape = tk::TextMark::Shape;
    clickMode(form().Lbl_testgakusyuu);
    typeAnswer("Sentense 1 now.");
    // Which words are wrong, and no letter that would spell the right one.
    const std::vector<tk::TextMark> hint = {
        {Shape::Underline, 0, 8}, {Shape::DashedUnderline, 9, 10}, {Shape::Strike, 11, 15}};
    // The ranges count characters and leave out the end. Against "Sentence 1.", "Sentense" at 0 to
    // 8 is another word, "1" at 9 to 10 lacks only its full stop, and "now." at 11 to 15 is one
    // word too many.
    EXPECT_EQ(form().Edit1->marks(), hint);
    EXPECT_FALSE(form().lbl_marks->isHidden());
    const auto spoken = [&] {
        // The marks are also put into words as the accessible description of the box, so that a
        // screen reader can tell what the lines show.
        return QAccessible::queryAccessibleInterface(form().Edit1)->text(QAccessible::Description);
    };
    EXPECT_EQ(spoken(), "「Sentense」は違う語、「1」は記号が違う、「now.」は余分な語");
    key(Qt::Key_F4);
    EXPECT_EQ(form().Lbl_eibun->caption(), fixtureEnglish(1));
    EXPECT_EQ(form().Edit1->marks(), hint) << "giving up keeps the last try's marks";
    // One typed character is enough: the marks refer to positions in the old text and would no
    // longer fit the new one.
    QTest::keyClick(form().Edit1, Qt::Key_X);
    EXPECT_TRUE(form().Edit1->marks().empty());
    EXPECT_TRUE(form().lbl_marks->isHidden());
    EXPECT_EQ(spoken(), "") << "what the marks showed goes with them";

    typeAnswer("");
    // An empty answer has no word to underline, so a caret of no width at position 0 shows that
    // something is missing there.
    EXPECT_EQ(form().Edit1->marks(), (std::vector<tk::TextMark>{{Shape::Caret, 0, 0}}));
    key(Qt::Key_F2);
    EXPECT_TRUE(form().Edit1->marks().empty()) << "the next sentence starts unmarked";
    EXPECT_TRUE(form().lbl_marks->isHidden());
}

TEST_F(Modes, AnswerCheck) {
    clickMode(form().Lbl_testgakusyuu);
    struct Case {
        std::string typed;
        // Blanks and tabs at the end are forgiven. Blanks in front, capital letters and the full
        // stop count, and a full-width stop is not taken for an ASCII one.
        bool match;
    } cases[] = {
        {"Sentence 1.", true},
        {"Sentence 1.  \t", true},
        {" Sentence 1.", false},
        {"sentence 1.", false},
        {"Sentence 1", false},
        {tk::sjis("Sentence 1．"), false},
        {"", false},
        {"Sentence 1..", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        sound.played.clear();
        // A matching case leaves the timer running and the notice up. Both are cleared so that the
        // next case starts clean and no advance changes the sentence halfway through the table.
        form().Timer1->setEnabled(false);
        form().Lbl_msg->setVisible(false);
        typeAnswer(c.typed);
        EXPECT_EQ(form().Timer1->enabled(), c.match);
        EXPECT_EQ(!form().Lbl_msg->isHidden(), c.match);
        // A wrong answer plays the sentence once more in place of the chime, and either way the
        // typed text stays in the box.
        EXPECT_EQ(sound.played, QStringList{c.match ? "seikai.wav" : "001.wav"});
        EXPECT_EQ(form().Edit1->text(), c.typed);
    }
    EXPECT_EQ(form().Lbl_msg->caption(), "Very Good !");
    EXPECT_EQ(form().Lbl_msg->textFont().toQFont().pixelSize(), 19);

    // A position without a sentence can never be matched.
    form().btn_s_downClick();
    sound.played.clear();
    // The placeholder on the screen is typed back on purpose: it must not pass for the text of a
    // sentence.
    typeAnswer("no sentence");
    EXPECT_FALSE(form().Timer1->enabled());
}

TEST_F(Modes, AdvanceComesOnceAfterTheFirstMatch) {
    clickMode(form().Lbl_testgakusyuu);
    form().Timer1->setEnabled(false);
    typeAnswer("Sentence 1.");
    typeAnswer("Sentence 1."); // during the notice: the notice and chime again
    // Checked before the wait, because the advance adds the voice of sentence 2 to the list.
    EXPECT_EQ(sound.played, (QStringList{"seikai.wav", "seikai.wav"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().sentence.pos == 2; }, 4000));
    EXPECT_FALSE(form().Timer1->enabled());
    EXPECT_TRUE(form().Lbl_msg->isHidden());
    EXPECT_EQ(form().Edit1->text(), "");
    EXPECT_EQ(sound.played.last(), "002.wav");
    // A second advance, left over from the second answer, would come shortly after the first and
    // move on to 3; the extra wait gives it time to show.
    QTest::qWait(100);
    EXPECT_EQ(state().sentence.pos, 2);
}

TEST_F(Modes, ModeChangeDuringTheNoticeCancelsTheAdvance) {
    clickMode(form().Lbl_testgakusyuu);
    typeAnswer("Sentence 1.");
    clickMode(form().Lbl_test);
    // The test starts at its first sentence. Had the advance outlived the mode change, it would
    // move the running test on.
    key(Qt::Key_F3);
    EXPECT_FALSE(form().Timer1->enabled());
    EXPECT_EQ(state().sentence.pos, 1);
    EXPECT_TRUE(form().Lbl_eibun->isHidden());
}

TEST_F(Modes, EnterInTheBoxPerMode) {
    clickMode(form().Lbl_test);
    typeAnswer("anything");
    EXPECT_EQ(sound.played, QStringList{"001.wav"}); // idle test view plays
    // Only the state is changed, not the view, to reach the box's handler in study mode. It
    // swallows Enter but plays nothing, so the count stays at 1.
    state().mode = kMode_Study;
    typeAnswer("anything");
    EXPECT_EQ(sound.played.size(), 1);
}

TEST_F(Modes, StudyHonoursTheDisplaySettingsButTheReviewDoesNot) {
    state().showWabun = 0;
    state().showPoint = 0;
    // The settings take effect when a view is built, and the label of the current mode builds
    // nothing. The detour through test study forces a new study view.
    clickMode(form().Lbl_testgakusyuu);
    clickMode(form().Lbl_gakusyuu);
    EXPECT_EQ(form().Lbl_wabun->caption(), "") << "shown, but emptied";
    EXPECT_TRUE(form().Lbl_point->isHidden());
    EXPECT_TRUE(form().Img_point->isHidden()) << "the frame stays as the last view left it";

    clickMode(form().Lbl_test);
    key(Qt::Key_F3);
    for (int i = 0; i < 10; ++i)
        key(Qt::Key_F4);
    program->messageDialog->SpeedButton2Click();
    // Both settings are still 0, but the review shows the translation and the points all the same.
    EXPECT_FALSE(form().Lbl_wabun->isHidden());
    EXPECT_FALSE(form().Lbl_point->isHidden());
}

TEST_F(Modes, TheAnswerBoxKeepsTheKeyboardWhenTheDialogCloses) {
    clickMode(form().Lbl_testgakusyuu);
    // focusWidget() gives the child that holds the form's focus, whether or not the form is the
    // active window, so the dialog in between does not disturb the check.
    ASSERT_EQ(form().focusWidget(), form().Edit1);
    program->messageDialog->ShowDialog(6);
    program->messageDialog->SpeedButton2Click();
    EXPECT_EQ(form().focusWidget(), form().Edit1);
}

TEST_F(Modes, CommandsDuringTheNoticeCancelTheAdvanceAndTakeItsTextsAway) {
    struct Case {
        const char* name;
        std::function<void()> command;
        // The position after the command, starting from 1: previous wraps to 10, next gives 2, and
        // START and the arrow go to 1. An advance that was not cancelled would add one more step.
        int pos;
    };
    const Case cases[] = {
        {"previous", [&] { key(Qt::Key_F1); }, 10},
        {"next", [&] { key(Qt::Key_F2); }, 2},
        {"START", [&] { key(Qt::Key_F3); }, 1},
        {"chapter arrow", [&] { form().btn_c_upClick(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickMode(form().Lbl_testgakusyuu);
        // The case before may have left the position at 10 or 2; each case starts from 1.
        state().sentence.pos = 1;
        // The answer is looked up through the order, so it is right for whatever chapter or order
        // is loaded.
        typeAnswer(fixtureEnglish(state().sentence.order[1]));
        ASSERT_TRUE(form().Timer1->enabled());
        c.command();
        EXPECT_FALSE(form().Timer1->enabled());
        EXPECT_TRUE(form().Lbl_msg->isHidden()) << "no \"Very Good !\" over the next sentence";
        EXPECT_EQ(form().Edit1->text(), "");
        EXPECT_EQ(state().sentence.pos, c.pos);
        // Back to study, so that the click at the top of the next round is a real mode change and
        // builds the view anew.
        clickMode(form().Lbl_gakusyuu);
    }
}

TEST_F(Modes, EachViewShowsOnlyItsOwnTexts) {
    auto finishTest = [&](bool right) {
        clickMode(form().Lbl_test);
        key(Qt::Key_F3);
        // The position runs from 1 to 10 during the test and passes 10 after the last answer,
        // which ends the loop before the order is read beyond the chapter.
        while (state().sentence.pos <= 10)
            typeAnswer(right ? fixtureEnglish(state().sentence.order[state().sentence.pos])
                             : "Wrong.");
        program->messageDialog->SpeedButton2Click();
    };
    struct Case {
        const char* name;
        std::function<void()> steps;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"START in test study after GIVE UP",
         [&] {
             clickMode(form().Lbl_testgakusyuu);
             key(Qt::Key_F2);
             key(Qt::Key_F4);
             // GIVE UP has just shown the texts of sentence 2; START goes back to sentence 1 and
             // must hide them again.
             key(Qt::Key_F3);
         },
         [&] {
             EXPECT_TRUE(form().Lbl_eibun->isHidden());
             EXPECT_TRUE(form().Lbl_wabun->isHidden());
             EXPECT_TRUE(form().Lbl_point->isHidden());
         }},
        {"the review after a draft in test study",
         [&] {
             // The review shows the answers given in the test. The draft typed in between shares
             // the same box and must not take their place.
             finishTest(false);
             clickMode(form().Lbl_testgakusyuu);
             form().Edit1->setText("draft");
             clickMode(form().Lbl_test);
         },
         [&] { EXPECT_EQ(form().Edit1->text(), "Wrong."); }},
        {"the idle test view of step C, the review ended by the step, after START is refused",
         [&] {
             // Right answers leave a verdict and texts on the screen. Changing to step C ends the
             // review, so the test view must come up idle and empty, and a refused START must not
             // bring anything back.
             finishTest(true);
             clickMode(form().Lbl_gakusyuu);
             form().btn_s_downClick();
             clickMode(form().Lbl_test);
             key(Qt::Key_F3);
         },
         [&] {
             EXPECT_EQ(program->messageDialog->Label1->caption(),
                       tk::sjis("STEP Cはテストできません！"));
             EXPECT_TRUE(form().Lbl_seikai->isHidden());
             EXPECT_TRUE(form().Lbl_eibun->isHidden());
             EXPECT_EQ(form().Edit1->text(), "");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        // start() has just made a new program, whose Timer2 is on again whatever SetUp did to the
        // first one.
        form().Timer2->setEnabled(false);
        c.steps();
        c.check();
    }
}

TEST_F(Modes, TheAnswerBoxHasTheKeyboardWheneverItIsShown) {
    struct Case {
        const char* name;
        std::function<void()> enter;
    };
    const Case cases[] = {
        {"test study", [&] { clickMode(form().Lbl_testgakusyuu); }},
        {"test, idle", [&] { clickMode(form().Lbl_test); }},
        {"test, running",
         [&] {
             clickMode(form().Lbl_test);
             // START is clicked and not pressed by F3, because a click could move the focus to the
             // picture.
             QTest::mouseClick(form().img_start, Qt::LeftButton);
         }},
        {"test, review",
         [&] {
             clickMode(form().Lbl_test);
             key(Qt::Key_F3);
             for (int i = 0; i < 10; ++i)
                 key(Qt::Key_F4);
             program->messageDialog->SpeedButton2Click();
             // Leaves the review and comes back to it, so the focus has to be given when the view
             // is entered, not merely left over from the dialog closing.
             clickMode(form().Lbl_gakusyuu);
             clickMode(form().Lbl_test);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        form().Timer2->setEnabled(false);
        c.enter();
        EXPECT_EQ(form().focusWidget(), form().Edit1);
        sound.played.clear();
        form().Edit1->setText("");
        // Enter goes through the window like a real key. An empty answer is wrong in each of these
        // views, so one sound, the voice, shows that the key reached the box.
        key(Qt::Key_Return);
        EXPECT_EQ(sound.played.size(), 1) << "Enter reached the box and asked for the voice";
    }
}
