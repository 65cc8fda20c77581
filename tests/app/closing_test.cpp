// Windows closed from outside the program (a close box, a window manager's key, a task
// bar's Close): each close leaves the program where one of its own ways out would.
#include "app/message_dialog.h"
#include "app/results_window.h"
#include "app/settings_window.h"
#include "app/splash_window.h"
#include "support/fixture.h"
#include "text/codec.h"

#include <QTest>
#include <QWindow>

using namespace lumina;
using namespace testing_support;

namespace {

// Starts the program on ticks turned by hand, shows its main form and closes windows through their
// QWindow, the route of a close request, instead of calling a widget's close().
class Closing : public ProgramTest {
protected:
    void SetUp() override { ticks = &manualTicks; }
    void startShown() {
        // Removed before each start, so that no case sees what an earlier one saved.
        data.removeFile("savedata/save.dat");
        start();
        form().show();
    }
    MessageDialog& dialog() { return *program->messageDialog; }
    void click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
    // What the window manager does for a close box: a close request to the window.
    static void closeFromOutside(QWidget& window) { window.windowHandle()->close(); }
};

} // namespace

// Goes through the table of windows, each with a fresh start: open brings the window up and
// returns it, the close follows, and the expectations shared by all windows come before the case's
// own check. The lambdas capture by reference and look up program and its windows only when
// called, so they find those of the latest start.
TEST_F(Closing, EveryWindowClosedFromOutsideEndsAsItsOwnWayOutWould) {
    struct Case {
        const char* name;
        std::function<QWidget&()> open;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"score question: answered NO, the review follows",
         [&]() -> QWidget& {
             scoreQuestion();
             return dialog();
         },
         [&] {
             EXPECT_EQ(state().testing, 0);
             EXPECT_EQ(state().reviewing, 1);
             EXPECT_EQ(state().sentence.pos, 1);
             EXPECT_EQ(state().saveData.scores[0][0], -1) << "nothing stored";
         }},
        {"exit question: answered NO, the program goes on",
         [&]() -> QWidget& {
             click(form().img_exit);
             return dialog();
         },
         [&] { EXPECT_TRUE(form().isVisible()); }},
        {"notice: gone as if it had run out",
         [&]() -> QWidget& {
             click(form().img_check);
             return dialog();
         },
         [&] { EXPECT_FALSE(dialog().Timer1->enabled()); }},
        {"results window: as EXIT",
         [&]() -> QWidget& {
             click(form().Lbl_testgakusyuu);
             click(form().Lbl_seiseki);
             return *program->resultsWindow;
         },
         [&] {
             EXPECT_EQ(state().mode, kMode_TestStudy);
             EXPECT_EQ(form().Lbl_testgakusyuu->textFont().color, tk::rgb(255, 255, 0));
         }},
        {"settings window: as キャンセル",
         [&]() -> QWidget& {
             click(form().img_setting);
             // Changed but not confirmed: a close that kept the settings would show in
             // showShortcut.
             program->settingsWindow->CheckBox5->setChecked(true);
             return *program->settingsWindow;
         },
         [&] { EXPECT_EQ(state().showShortcut, 0); }},
        {"splash: done with, as when its time is up",
         [&]() -> QWidget& {
             manualTicks.advance(10);
             return *program->splashWindow;
         },
         [&] { EXPECT_FALSE(program->splashWindow->Timer1->enabled()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startShown();
        QWidget& window = c.open();
        // An ASSERT ends the whole test, so a window that does not open also stops the cases after
        // it; a failed EXPECT lets them run.
        ASSERT_TRUE(window.isVisible());
        closeFromOutside(window);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(state().activeWindow, 0);
        // Checked before the click below, which changes the mode: the results window's case
        // expects kMode_TestStudy, the click leaves kMode_Study.
        c.check();
        // Nothing is stuck: the learner goes on with the mouse as ever.
        if (!form().isVisible()) continue;
        click(form().Lbl_gakusyuu);
        EXPECT_EQ(state().mode, kMode_Study);
    }
}
