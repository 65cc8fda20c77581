// The main window at start-up: its controls, the splash, the focus hand-over, the arrows
// and the failures a user can meet.
#include "app/artwork.h"
#include "app/message_dialog.h"
#include "app/record.h"
#include "app/results_window.h"
#include "app/settings_window.h"
#include "app/splash_window.h"
#include "storage/files.h"
#include "support/fixture.h"
#include "support/keyboard.h"
#include "text/codec.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QWindow>
#include <sys/stat.h>

using namespace lumina;
using namespace testing_support;

namespace {

// Each test calls start() or startShown() itself, so it can first change the data files or
// pixelsPerInch that the program meets at start-up.
class MainWindowTest : public ProgramTest {};

// One expected control, found by its object name. A zero or an invalid colour leaves that check
// out, but x is compared for each row. {"Lbl_counter", {350, 0, 99, 0}, true, 35, white} checks x
// 350, width 99, the 35 pixels and the colour, and leaves y and height alone.
struct ControlRow {
    const char* name;
    QRect bounds; // empty width/height: not checked
    bool visible;
    int pixels;    // 0: not a text control
    QColor colour; // invalid: not checked
};

} // namespace

TEST_F(MainWindowTest, ControlsAtCreationStandWhereTheLayoutPutsThem) {
    start();
    const QColor white(255, 255, 255), yellow(255, 255, 0), black(0, 0, 0), red(255, 0, 0);
    const ControlRow rows[] = {
        {"Image1", {0, 0, 800, 600}, true, 0, {}},
        {"btn_s_up", {688, 34, 25, 25}, true, 12, QColor(0, 0, 128)},
        {"btn_s_down", {712, 34, 25, 25}, true, 12, QColor(0, 0, 128)},
        {"btn_c_up", {736, 34, 25, 25}, true, 12, QColor(128, 0, 0)},
        {"btn_c_down", {760, 34, 25, 25}, true, 12, QColor(128, 0, 0)},
        {"img_left", {290, 447, 60, 60}, true, 0, {}},
        {"img_right", {451, 447, 60, 60}, true, 0, {}},
        {"img_start", {263, 537, 65, 27}, true, 0, {}},
        {"img_giveup", {367, 537, 65, 27}, true, 0, {}},
        {"img_repeat", {471, 537, 65, 27}, true, 0, {}},
        {"img_check", {40, 465, 86, 20}, true, 0, {}},
        {"img_delete", {40, 524, 86, 20}, true, 0, {}},
        {"img_setting", {673, 465, 86, 20}, true, 0, {}},
        {"img_exit", {673, 524, 86, 20}, true, 0, {}},
        {"Lbl_gakusyuu", {69, 9, 0, 0}, true, 13, yellow},
        {"Lbl_testgakusyuu", {127, 9, 0, 0}, true, 13, white},
        {"Lbl_test", {218, 9, 0, 0}, true, 13, white},
        {"Lbl_seiseki", {285, 9, 0, 0}, true, 13, white},
        {"lbl_step", {61, 38, 0, 0}, true, 16, black},
        {"lbl_chapter", {155, 38, 0, 0}, true, 16, black},
        {"lbl_title", {195, 39, 0, 0}, true, 15, black},
        {"Lbl_eibun", {0, 210, 800, 30}, true, 24, QColor(120, 0, 0)},
        {"Lbl_wabun", {0, 146, 800, 30}, true, 16, {}},
        {"Lbl_counter", {350, 0, 99, 0}, true, 35, white},
        {"Img_point", {215, 289, 370, 70}, true, 0, {}},
        {"Lbl_point", {232, 312, 0, 0}, true, 15, {}},
        {"lbl_point2", {232, 334, 0, 0}, true, 15, {}},
        {"Lbl_msg", {0, 80, 800, 0}, false, 19, red},
        {"Lbl_seikai", {40, 248, 0, 0}, false, 19, red},
        {"lbl_f1", {271, 472, 0, 0}, false, 12, white},
        {"lbl_f5", {497, 569, 0, 0}, false, 12, white},
        {"img_n1", {299, 305, 30, 30}, false, 0, {}},
        {"img_n2", {384, 305, 30, 30}, false, 0, {}},
        {"img_n3", {470, 305, 30, 30}, false, 0, {}},
        {"Edit1", {131, 240, 537, 29}, false, 21, {}},
    };
    // The rows are checked on a form that was started but not shown, so each check below has to
    // work without the window being on the screen.
    for (const ControlRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The lookup goes by object name, so renaming a control breaks its row. The ASSERT leaves
        // the whole test at the first missing control, because the lines below dereference the
        // pointer.
        auto* widget = form().findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->x(), row.bounds.x());
        // A y of 0 counts as unchecked only when the height is 0 too. Image1 at y 0 with height
        // 600 is therefore compared, while Lbl_counter with 0 and 0 is not; its y depends on its
        // own height and is checked in the next test.
        if (row.bounds.y() != 0 || row.bounds.height() != 0) {
            EXPECT_EQ(widget->y(), row.bounds.y());
        }
        if (row.bounds.width() != 0) {
            EXPECT_EQ(widget->width(), row.bounds.width());
        }
        if (row.bounds.height() != 0) {
            EXPECT_EQ(widget->height(), row.bounds.height());
        }
        // A picture is asked through its own isShown(). Other controls use isHidden() and not
        // isVisible(), since isVisible() is false for every child of a window that is not on the
        // screen.
        auto* picture = qobject_cast<tk::Picture*>(widget);
        EXPECT_EQ(picture ? picture->isShown() : !widget->isHidden(), row.visible);
        // The font is reached by a cross-cast from the widget to FontHolder. The colour check sits
        // inside the pixel check, so a row needs a nonzero pixel size for its colour to be
        // compared.
        if (auto* holder = dynamic_cast<tk::FontHolder*>(widget); holder && row.pixels != 0) {
            EXPECT_EQ(holder->textFont().toQFont().pixelSize(), row.pixels);
            if (row.colour.isValid()) {
                EXPECT_EQ(tk::toQColor(holder->textFont().color), row.colour);
            }
        }
    }
    EXPECT_EQ(form().caption(), tk::sjis(" ◆ ルミナ！　ビギナー編"));
    EXPECT_EQ(form().size(), QSize(800, 600));
    // Edit1 asks for 22 pixels: 16.5 points round to the even 16, which is 21 pixels.
    EXPECT_EQ(form().Edit1->textFont().size(), 16);
}

