// Timers on hand-turned time: switching on a running timer keeps its interval, switching
// it off and on starts the interval anew, and a timer that goes away never ticks.
#include "support/doubles.h"
#include "toolkit/timer.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using testing_support::ManualTicks;

TEST(Timer, TicksFollowItsSwitchesOnHandTurnedTime) {
    struct Switch {
        int at;
        bool on;
    };
    struct Case {
        const char* name;
        std::vector<Switch> switches;
        bool offOnTick; // the handler switches the timer off, as a one-shot wait does
        std::vector<long long> ticks;
    };
    const Case cases[] = {
        {"on: a tick each interval", {{0, true}}, false, {2500, 5000}},
        {"on again while on: the interval is kept", {{0, true}, {1000, true}}, false, {2500, 5000}},
        {"off and on: the interval starts anew",
         {{0, true}, {1000, false}, {1000, true}},
         false,
         {3500, 6000}},
        {"off before it is due: no tick", {{0, true}, {2000, false}}, false, {}},
        {"off in its own tick: one tick", {{0, true}}, true, {2500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualTicks ticks;
        tk::Timer timer(nullptr, "Timer1", 2500, false, &ticks);
        std::vector<long long> seen;
        timer.onTimer = [&] {
            seen.push_back(ticks.now());
            if (c.offOnTick) timer.setEnabled(false);
        };
        for (const Switch& s : c.switches) {
            ticks.advance(int(s.at - ticks.now()));
            timer.setEnabled(s.on);
        }
        ticks.advance(int(6000 - ticks.now()));
        EXPECT_EQ(seen, c.ticks);
        EXPECT_EQ(timer.enabled(), !c.offOnTick && c.switches.back().on);
    }
}

TEST(Timer, ATimerThatGoesAwayNeverTicks) {
    ManualTicks ticks;
    auto timer = std::make_unique<tk::Timer>(nullptr, "Timer1", 10, true, &ticks);
    int seen = 0;
    timer->onTimer = [&] { ++seen; };
    ticks.advance(10);
    timer.reset();
    ticks.advance(100);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(ticks.untilNextTick(), -1);
}
