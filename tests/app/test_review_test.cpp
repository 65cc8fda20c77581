// The test and its review, the message dialog and the check list.
#include "app/message_dialog.h"
#include "app/record.h"
#include "app/settings_window.h"
#include "support/fixture.h"
#include "support/keyboard.h"
#include "text/codec.h"

#include <QFile>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <functional>

using namespace lumina;
using namespace testing_support;

namespace {

// Drives a whole program through its main window and message dialog, by key strokes and clicks or
// by calling a handler directly. Results are read from state(), the captions, the recorded sounds
// and the save file.
class TestMode : public ProgramTest {
protected:
    void SetUp() override { startShown(); }
    // A fresh program with its main window shown and the splash held back.
    void startShown() {
        start();
        form().Timer2->setEnabled(false);
        form().show();
    }
    // A fresh program whose test of ten right answers is in its review.
    void startAndReviewATest() {
        // Starting over here lets a table-driven test call this once per row without carrying a
        // score, step or setting from one row to the next.
        startShown();
        reviewATest();
    }
    // A test of ten right answers, then its review.
    void reviewATest() {
        // Ten right answers leave the score question open. SpeedButton2 is its NO, which begins
        // the review without storing a score, so the save file stays untouched.
        startTest();
        answerRest(10);
        dialog().SpeedButton2Click();
    }
    // Looked up through program on every call, so it stays right after startShown() has replaced
    // the program in the middle of a test.
    MessageDialog& dialog() { return *program->messageDialog; }
    void key(Qt::Key code, Qt::KeyboardModifiers held = {}) {
        testing_support::strokeKey(form().windowHandle(), code, held);
    }
    // Voice file of the sentence at the current position, its number padded to three digits:
    // sentence 7 gives "007.wav". Read it before an answer moves pos on.
    QString currentVoice() {
        return QString("%1.wav").arg(state().sentence.order[state().sentence.pos], 3, 10,
                                     QChar('0'));
    }
    // Shift+F5, then Shift held with a click on REPEAT.
    void askSlowlyTwice() {
        key(Qt::Key_F5, Qt::ShiftModifier);
        QTest::mouseClick(form().img_repeat, Qt::LeftButton, Qt::ShiftModifier);
    }
    // Types the text and hands the handler a carriage return (13) directly, so it works without
    // keyboard focus and even while the dialog is open.
    void enter(const std::string& text) {
        form().Edit1->setText(text);
        char key = 13;
        form().Edit1KeyPress(key);
    }
    // Works from study and from a review alike: the click selects テスト and F3 is START. Clearing
    // the sounds last lets a test expect exactly what is played after the start.
    void startTest() {
        QTest::mouseClick(form().Lbl_test, Qt::LeftButton);
        key(Qt::Key_F3);
        sound.played.clear();
    }
    // Goes through the shuffled order, so position 1 is the first sentence asked and not sentence
    // 1 of the chapter. Positions run from 1 to 10.
    std::string english(int position) { return fixtureEnglish(state().sentence.order[position]); }
    // Answers the positions from the current one to the tenth, the first `right` of them right.
    void answerRest(int right) {
        // The tenth answer moves pos to 11 and ends the loop. The wrong text must end in a period:
        // without a final mark Enter asks for a play instead of answering, pos would stand still
        // and the loop would never end.
        while (state().sentence.pos <= 10) {
            const int pos = state().sentence.pos;
            enter(right-- > 0 ? english(pos) : "Wrong.");
        }
    }
    int visibleMarks() {
        return int(form().img_n1->isShown()) + int(form().img_n2->isShown()) +
               int(form().img_n3->isShown());
    }
    // Decodes the file on disk rather than looking at state(), so it proves what was really
    // written. It uses EXPECT because ASSERT cannot be used in a function that returns a value;
    // without a file the decoder gets no bytes.
    SaveData savedRecord() {
        QFile file(data.file("savedata/save.dat"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        return decodeRecord(std::string_view(bytes.constData(), size_t(bytes.size())));
    }
};

} // namespace

TEST_F(TestMode, StartShowsTheRunningViewAndPlaysNothing) {
    // Switches random order off first, so that the check further down can tell the shuffle a test
    // forces from a change of the setting itself.
    state().sentence.random = 0;
    startTest();
    EXPECT_EQ(state().testing, 1);
    EXPECT_EQ(form().Lbl_msg->caption(), tk::sjis("・・・　テスト中　・・・"));
    EXPECT_EQ(visibleMarks(), 3);
    EXPECT_TRUE(sound.played.isEmpty());
    EXPECT_EQ(state().sentence.random, 0) << "the setting survives the forced shuffle";
    // Sorting a copy shows that the shuffle neither lost nor doubled a sentence of step 1, chapter
    // 1. The shuffled order itself cannot be predicted, so it is not compared.
    std::vector<int> order(state().sentence.order.begin(), state().sentence.order.end());
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(TestMode, PlayRequestsUseUpTheThreeMarks) {
    startTest();
    const QString voice = QString("%1.wav").arg(state().sentence.order[1], 3, 10, QChar('0'));
    // An empty box, a text without a final mark and blanks alone all count as a request to play,
    // and each takes one of the three marks.
    enter("");
    EXPECT_EQ(visibleMarks(), 2);
    enter("Unfinished answer");
    enter("   ");
    enter(""); // the fourth request does nothing
    EXPECT_EQ(sound.played, (QStringList{voice, voice, voice}));
    EXPECT_EQ(visibleMarks(), 0);
    EXPECT_EQ(state().sentence.pos, 1);
    // A complete sentence is taken as the answer even with no plays left. It moves to position 2,
    // which gets three fresh marks.
    enter(english(1) + "  ");
    EXPECT_EQ(state().sentence.answer[1], english(1)) << "trailing blanks removed";
    EXPECT_EQ(state().sentence.pos, 2);
    EXPECT_EQ(visibleMarks(), 3);
    EXPECT_EQ(form().Edit1->text(), "");
    EXPECT_EQ(sound.played.size(), 3) << "the next sentence is not played";
}

TEST_F(TestMode, ShiftWithRepeatPlaysSlowlyWhereRepeatPlaysAndNowhereElse) {
    // One view of the program: how to get there from a fresh start, and whether REPEAT plays in
    // it.
    struct Place {
        const char* name;
        std::function<void()> reach;
        bool repeatPlays;
    };
    const Place places[] = {
        {"学習", [] {}, true},
        {"テスト学習", [&] { QTest::mouseClick(form().Lbl_testgakusyuu, Qt::LeftButton); }, true},
        {"the review", [&] { reviewATest(); }, true},
        {"テスト before START", [&] { QTest::mouseClick(form().Lbl_test, Qt::LeftButton); }, false},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        startShown();
        place.reach();
        // Getting to a view may play sounds of its own, such as the one of the score question, so
        // they are dropped before the keys under test.
        sound.played.clear();
        askSlowlyTwice();
        key(Qt::Key_F5);
        // Repeating does not move the position, so the voice read afterwards is still the one that
        // was asked for.
        const QString voice = currentVoice();
        EXPECT_EQ(sound.played, place.repeatPlays
                                    ? QStringList({"slow " + voice, "slow " + voice, voice})
                                    : QStringList());
    }
}

TEST_F(TestMode, ASlowPlayInARunningTestIsOneOfItsThreePlays) {
    startTest();
    const QString voice = currentVoice();
    // The marks go from 3 to 2 here, to 1 with the empty Enter and to 0 with the next Shift+F5, so
    // the list below holds slow, normal, slow.
    key(Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_EQ(visibleMarks(), 2);
    enter("");
    askSlowlyTwice();                   // REPEAT itself stays greyed: its click plays nothing
    key(Qt::Key_F5, Qt::ShiftModifier); // the fourth play asked for does nothing
    enter("");
    EXPECT_EQ(sound.played, (QStringList{"slow " + voice, voice, "slow " + voice}));
    EXPECT_EQ(visibleMarks(), 0);
    EXPECT_EQ(state().sentence.pos, 1);
}

TEST_F(TestMode, GiveUpAppendsAPeriodAndTakesTheAnswer) {
    startTest();
    // Position 3 is where the third case will be typed, as the first two cases use up positions 1
    // and 2. The order stays fixed during a test, so the text can be fetched ahead.
    const std::string withoutPeriod = english(3).substr(0, english(3).size() - 1);
    struct Case {
        // The period is added whatever the text ends with, so "Done." is stored with two. Only the
        // third case becomes a right answer through it.
        std::string typed, stored;
    } cases[] = {{"", "."}, {"Done.", "Done.."}, {withoutPeriod, english(3)}};
    for (const Case& c : cases) {
        form().Edit1->setText(c.typed);
        // Kept before F4, because giving up moves on to the next position.
        const int pos = state().sentence.pos;
        key(Qt::Key_F4);
        EXPECT_EQ(state().sentence.answer[pos], c.stored);
    }
    // Positions 4 to 10 are seven answers, all right. With the third case that makes 8, while "."
    // and "Done.." score nothing.
    answerRest(7);
    EXPECT_EQ(state().score, 8); // seven right, and the sentence missing only its period
}

TEST_F(TestMode, ScoreQuestionCarriesTheScore) {
    // All three rounds run in one program: NO at the end of a round leads to the review, from
    // which startTest() begins the next. A score left over from the round before would show in the
    // caption.
    for (int right : {0, 7, 10}) {
        SCOPED_TRACE(right);
        startTest();
        answerRest(right);
        // Position 11 means that all ten are answered, yet the counter must stay at 10.
        EXPECT_EQ(state().sentence.pos, 11);
        EXPECT_EQ(form().Lbl_counter->caption(), "10");
        EXPECT_EQ(dialog().Label1->caption(), tk::sjis("得点 ") + std::to_string(right) +
                                                  tk::sjis(" :  テスト結果を保存しますか？"));
        EXPECT_FALSE(dialog().SpeedButton1->isHidden());
        EXPECT_EQ(sound.played.last(), "seikai.wav");
        dialog().SpeedButton2Click();
    }
}

TEST_F(TestMode, PastTheTenthAnswerEnterAndGiveUpDoNothing) {
    startTest();
    answerRest(10);
    sound.played.clear();
    form().Edit1->setText("Extra.");
    enter("Extra.");
    key(Qt::Key_F4);
    // An answer that is taken empties the box, so the text still standing there shows that neither
    // key was acted on.
    EXPECT_EQ(form().Edit1->text(), "Extra.");
    EXPECT_EQ(state().sentence.pos, 11);
    EXPECT_TRUE(sound.played.isEmpty());
    EXPECT_EQ(state().score, 10);
}

TEST_F(TestMode, YesStoresTheScoreWithTodaysDateAndNoStoresNothing) {
    startTest();
    answerRest(7);
    dialog().SpeedButton2Click();
    // -1 stands for no score. NO must leave the record in memory as it was and not even create the
    // file.
    EXPECT_EQ(state().saveData.scores[0][0], -1);
    EXPECT_FALSE(QFile::exists(data.file("savedata/save.dat")));

    // F3 alone is enough here, since the review after NO still has テスト selected.
    key(Qt::Key_F3);
    answerRest(7);
    dialog().SpeedButton1Click();
    EXPECT_EQ(state().testing, 0);
    EXPECT_EQ(state().reviewing, 1);
    EXPECT_TRUE(dialog().isHidden());
    const SaveData saved = savedRecord();
    EXPECT_EQ(saved.scores[0][0], 7);
    EXPECT_EQ(std::string(saved.dates[0][0].text.data(), saved.dates[0][0].length), "10/9");
}

TEST_F(TestMode, FailedStoreKeepsTheQuestionOpenAndTheTestRunning) {
    startTest();
    answerRest(7);
    data.blockSaves();
    // Clicks the real button instead of calling its handler, so that whatever the click itself
    // does to the dialog is covered too.
    QTest::mouseClick(dialog().SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(errors.reports.size(), 1);
    // The test has to go on counting as running, because the second YES below still needs its
    // score.
    EXPECT_EQ(state().testing, 1);
    EXPECT_FALSE(dialog().isHidden());
    data.unblockSaves();
    QTest::mouseClick(dialog().SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(state().reviewing, 1);
    const SaveData saved = savedRecord();
    EXPECT_EQ(saved.scores[0][0], 7);
    // Had the failed YES left its score in memory, the second one would have saved two entries of
    // 7.
    EXPECT_EQ(saved.scores[1][0], -1) << "the failed attempt stored nothing";
}

TEST_F(TestMode, ReviewWalksTheAnswersWithTheirMarksAndVoices) {
    startTest();
    // Position 1 is right and the other nine hold "Wrong.", so one step forward shows both kinds
    // of mark.
    answerRest(1);
    dialog().SpeedButton2Click();
    EXPECT_EQ(state().sentence.pos, 1);
    EXPECT_EQ(form().Edit1->text(), english(1));
    EXPECT_EQ(form().Lbl_seikai->caption(), tk::sjis("○正解  "));
    EXPECT_TRUE(form().Edit1->marks().empty());
    EXPECT_TRUE(form().lbl_marks->isHidden());
    // This sound belongs to the score question; a voice played on entering the review would have
    // come after it.
    EXPECT_EQ(sound.played.last(), "seikai.wav") << "the review starts silently";
    key(Qt::Key_F2);
    EXPECT_EQ(form().Edit1->text(), "Wrong.");
    EXPECT_EQ(form().Lbl_seikai->caption(), tk::sjis("×不正解  "));
    // Letter marks too: the review shows the answer.
    EXPECT_EQ(form().Edit1->marks().size(), compareAnswer("Wrong.", english(2)).size());
    EXPECT_FALSE(form().lbl_marks->isHidden());
    EXPECT_EQ(form().Lbl_eibun->caption(), english(2));
    EXPECT_EQ(sound.played.last(),
              QString("%1.wav").arg(state().sentence.order[2], 3, 10, QChar('0')));
    // The first F1 goes from 2 back to 1, the second wraps round from 1 to 10.
    key(Qt::Key_F1);
    key(Qt::Key_F1);
    EXPECT_EQ(state().sentence.pos, 10);

    // Leaving and coming back shows the review again.
    QTest::mouseClick(form().Lbl_gakusyuu, Qt::LeftButton);
    EXPECT_TRUE(form().lbl_marks->isHidden());
    QTest::mouseClick(form().Lbl_test, Qt::LeftButton);
    EXPECT_FALSE(form().Lbl_seikai->isHidden());
    EXPECT_FALSE(form().lbl_marks->isHidden());
    EXPECT_EQ(state().sentence.pos, 10);
}

TEST_F(TestMode, TheReviewMarksEachAnswerAgainstItsOwnSentenceWhateverRebuiltTheOrder) {
    // Clears the list the way a user does, through the settings window. The yes is set before the
    // button is pressed, so that it is there when the question comes.
    auto clearCheckList = [&] {
        form().img_settingClick();
        program->settingsWindow->CheckBox3->setChecked(true);
        errors.answer = true;
        program->settingsWindow->SpeedButton1Click();
    };
    // A way to make the program build its sentence order anew while the answers of a finished test
    // are kept.
    struct Case {
        const char* name;
        std::function<void()> rebuild;
    };
    const Case cases[] = {
        {"Delete of a sentence not in the list", [&] { form().img_deleteClick(); }},
        {"clearing the check list", clearCheckList},
        {"START in study with random order",
         [&] {
             // Study with random order shuffles the same chapter again, so the review can be right
             // only if it goes by the order of its own test.
             state().sentence.random = 1;
             QTest::mouseClick(form().Lbl_gakusyuu, Qt::LeftButton);
             key(Qt::Key_F3);
             QTest::mouseClick(form().Lbl_test, Qt::LeftButton);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAndReviewATest();
        c.rebuild();
        // A notice the rebuild brought has gone; keys are the main window's again.
        if (dialog().isVisible()) dialog().Timer1Timer();
        ASSERT_EQ(state().reviewing, 1);
        // All ten answers were right, so one compared with another position's sentence would show
        // × or a different English text. The tenth F2 merely wraps round to position 1.
        for (int pos = 1; pos <= 10; ++pos) {
            SCOPED_TRACE(pos);
            EXPECT_EQ(form().Lbl_seikai->caption(), tk::sjis("○正解  "));
            EXPECT_EQ(form().Lbl_eibun->caption(), form().Edit1->text());
            key(Qt::Key_F2);
        }
    }
}

TEST_F(TestMode, ANewStepOrChapterEndsTheReviewWithTheIdleTestView) {
    struct Case {
        const char* name;
        std::function<void()> change;
        // Where the change must lead from step 1, chapter 1. Both wrap round: Page Down goes from
        // chapter 1 to 10, and step ▼ from step 1 to 6, which is step C.
        int step, chapter;
    };
    auto keyWith = [&](Qt::Key code, Qt::KeyboardModifiers held) {
        testing_support::strokeKey(form().windowHandle(), code, held);
    };
    const Case cases[] = {
        {"chapter ▲", [&] { QTest::mouseClick(form().btn_c_up, Qt::LeftButton); }, 1, 2},
        {"Page Down", [&] { keyWith(Qt::Key_PageDown, {}); }, 1, 10},
        {"Ctrl+Page Up", [&] { keyWith(Qt::Key_PageUp, Qt::ControlModifier); }, 2, 1},
        {"step ▼ from 学習, then back to テスト",
         [&] {
             QTest::mouseClick(form().Lbl_gakusyuu, Qt::LeftButton);
             QTest::mouseClick(form().btn_s_down, Qt::LeftButton);
             QTest::mouseClick(form().Lbl_test, Qt::LeftButton);
         },
         6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAndReviewATest();
        // Leaves position 1 first, so that the counter's return to "1" below proves a reset.
        key(Qt::Key_F2);
        ASSERT_EQ(state().sentence.pos, 2);
        c.change();
        // Packs both into one number, so a failure prints them together: step 6, chapter 1 is 601.
        // Chapters stay below 100, so two places cannot give the same number.
        EXPECT_EQ(state().step * 100 + state().chapter, c.step * 100 + c.chapter);
        EXPECT_EQ(state().reviewing, 0);
        EXPECT_EQ(form().Lbl_msg->caption(), tk::sjis("STARTボタンを押すとテストを開始します。"));
        // Asks whether the label would show if the form did, so the result depends on the label
        // and its parents inside the form, not on the form's own visibility.
        EXPECT_FALSE(form().Lbl_eibun->isVisibleTo(&form()));
        EXPECT_FALSE(form().Lbl_seikai->isVisibleTo(&form()));
        EXPECT_FALSE(form().Img_point->isVisibleTo(&form()));
        EXPECT_EQ(form().Edit1->text(), "");
        EXPECT_EQ(form().Lbl_counter->caption(), "1");
        // Of the three, START alone may be enabled in the idle view; F5 is tried below as well.
        EXPECT_EQ(
            (std::vector<int>{state().leftEnabled, state().startEnabled, state().repeatEnabled}),
            (std::vector<int>{0, 1, 0}));
        sound.played.clear();
        key(Qt::Key_F5);
        EXPECT_TRUE(sound.played.isEmpty()) << "no sentence of the old test plays";
    }
}

TEST_F(TestMode, UsedListensStayUsedWhateverRebuildsTheView) {
    startTest();
    for (int i = 0; i < 3; ++i)
        enter("");
    // Copied before the rebuild, since state() holds the live order that a reshuffle would
    // overwrite.
    const std::vector<int> order(state().sentence.order.begin(), state().sentence.order.end());
    form().RefreshMode(); // as the arrows, Delete and the clearing of the check list end
    sound.played.clear();
    enter("");
    EXPECT_TRUE(sound.played.isEmpty()) << "a fourth listen";
    EXPECT_EQ(visibleMarks(), 0);
    EXPECT_EQ(form().Lbl_msg->caption(), tk::sjis("・・・　テスト中　・・・"));
    EXPECT_EQ(std::vector<int>(state().sentence.order.begin(), state().sentence.order.end()), order)
        << "not reshuffled";
}

TEST_F(TestMode, RefusalsDuringATestAndDuringTheScoreQuestion) {
    startTest();
    // During a test, exit brings the refusal and not the exit question, hence the hidden YES
    // button below.
    form().img_exitClick();
    EXPECT_EQ(dialog().Label1->caption(), tk::sjis("テスト中は他の操作はできません！"));
    EXPECT_TRUE(dialog().SpeedButton1->isHidden());
    form().btn_c_upClick();
    EXPECT_EQ(state().chapter, 1);

    answerRest(5);
    // From here the score question is open. A refusal now may only beep, because its notice would
    // replace the question and the score could no longer be stored.
    sound.played.clear();
    form().img_exitClick();
    QTest::mouseClick(form().Lbl_gakusyuu, Qt::LeftButton);
    EXPECT_FALSE(dialog().SpeedButton1->isHidden()) << "the score question stays";
    EXPECT_EQ(sound.played, (QStringList{"beep", "beep"}));
    dialog().SpeedButton2Click();
    EXPECT_EQ(state().reviewing, 1);
}

TEST_F(TestMode, CheckStepCannotBeTested) {
    QTest::mouseClick(form().Lbl_test, Qt::LeftButton);
    // Step ▼ from step 1 wraps to step C, the check list, where START must refuse.
    form().btn_s_downClick();
    key(Qt::Key_F3);
    EXPECT_EQ(state().testing, 0);
    EXPECT_EQ(dialog().Label1->caption(), tk::sjis("STEP Cはテストできません！"));
    EXPECT_EQ(sound.played, QStringList{"beep"});
}

namespace {

// Adds nothing to TestMode; it gives the dialog's tests a suite name of their own.
class Dialog : public TestMode {};

} // namespace

TEST_F(Dialog, NineMessages) {
    // What a message number must bring. The two questions have buttons, sit higher and stay open;
    // the notices have none and start the timer that closes them.
    struct Row {
        unsigned n;
        const char* text;
        int top;
        bool buttons;
        const char* sound;
    } rows[] = {
        {1, "チェックリストに保存しました。", 47, false, "seikai.wav"},
        {2, "すでにチェックリストに登録されています。", 47, false, "beep"},
        {3, "チェックリストにはありません。", 47, false, "beep"},
        {4, "チェックリストから削除しました。", 47, false, "seikai.wav"},
        {5, "これ以上登録することはできません！", 47, false, "beep"},
        {6, "終了してもよろしいですか？", 36, true, "beep"},
        {7, "テスト中は他の操作はできません！", 47, false, "beep"},
        {8, "得点 0 :  テスト結果を保存しますか？", 36, true, "seikai.wav"},
        {9, "STEP Cはテストできません！", 47, false, "beep"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.n);
        // Without this, the timer started by notice 5 could still be on when question 6 expects it
        // to be off.
        dialog().Timer1->setEnabled(false);
        sound.played.clear();
        dialog().ShowDialog(row.n);
        EXPECT_EQ(dialog().Label1->caption(), tk::sjis(row.text));
        EXPECT_EQ(dialog().Label1->geometry().topLeft(), QPoint(0, row.top));
        EXPECT_EQ(dialog().Label1->width(), 330);
        EXPECT_EQ(!dialog().SpeedButton1->isHidden(), row.buttons);
        EXPECT_EQ(!dialog().SpeedButton2->isHidden(), row.buttons);
        EXPECT_EQ(dialog().Timer1->enabled(), !row.buttons);
        EXPECT_EQ(sound.played, QStringList{row.sound});
        // 2 means that the dialog is the active window; closing it gives 0, the main window, back.
        EXPECT_EQ(state().activeWindow, 2);
        EXPECT_TRUE(dialog().isVisible());
    }
}

TEST_F(Dialog, NoticeClosesItselfAndANoticeOverItKeepsTheFirstTimer) {
    dialog().ShowDialog(1);
    // The second notice comes 1.5 s into the first. The dialog must then be gone within 2 s, about
    // 3.5 s after the first; a timer started afresh would close it 1.5 s later than the first one
    // does.
    QTest::qWait(1500);
    dialog().ShowDialog(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog().isHidden(); }, 2000));
    EXPECT_EQ(state().activeWindow, 0);
    EXPECT_FALSE(dialog().Timer1->enabled());
}

TEST_F(Dialog, QuestionStaysEvenWhenANoticeTimerRuns) {
    dialog().ShowDialog(1);
    dialog().ShowDialog(6);
    // Fires the first notice's timer by hand while the question is open. The handler must not
    // close it, or the question would vanish unanswered.
    dialog().Timer1Timer();
    EXPECT_TRUE(dialog().isVisible());
    dialog().SpeedButton2Click(); // NO on the exit question leaves everything as it was
    EXPECT_TRUE(dialog().isHidden());
    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(state().activeWindow, 0);
}

TEST_F(Dialog, YesOnTheExitQuestionSavesAndClosesTheMainWindow) {
    form().img_exitClick();
    dialog().SpeedButton1Click();
    EXPECT_FALSE(form().isVisible());
    EXPECT_TRUE(QFile::exists(data.file("savedata/save.dat")));
}

TEST_F(Dialog, AnswersActOnTheQuestionOnScreenNotOnTheTestStartedBelowIt) {
    // The exit question and the score question share the same two buttons, so an answer must go by
    // the question shown and not by whether a test is running.
    struct Case {
        const char* name;
        std::function<void()> answer;
        bool mainWindowOpen;
    };
    const Case cases[] = {
        {"YES quits", [&] { dialog().SpeedButton1Click(); }, false},
        {"NO goes back to the test", [&] { dialog().SpeedButton2Click(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own program, because YES closes the main window.
        start();
        form().Timer2->setEnabled(false);
        form().show();
        form().img_exitClick();
        // With the mouse: keys that reach the main window go to the open question.
        QTest::mouseClick(form().Lbl_test, Qt::LeftButton);
        QTest::mouseClick(form().img_start, Qt::LeftButton);
        c.answer();
        EXPECT_EQ(form().isVisible(), c.mainWindowOpen);
        EXPECT_TRUE(dialog().isHidden());
        EXPECT_EQ(state().testing, 1) << "the test was neither ended nor scored";
        EXPECT_EQ(state().reviewing, 0);
        EXPECT_EQ(state().saveData.scores[0][0], -1);
    }
}

namespace {

// WCAG contrast ratio of two colours.
double contrast(QColor a, QColor b) {
    auto luminance = [](QColor c) {
        auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The face behind a button's caption: the median pixel by lightness, which the few caption
// pixels cannot move.
QColor faceBehindCaption(const QImage& image) {
    std::vector<QColor> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels.push_back(image.pixelColor(x, y));
    auto middle = pixels.begin() + std::ptrdiff_t(pixels.size() / 2);
    // Puts just the middle element in its sorted place, which is all the median needs.
    std::nth_element(pixels.begin(), middle, pixels.end(),
                     [](QColor a, QColor b) { return a.lightnessF() < b.lightnessF(); });
    return *middle;
}

} // namespace

TEST_F(Dialog, YesAndNoStayReadableUnderTheMouseAndWhilePressed) {
    dialog().ShowDialog(6);
    struct State {
        const char* name;
        bool underMouse, down;
    } states[] = {
        {"at rest", false, false}, {"under the mouse", true, false}, {"pressed", true, true}};
    for (tk::SpeedButton* button : {dialog().SpeedButton1, dialog().SpeedButton2}) {
        for (const State& s : states) {
            SCOPED_TRACE(button->caption() + ", " + s.name);
            // Sets the hover and pressed states directly, so the result does not depend on where
            // the real pointer is.
            button->setAttribute(Qt::WA_UnderMouse, s.underMouse);
            button->setDown(s.down);
            // Grabs that part of the dialog rather than the button alone, so anything the dialog
            // draws behind the button is in the picture.
            const QImage face = dialog().grab(button->geometry()).toImage();
            const QColor caption = tk::toQColor(button->textFont().color);
            // 4.5 is the least contrast WCAG level AA asks of normal-size text.
            EXPECT_GE(contrast(caption, faceBehindCaption(face)), 4.5)
                << faceBehindCaption(face).name().toStdString();
        }
        button->setDown(false);
        button->setAttribute(Qt::WA_UnderMouse, false);
    }
}

TEST_F(Dialog, FailedSaveOnClosingKeepsTheMainWindowOpen) {
    data.blockSaves();
    // Closing saves first. When that fails the window must stay, or the unsaved record would be
    // lost with it.
    form().close();
    EXPECT_TRUE(form().isVisible());
    ASSERT_EQ(errors.reports.size(), 1);
    EXPECT_TRUE(errors.reports[0].contains("save.dat"));
}

namespace {

class CheckList : public TestMode {
protected:
    // Writes to memory alone, without saving. Slot n holds sentence 101 + n, so a moved entry
    // shows where it came from, and sentence 1, the one on screen, is not among them.
    void fillList(int count) {
        for (int slot = 0; slot < count; ++slot)
            state().sentence.checklist[slot] = 101 + slot;
    }
    std::vector<int> savedList(int count) {
        const SaveData saved = savedRecord();
        return std::vector<int>(saved.checklist.begin(), saved.checklist.begin() + count);
    }
};

} // namespace

TEST_F(CheckList, CheckAddsAndAnswersWithItsMessages) {
    form().img_checkClick();
    EXPECT_EQ(state().sentence.checklist[0], 1);
    EXPECT_EQ(dialog().Label1->caption(), tk::sjis("チェックリストに保存しました。"));
    // 0 marks a free slot, so the file holds one entry and nothing after it.
    EXPECT_EQ(savedList(2), (std::vector<int>{1, 0}));
    form().img_checkClick();
    EXPECT_EQ(dialog().Label1->caption(), tk::sjis("すでにチェックリストに登録されています。"));
    EXPECT_EQ(state().sentence.checklist[1], 0);
}

TEST_F(CheckList, FullListRefusesEvenItsOwnSentenceAndSavesNothing) {
    fillList(99);
    // Slots 0 to 98 are filled above and this takes the hundredth and last. It is the sentence on
    // screen, so both "full" and "already there" would fit, and "full" must win.
    state().sentence.checklist[99] = 1;
    form().img_checkClick();
    EXPECT_EQ(dialog().Label1->caption(), tk::sjis("これ以上登録することはできません！"));
    EXPECT_FALSE(QFile::exists(data.file("savedata/save.dat")));
    // Deleting the entry in slot 99 frees the list again.
    form().img_deleteClick();
    EXPECT_EQ(state().sentence.checklist[99], 0);
    // 199 is 101 + 98, so the entry before the deleted one did not move.
    EXPECT_EQ(state().sentence.checklist[98], 199);
    form().img_checkClick();
    EXPECT_EQ(state().sentence.checklist[99], 1);
}

TEST_F(CheckList, RefusedWithoutMessageInStepCAndWhileTheSentenceIsHidden) {
    // テスト学習 hides the sentence, so neither button may act on it. The second half repeats this in
    // step C with an empty list.
    QTest::mouseClick(form().Lbl_testgakusyuu, Qt::LeftButton);
    form().img_checkClick();
    form().img_deleteClick();
    QTest::mouseClick(form().Lbl_gakusyuu, Qt::LeftButton);
    form().btn_s_downClick();
    form().img_checkClick();
    EXPECT_TRUE(dialog().isHidden());
    EXPECT_FALSE(QFile::exists(data.file("savedata/save.dat")));
    form().img_deleteClick(); // "no sentence" in step C
    EXPECT_TRUE(dialog().isHidden());
}

TEST_F(CheckList, DeleteInStepCMovesLaterEntriesUpAcrossChapters) {
    // Slots 0 to 24 hold 101 to 125, so chapter 2 of step C shows 111 to 120 and Delete removes
    // 111. Every later entry moves up one slot: 112 comes first, 121 comes tenth, 125 lands in
    // slot 23 and slot 24 becomes 0.
    fillList(25);
    form().btn_s_downClick();
    form().btn_c_upClick(); // step C, chapter 2: slots 10..19
    form().img_deleteClick();
    EXPECT_EQ(dialog().Label1->caption(), tk::sjis("チェックリストから削除しました。"));
    EXPECT_EQ(state().sentence.order[1], 112);
    EXPECT_EQ(state().sentence.order[10], 121) << "the first entry of chapter 3 moved in";
    EXPECT_EQ(form().Lbl_eibun->caption(), fixtureEnglish(112));
    EXPECT_EQ(savedList(25).back(), 0);
    EXPECT_EQ(savedList(25)[23], 125);
}

TEST_F(CheckList, DeleteOfASentenceNotInTheListStillRebuildsAndSaves) {
    // Random order lets the rebuild shuffle again. The position must stay 4, while the sentence
    // there may change, so the caption is compared with the new order.
    state().sentence.random = 1;
    state().sentence.pos = 4;
    form().img_deleteClick();
    EXPECT_EQ(dialog().Label1->caption(), tk::sjis("チェックリストにはありません。"));
    EXPECT_TRUE(QFile::exists(data.file("savedata/save.dat")));
    EXPECT_EQ(state().sentence.pos, 4);
    EXPECT_EQ(form().Lbl_eibun->caption(), fixtureEnglish(state().sentence.order[4]));
}