TEST_F(MainWindowTest, StartsInStudyModeAtTheFirstSentence) {
    start();
    EXPECT_EQ(state().mode, kMode_Study);
    EXPECT_EQ(form().lbl_step->caption(), "1");
    EXPECT_EQ(form().lbl_chapter->caption(), "1");
    EXPECT_EQ(form().lbl_title->caption(), "Title1");
    EXPECT_EQ(form().Lbl_counter->caption(), "1");
    // The counter is centred in the band of the two arrow pictures, which begins at y 447 and is
    // 60 pixels high. A label 40 pixels high would stand at (60 - 40) / 2 + 447 = 457.
    EXPECT_EQ(form().Lbl_counter->y(), (60 - form().Lbl_counter->height()) / 2 + 447);
    EXPECT_EQ(form().Lbl_eibun->caption(), fixtureEnglish(1));
    EXPECT_EQ(form().Lbl_wabun->caption(), tk::sjis("和訳1"));
    EXPECT_EQ(form().Lbl_point->caption(), tk::sjis("要点1A"));
    EXPECT_EQ(form().lbl_point2->caption(), tk::sjis("要点1B"));
    // The order is left, right, START, GIVE UP, REPEAT. Comparing them as one vector prints all
    // five when one differs; in study mode GIVE UP alone is off.
    const int flags[] = {state().leftEnabled, state().rightEnabled, state().startEnabled,
                         state().giveupEnabled, state().repeatEnabled};
    EXPECT_EQ(std::vector<int>(std::begin(flags), std::end(flags)),
              (std::vector<int>{1, 1, 1, 0, 1}));
    EXPECT_EQ(faceColour(form().img_left), kEnabledFace);
    EXPECT_EQ(faceColour(form().img_giveup), kDisabledFace);
    // Timer1 brings the next sentence after a right answer, so it has to be off until an answer
    // has been matched.
    EXPECT_FALSE(form().Timer1->enabled());
    EXPECT_TRUE(errors.reports.isEmpty());
    EXPECT_TRUE(sound.played.isEmpty()); // no voice at start
}

