// Stand-ins for the services a program uses: a recorder of sounds, a fixed clock, time
// turned by hand for the timers and a recorder of error reports.
#pragma once

#include "sound/sound.h"
#include "toolkit/clock.h"
#include "toolkit/errors.h"
#include "toolkit/timer.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace testing_support {

class SoundRecorder : public tk::SoundPlayer {
public:
    void play(const tk::files::Place& path, tk::Pace pace = tk::Pace::Normal) override;
    void beep() override;
    // What was played, as file names ("007.wav", "seikai.wav"), a slow play's name after
    // "slow " ("slow 007.wav"), and "beep".
    QStringList played;
};

class FixedClock : public tk::Clock {
public:
    QDate today() const override { return date; }
    // Advances by one millisecond each call, so that two shuffles differ.
    int millisecondsOfDay() const override { return milliseconds++; }
    QDate date{2026, 10, 9};
    mutable int milliseconds = 36'000'000;
};

// Time for the program's timers, turned by hand: nothing ticks until `advance`.
class ManualTicks : public tk::TickSource {
public:
    void start(tk::Timer& timer) override;
    void stop(tk::Timer& timer) override;
    // Moves time on by `ms`, ticking each timer as it falls due, earliest first; a timer
    // that stays on ticks again after each interval.
    void advance(int ms);
    // Milliseconds since the ticks began.
    long long now() const { return now_; }
    // How long until the next tick, or -1 when no timer is on.
    long long untilNextTick() const;

private:
    struct Pending {
        tk::Timer* timer;
        long long due;
    };
    std::vector<Pending> pending_;
    long long now_ = 0;
};

class ErrorRecorder : public tk::ErrorReporter {
public:
    void report(const QString& message) override;
    void inform(const QString& message) override { notices << message; }
    // Records the question and gives `answer`.
    bool ask(const QString& question) override;
    QStringList reports;
    QStringList notices;
    QStringList questions;
    bool answer = false;
    // How long each report stays open with events running, as the error box runs a loop
    // of its own; 0: none.
    int openMs = 0;
    // Called as each report opens.
    std::function<void()> onReport;
};

} // namespace testing_support
