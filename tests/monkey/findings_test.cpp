// Faults the random events found, each pinned by a small case of its own.
#include "app/message_dialog.h"
#include "app/splash_window.h"
#include "support/fixture.h"

using namespace lumina;
using namespace testing_support;

namespace {

class Findings : public ProgramTest {
protected:
    void SetUp() override {
        ticks = &time;
        start();
        form().show();
    }
    ManualTicks time;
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
        time.advance(10);
        ASSERT_TRUE(splash.isVisible());
        if (c.questionDuringSplash) program->messageDialog->ShowDialog(6);
        time.advance(4000);
        EXPECT_FALSE(splash.isVisible());
        EXPECT_EQ(state().activeWindow, c.activeAfter);
        EXPECT_FALSE(splash.Timer1->enabled());
    }
}