// Reaching through the arrow makes a window that does not exist yet. What is checked here is
// therefore a freshly made window that nobody has opened: hidden, but already with its final size
// and caption.
TEST_F(MainWindowTest, SecondaryWindowsExistHiddenWithTheirFramesAndSizes) {
    start();
    EXPECT_TRUE(program->messageDialog->isHidden());
    EXPECT_EQ(program->messageDialog->size(), QSize(330, 110));
    EXPECT_TRUE(program->messageDialog->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(program->resultsWindow->isHidden());
    EXPECT_EQ(program->resultsWindow->size(), QSize(690, 348));
    EXPECT_EQ(program->resultsWindow->caption(), tk::sjis(" ◆ 成績"));
    EXPECT_TRUE(program->settingsWindow->isHidden());
    EXPECT_EQ(program->settingsWindow->size(), QSize(397, 463));
    EXPECT_EQ(program->settingsWindow->caption(), tk::sjis(" ◆ Setting"));
    EXPECT_TRUE(program->splashWindow->isHidden());
    EXPECT_EQ(program->splashWindow->size(), QSize(476, 359));
}

// ifMade() looks without making anything, whereas the arrow operator makes the window. The checks
// must use ifMade(), or they would create the very window whose absence they test.
TEST_F(MainWindowTest, SecondaryWindowsAreMadeOnFirstUseOnly) {
    start();
    form().show();
    EXPECT_EQ(program->messageDialog.ifMade(), nullptr);
    EXPECT_EQ(program->resultsWindow.ifMade(), nullptr);
    EXPECT_EQ(program->settingsWindow.ifMade(), nullptr);

    // Handing the focus to a window that was never opened, or asking whether it shows,
    // makes none.
    state().activeWindow = 4;
    form().FormActivate();
    QTest::mouseClick(form().Lbl_test, Qt::LeftButton);
    EXPECT_EQ(program->settingsWindow.ifMade(), nullptr);
    EXPECT_EQ(program->resultsWindow.ifMade(), nullptr);
    // Nor does the splash closing, which hands the keyboard to an open window.
    program->splashWindow->show();
    // The timer's handler is called directly, which closes the splash at once and saves the
    // four-second wait.
    program->splashWindow->Timer1Timer();
    EXPECT_EQ(program->messageDialog.ifMade(), nullptr);

    // The click on this label is a real first use: it makes and shows the results window, and the
    // other two must still be missing afterwards.
    QTest::mouseClick(form().Lbl_seiseki, Qt::LeftButton);
    ASSERT_NE(program->resultsWindow.ifMade(), nullptr);
    EXPECT_TRUE(program->resultsWindow.shown());
    EXPECT_EQ(program->messageDialog.ifMade(), nullptr);
    EXPECT_EQ(program->settingsWindow.ifMade(), nullptr);
}

TEST_F(MainWindowTest, SplashShowsAfterTheFirstTickAndClosesAfterFourSeconds) {
    start();
    form().show();
    SplashWindow& splash = *program->splashWindow;
    // The splash comes from a timer and not from start() itself, so the test has to run the event
    // loop until it appears, for two seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return splash.isVisible(); }, 2000));
    EXPECT_EQ(state().activeWindow, 6);
    // Timer2 has to be off once the splash is up. Tests that want no splash in their way turn it
    // off themselves right after start().
    EXPECT_FALSE(form().Timer2->enabled());
    EXPECT_TRUE(splash.Timer1->enabled());
    EXPECT_EQ(splash.Timer1->interval(), 4000);
    // The four seconds are proved by the interval above; the handler is then called by hand so
    // that the test need not wait for them.
    splash.Timer1Timer();
    EXPECT_FALSE(splash.isVisible());
}

TEST_F(MainWindowTest, ActivationHandsTheFocusToTheOpenSecondaryWindow) {
    start();
    form().show();
    // With Timer2 left on, the splash could open during the waits below, set activeWindow to 6 and
    // take the focus that this test follows.
    form().Timer2->setEnabled(false);
    program->settingsWindow->show();
    state().activeWindow = 4;
    // The main window takes the focus first. Otherwise the settings window, which was shown last,
    // might be active already and the hand-over would prove nothing.
    form().giveFocus();
    form().FormActivate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return program->settingsWindow->isActiveWindow(); }));

    // A window that is no longer open takes nothing.
    program->settingsWindow->hide();
    form().giveFocus();
    // activeWindow still says 4 here although the settings window is hidden. The number alone must
    // not decide the hand-over; the window has to be open as well.
    form().FormActivate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form().isActiveWindow(); }));
}

