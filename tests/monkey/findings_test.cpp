// Faults the random events found, each pinned by a small case of its own.
#include "app/message_dialog.h"
#include "app/results_window.h"
#include "app/settings_window.h"
#include "app/splash_window.h"
#include "support/fixture.h"
#include "support/keyboard.h"
#include "text/codec.h"

#include <QGuiApplication>
#include <QTest>

using namespace lumina;
using namespace testing_support;

namespace {

std::string nameOfLabel(const QObject* label) {
    return label->objectName().toStdString();
}

class Findings : public ProgramTest {
protected:
    void SetUp() override {
        ticks = &manualTicks;
        start();
        form().show();
    }
    void click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
    ResultsWindow& results() { return *program->resultsWindow; }
    SettingsWindow& settings() { return *program->settingsWindow; }
    void openSettings() {
        click(form().img_setting);
        // The boxes are loaded when the window becomes the active one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return settings().isActiveWindow(); }));
    }
    std::vector<tk::Label*> yellowLabels() {
        std::vector<tk::Label*> yellow;
        for (tk::Label* label :
             {form().Lbl_gakusyuu, form().Lbl_testgakusyuu, form().Lbl_test, form().Lbl_seiseki})
            if (label->textFont().color == tk::rgb(255, 255, 0)) yellow.push_back(label);
        return yellow;
    }
};

} // namespace

TEST_F(Findings, TheSplashClosedByItsTimerIsNoLongerTheWindowToHandTheKeyboardTo) {
    struct Case {
        const char* name;
        bool questionDuringSplash;
        int activeAfter;
    };
    const Case cases[] = {
        {"splash alone", false, 0},
        {"a question opened over it stays the window", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        form().show();
        SplashWindow& splash = *program->splashWindow;
        manualTicks.advance(10);
        ASSERT_TRUE(splash.isVisible());
        if (c.questionDuringSplash) program->messageDialog->ShowDialog(6);
        manualTicks.advance(4000);
        EXPECT_FALSE(splash.isVisible());
        EXPECT_EQ(state().activeWindow, c.activeAfter);
        EXPECT_FALSE(splash.Timer1->enabled());
    }
}

TEST_F(Findings, AModeChosenWhileTheResultsWindowIsOpenClosesItFirst) {
    struct Case {
        tk::Label* MainWindow::*label;
        int mode;
    };
    const Case cases[] = {{&MainWindow::Lbl_gakusyuu, kMode_Study},
                          {&MainWindow::Lbl_testgakusyuu, kMode_TestStudy},
                          {&MainWindow::Lbl_test, kMode_Test}};
    for (const Case& c : cases) {
        tk::Label* label = form().*c.label;
        SCOPED_TRACE(nameOfLabel(label));
        click(form().Lbl_seiseki);
        ASSERT_TRUE(results().isVisible());
        click(label);
        EXPECT_FALSE(results().isVisible());
        EXPECT_EQ(state().mode, c.mode);
        EXPECT_EQ(state().activeWindow, 0);
        EXPECT_EQ(yellowLabels(), std::vector<tk::Label*>{label});
    }
    // Now START runs a test with no results window over it.
    click(form().Lbl_seiseki);
    click(form().Lbl_test);
    click(form().img_start);
    EXPECT_EQ(state().testing, 1);
    EXPECT_FALSE(results().isVisible());
    EXPECT_EQ(state().mode, kMode_Test);
}

TEST_F(Findings, StartingATestClosesTheSettingsWindowApplyingNothing) {
    state().sentence.checklist[0] = 7;
    click(form().Lbl_test);
    openSettings();
    QTest::mouseClick(settings().CheckBox3, Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_TRUE(settings().CheckBox3->isChecked());
    click(form().img_start);
    EXPECT_EQ(state().testing, 1);
    EXPECT_FALSE(settings().isVisible());
    EXPECT_EQ(state().activeWindow, 0);
    EXPECT_EQ(state().sentence.checklist[0], 7); // the ticked clearing was not applied
}

TEST_F(Findings, TheResetClosesTheResultsWindowAndStartsOverInStudyMode) {
    click(form().Lbl_test);
    click(form().Lbl_seiseki);
    openSettings();
    QTest::mouseClick(settings().CheckBox1, Qt::LeftButton, {}, QPoint(8, 8));
    errors.answer = true;
    click(settings().SpeedButton1);
    EXPECT_FALSE(results().isVisible());
    EXPECT_EQ(state().mode, kMode_Study);
    EXPECT_EQ(yellowLabels(), std::vector<tk::Label*>{form().Lbl_gakusyuu});
    EXPECT_EQ(state().activeWindow, 0);
}

TEST_F(Findings, AKeyThatReachesTheMainWindowWhileAnotherIsOpenHandsTheKeyboardBack) {
    // The keyboard can come back to the main window while a question or another window is
    // open over it: the answer box's menu closed by a click elsewhere, or a desktop that gives
    // it to the window under the mouse. A key there acts on nothing, types nothing, and gives
    // the keyboard back to the window over it, where the learner's next key works.
    struct Case {
        const char* name;
        std::function<tk::Form*()> open;
        Qt::Key key;
    };
    const Case cases[] = {
        {"exit question, Y then N",
         [&]() -> tk::Form* {
             click(form().img_exit);
             return program->messageDialog.get();
         },
         Qt::Key_N},
        {"settings window, Esc then Esc",
         [&]() -> tk::Form* {
             openSettings();
             return &settings();
         },
         Qt::Key_Escape},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        form().show();
        click(form().Lbl_testgakusyuu);
        tk::Form* window = c.open();
        strokeKey(form().windowHandle(), c.key == Qt::Key_N ? Qt::Key_Y : c.key);
        EXPECT_EQ(form().Edit1->text(), "");
        ASSERT_TRUE(window->isVisible());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
        strokeKey(QGuiApplication::focusWindow(), c.key);
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(form().isVisible());
    }
}