TEST_F(MainWindowTest, ArrowsWrapAroundAndPutTheCounterBackToOne) {
    start();
    MainWindow& f = form();
    // Position 4 makes the return of the counter to 1 visible; from position 1 the check below
    // would pass even if the arrow left the position alone.
    state().sentence.pos = 4;
    // Down from step 1 wraps to step C. Its checklist is empty here, so the view shows "no
    // sentence" in place of a text.
    f.btn_s_downClick();
    EXPECT_EQ(f.lbl_step->caption(), "C");
    EXPECT_EQ(f.lbl_chapter->caption(), "1");
    EXPECT_EQ(f.lbl_title->caption(), "Check Sentence");
    EXPECT_EQ(f.Lbl_counter->caption(), "1");
    EXPECT_EQ(f.Lbl_eibun->caption(), "no sentence");
    f.btn_s_upClick();
    EXPECT_EQ(state().step, 1);
    // Down from chapter 1 wraps to chapter 10 of the same step. Its first sentence is (10 - 1) *
    // 10 + 1 = 91.
    f.btn_c_downClick();
    EXPECT_EQ(state().chapter, 10);
    EXPECT_EQ(f.lbl_title->caption(), "Title10");
    EXPECT_EQ(f.Lbl_eibun->caption(), fixtureEnglish(91));
    f.btn_c_upClick();
    EXPECT_EQ(state().chapter, 1);
    // Step 2 and then two chapters up give chapter 3 of step 2. Titles count on through the steps,
    // 10 + 3 = 13, and so do sentences: (13 - 1) * 10 + 1 = 121. order is read from index 1, which
    // holds the sentence at position 1.
    f.btn_s_upClick();
    f.btn_c_upClick();
    f.btn_c_upClick();
    EXPECT_EQ(f.lbl_title->caption(), "Title13");
    EXPECT_EQ(state().sentence.order[1], 121);
}

TEST_F(MainWindowTest, ArrowsDoNothingWhileATestRuns) {
    start();
    // The flag is set by hand instead of starting a test, and position 5 is chosen because an
    // arrow that acted would put it back to 1.
    state().testing = 1;
    state().sentence.pos = 5;
    for (tk::SpeedButton* arrow :
         {form().btn_s_up, form().btn_s_down, form().btn_c_up, form().btn_c_down})
        QTest::mouseClick(arrow, Qt::LeftButton);
    EXPECT_EQ(state().step, 1);
    EXPECT_EQ(state().chapter, 1);
    EXPECT_EQ(state().sentence.pos, 5);
}

TEST_F(MainWindowTest, ArrowsInResultsModeChangeThePlaceButRebuildNoView) {
    start();
    // The mode is written straight into the state, so the study view with sentence 1 stays on the
    // screen and any rebuilding would show.
    state().mode = kMode_Results;
    QTest::mouseClick(form().btn_c_up, Qt::LeftButton);
    EXPECT_EQ(state().chapter, 2);
    EXPECT_EQ(form().lbl_title->caption(), "Title2");
    // The order already belongs to chapter 2, whose first sentence is (2 - 1) * 10 + 1 = 11, while
    // the label below still holds sentence 1.
    EXPECT_EQ(state().sentence.order[1], 11);
    EXPECT_EQ(form().Lbl_eibun->caption(), fixtureEnglish(1));
}

TEST_F(MainWindowTest, ADoubleClickActsOnceOnTheCommandsAndTwiceOnTheArrows) {
    start();
    // A splash opening between the clicks could take the focus or cover the controls, so its timer
    // is stopped before the window is shown.
    form().Timer2->setEnabled(false);
    form().show();
    // The clicks go to the native window, and windowHandle() returns null until that window has
    // been created.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    // Two presses within the double-click time, delivered through the window.
    auto doubleClick = [&](QWidget* control) {
        // The point is the centre of the control in the coordinates of the form. Sending the
        // clicks to the window and not to the widget lets Qt find the control and turn the second
        // press into a double-click event, as it does for a real mouse.
        QTest::mouseDClick(form().windowHandle(), Qt::LeftButton, {},
                           control->mapTo(&form(), control->rect().center()));
    };
    const auto& checklist = state().sentence.checklist;

    // The first press stores sentence 1 in the first slot. The empty second slot and the "saved"
    // message show that the second press did not act as a further command.
    doubleClick(form().img_check);
    EXPECT_EQ(checklist[0], 1);
    EXPECT_EQ(checklist[1], 0);
    EXPECT_EQ(program->messageDialog->Label1->caption(),
              tk::sjis("チェックリストに保存しました。"));

    // The list now reads 1, 2, 3. Deleting the first entry moves the others up to 2, 3; a second
    // deletion would leave 3 in front and fail the check.
    state().sentence.checklist[1] = 2;
    state().sentence.checklist[2] = 3;
    form().btn_s_downClick(); // step C, at the first sentence of the list
    doubleClick(form().img_delete);
    EXPECT_EQ(checklist[0], 2);
    EXPECT_EQ(checklist[1], 3);
    EXPECT_EQ(program->messageDialog->Label1->caption(),
              tk::sjis("チェックリストから削除しました。"));

    // The arrows, in contrast, count both presses: chapter 1 becomes 3.
    doubleClick(form().btn_c_up);
    EXPECT_EQ(state().chapter, 3);
}

TEST_F(MainWindowTest, MissingLessonFilesGiveEmptyTextsAndNoError) {
    data.removeFile("text/c1.txt");
    // The file breaks off after the heading of sentence 11. The title is still taken from the
    // first line, without its "Step1 Ch02" prefix, and the sentence that is not there reads as
    // empty.
    data.writeFile("text/c2.txt", "Step1 Ch02 Short\r\nNo.11\r\n");
    start();
    EXPECT_EQ(form().Lbl_eibun->caption(), "");
    EXPECT_EQ(form().lbl_title->caption(), "");
    form().btn_c_upClick();
    EXPECT_EQ(form().lbl_title->caption(), "Short");
    EXPECT_EQ(form().Lbl_eibun->caption(), "");
    // A missing or short lesson file counts as having no text and is passed over in silence; a
    // file that exists but cannot be read is reported, as the next test shows.
    EXPECT_TRUE(errors.reports.isEmpty());
}

TEST_F(MainWindowTest, UnreadableLessonFileIsNamedAndEveryOtherChapterWorks) {
    struct Case {
        const char* what;
        int file; // the lesson file that cannot be read
        // Receives the path after the good file has been removed, because neither a link nor a
        // FIFO can be created over an existing file.
        std::function<void(const QString&)> spoil;
    } cases[] = {
        // A file that opens but fails every read, whoever runs the test.
        {"failing every read, the learner's chapter", 1,
         [](const QString& path) { ASSERT_TRUE(QFile::link("/proc/self/mem", path)); }},
        {"failing every read, a later chapter", 3,
         [](const QString& path) { ASSERT_TRUE(QFile::link("/proc/self/mem", path)); }},
        {"a FIFO", 1,
         [](const QString& path) {
             // An ordinary open of a FIFO for reading waits until somebody writes to it, so a
             // program that simply opened this path would hang instead of reporting.
             ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         }},
        {"a link in a loop", 2, [](const QString& path) { ASSERT_TRUE(QFile::link(path, path)); }},
        {"a link to a device", 1,
         [](const QString& path) { ASSERT_TRUE(QFile::link("/dev/zero", path)); }},
        {"larger than any lesson file", 2,
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // One byte more than the limit constant. Only the size is set and no text is written,
             // so the case rests on the size alone.
             ASSERT_TRUE(file.resize(tk::files::limits::kLessonFile + 1));
         }},
    };
    for (const Case& c : cases) {
        // The last case's program is ended first, then the reports are emptied and the lesson
        // files written anew, so that a case sees no damage but its own.
        program.reset();
        errors.reports.clear();
        data.writeLessonFiles();
        const QString path = data.file(QStringLiteral("text/c%1.txt").arg(c.file));
        data.removeFile(QStringLiteral("text/c%1.txt").arg(c.file));
        c.spoil(path);
        start();
        // One bad file must give one report, not one for each sentence or view that needs it. The
        // ASSERT also protects the access to reports[0] below.
        ASSERT_EQ(errors.reports.size(), 1) << c.what;
        EXPECT_TRUE(
            errors.reports[0].contains(data.shown(QStringLiteral("text/c%1.txt").arg(c.file))))
            << errors.reports[0].toStdString();
        EXPECT_TRUE(form().started()) << c.what;
        // The window is complete: the buttons have their faces.
        EXPECT_EQ(faceColour(form().img_right), kEnabledFace) << c.what;
        EXPECT_EQ(faceColour(form().img_start), kEnabledFace) << c.what;
        EXPECT_EQ(faceColour(form().img_giveup), kDisabledFace) << c.what;
        // Its chapter is empty, and every other chapter has its own texts.
        ASSERT_EQ(form().texts.Memo_sentence.size(), 500u) << c.what;
        // Chapters 1 to 4 take in each spoiled file, 1, 2 or 3, along with sound ones before or
        // after it. The first sentence of a chapter is (chapter - 1) * 10 + 1, so chapter 3 starts
        // at 21. Texts that had shifted to fill the gap would show here under the wrong chapter.
        for (int chapter = 1; chapter <= 4; ++chapter) {
            state().chapter = chapter;
            form().ShowStudyMode();
            const int first = (chapter - 1) * 10 + 1;
            EXPECT_EQ(form().lbl_title->caption(),
                      chapter == c.file ? "" : "Title" + std::to_string(chapter))
                << c.what;
            EXPECT_EQ(form().GetSentenceText(1, first),
                      chapter == c.file ? "" : fixtureEnglish(first))
                << c.what << ", chapter " << chapter;
        }
        // Takes the link or FIFO away, so that the next round does not write its good lesson files
        // through it.
        data.removeFile(QStringLiteral("text/c%1.txt").arg(c.file));
    }
}

TEST_F(MainWindowTest, StartUpNoticesShowOverTheShownMainWindowThenTheSplash) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        // True for a notice after which the program carries on to the splash, false for a failure
        // that ends the start-up before the main window is shown.
        bool goesOn;
    } cases[] = {
        {"a damaged save file", [&] { data.writeFile("savedata/save.dat", "short"); }, true},
        {"an unreadable lesson file",
         [&] {
             data.removeFile("text/c4.txt");
             ASSERT_TRUE(QFile::link("/proc/self/mem", data.file("text/c4.txt")));
         },
         true},
        {"a missing bitmap", [&] { data.removeFile("bmp/repeat.bmp"); }, false},
    };
    for (const Case& c : cases) {
        program.reset();
        errors.reports.clear();
        data.writeBitmaps();
        // The unreadable case leaves a link at this path. It has to go before the lesson files are
        // written again.
        data.removeFile("text/c4.txt");
        data.writeLessonFiles();
        data.removeFile("savedata/save.dat");
        c.spoil();
        std::vector<std::pair<bool, bool>> shownAtReport; // main window, splash
        // What is visible is recorded at the moment of the report, since by the time startShown()
        // returns the order of notice and windows can no longer be seen.
        errors.onReport = [&] {
            shownAtReport.emplace_back(form().isVisible(), program->splashWindow->isVisible());
        };
        startShown();
        // The hook refers to shownAtReport, which ends with this round of the loop, so it is taken
        // off before that.
        errors.onReport = nullptr;
        ASSERT_EQ(shownAtReport.size(), 1u) << c.what;
        // The two notices appear over a main window that is already visible. The missing bitmap is
        // reported with no main window behind it.
        EXPECT_EQ(shownAtReport[0].first, c.goesOn) << c.what;
        EXPECT_FALSE(shownAtReport[0].second) << c.what;
        if (c.goesOn) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return program->splashWindow->isVisible(); }))
                << c.what;
        } else {
            // A window that must not appear cannot be waited for. Events run for 50 ms so that a
            // wrongly queued show would have its chance.
            QTest::qWait(50);
            EXPECT_FALSE(form().isVisible()) << c.what;
            EXPECT_FALSE(program->splashWindow->isVisible()) << c.what;
        }
        program->splashWindow->hide();
        form().hide();
    }
}

// The background replaces the design picture where it reaches; the design picture shows
// where a smaller background leaves it, and everywhere when start-up stopped before it.
TEST_F(MainWindowTest, TheBackgroundCoversTheDesignPictureWhereItReaches) {
    const QColor paper(250, 244, 225);
    const QImage design = artwork::designBackground();
    // (10, 40) lies within both backgrounds. (700, 500) lies within the 800 by 600 one but beyond
    // the 400 by 300 one, so the two points tell the three cases apart.
    const QPoint inside(10, 40), outside(700, 500);
    struct Case {
        const char* name;
        QSize background; // empty: the start-up stops at a missing bitmap
        bool insideIsPaper, outsideIsPaper;
    } cases[] = {
        {"whole", {800, 600}, true, true},
        {"smaller", {400, 300}, true, false},
        {"start-up stopped", {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.background.isEmpty()) {
            // Nothing in this loop puts the bitmap back, so the case has to stay last. The small
            // bg.bmp of the case before is still there, and the design picture at both points
            // shows that it was not drawn.
            data.removeFile("bmp/start_cancel.bmp");
        } else {
            QImage image(c.background, QImage::Format_RGB888);
            image.fill(paper);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            // The picture is encoded as a BMP in memory and written as a data file, so the program
            // loads it by its ordinary path.
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "BMP");
            data.writeFile("bmp/bg.bmp", bytes);
        }
        start();
        const QImage& canvas = form().Image1->canvas();
        // A failure prints the x of the point: 10 stands for the inner one, 700 for the outer one.
        for (const auto& [at, isPaper] :
             {std::pair{inside, c.insideIsPaper}, std::pair{outside, c.outsideIsPaper}})
            EXPECT_EQ(canvas.pixelColor(at), isPaper ? paper : design.pixelColor(at)) << at.x();
    }
}

TEST_F(MainWindowTest, MissingBitmapIsReportedAndStartUpStopsThere) {
    data.removeFile("bmp/start_cancel.bmp");
    start();
    ASSERT_EQ(errors.reports.size(), 1);
    EXPECT_TRUE(errors.reports[0].contains("start_cancel.bmp")) << errors.reports[0].toStdString();
    // The report has to give both the file and the system's own words for ENOENT, so the learner
    // can tell a missing file from a damaged one.
    EXPECT_TRUE(errors.reports[0].contains(tk::systemReason(ENOENT)));
    // The rest of the start-up was skipped: no texts were read, no sentence is shown.
    EXPECT_TRUE(form().texts.Memo_sentence.empty());
    EXPECT_TRUE(form().Lbl_eibun->isHidden());
}

TEST_F(MainWindowTest, StartUpThatFailsSaysWhereEndsCleanlyAndWritesNothing) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        // The path the report must name. With the whole bmp folder gone many files are missing,
        // yet the one report names the background.
        const char* missing;
    } cases[] = {
        {"missing face", [&] { data.removeFile("bmp/start.bmp"); }, "bmp/start.bmp"},
        {"empty background", [&] { data.writeFile("bmp/bg.bmp", ""); }, "bmp/bg.bmp"},
        {"damaged background", [&] { data.writeFile("bmp/bg.bmp", "BM?"); }, "bmp/bg.bmp"},
        {"not a data folder", [&] { ASSERT_TRUE(QDir(data.file("bmp")).removeRecursively()); },
         "bmp/bg.bmp"},
    };
    // A valid record that differs from a fresh one in its step and checklist. If the failed
    // program saved its own state over it, the bytes compared at the end would differ.
    SaveData learners;
    learners.step = 3;
    learners.checklist[0] = 7;
    const QByteArray record = QByteArray::fromStdString(encodeRecord(learners));
    // The report stays open with events running, as the error box keeps it.
    errors.openMs = 50;
    for (const Case& c : cases) {
        program.reset();
        errors.reports.clear();
        // Puts back what the case before removed or damaged, including the whole bmp folder, so
        // that each case fails on its own file alone.
        data.writeBitmaps();
        data.writeFile("savedata/save.dat", record);
        c.spoil();
        start();
        ASSERT_EQ(errors.reports.size(), 1) << c.what;
        const QString report = errors.reports[0];
        EXPECT_TRUE(report.contains(QStringLiteral("起動できませんでした"))) << c.what;
        EXPECT_TRUE(report.contains(data.shown(c.missing))) << report.toStdString();
        EXPECT_FALSE(form().started()) << c.what;
        EXPECT_FALSE(program->splashWindow->isVisible()) << c.what;
        EXPECT_FALSE(form().Timer1->enabled()) << c.what;
        EXPECT_FALSE(form().Timer2->enabled()) << c.what;

        // Whatever reaches the window does nothing.
        form().show();
        for (QWidget* control : std::initializer_list<QWidget*>{
                 form().img_right, form().img_start, form().img_check, form().img_delete,
                 form().Lbl_test, form().Lbl_seiseki, form().btn_c_up})
            QTest::mouseClick(control, Qt::LeftButton);
        for (Qt::Key key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_Return})
            testing_support::strokeKey(form().windowHandle(), key);
        // Gives a late report or dialog time to turn up before the counts are checked.
        QTest::qWait(30);
        EXPECT_EQ(errors.reports.size(), 1) << c.what;
        // The next-chapter arrow was among the controls clicked above; had it acted, the chapter
        // would now be 2.
        EXPECT_EQ(state().chapter, 1) << c.what;
        EXPECT_FALSE(program->messageDialog->isVisible()) << c.what;

        // Closing writes neither file over the learner's.
        EXPECT_TRUE(form().close()) << c.what;
        QFile saved(data.file("savedata/save.dat"));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), record) << c.what;
        EXPECT_FALSE(QFile::exists(data.file("savedata/fs.dat"))) << c.what;
    }
}

TEST_F(MainWindowTest, PixelSizesFollowTheScreenResolution) {
    // Has to be set before start(), because the fonts get their sizes while the controls are
    // created.
    pixelsPerInch = 120;
    start();
    // 24 px at 120 ppi: 14 points, 23 pixels.
    EXPECT_EQ(form().Lbl_eibun->textFont().size(), 14);
    // Fonts keep whole points, so the pixel size comes back slightly changed: 24 * 72 / 120 = 14.4
    // becomes 14 points, and 14 * 120 / 72 = 23.3 becomes 23 pixels.
    EXPECT_EQ(form().Lbl_eibun->textFont().toQFont().pixelSize(), 23);
}
