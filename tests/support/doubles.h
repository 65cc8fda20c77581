// Stand-ins for the services a program uses: a recorder of sounds, a fixed clock and a
// recorder of error reports.
#pragma once

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/sound.h"

#include <QStringList>

namespace testing_support {

class SoundRecorder : public tk::SoundPlayer {
public:
    void play(const QString& path) override;
    void beep() override;
    // What was played, as file names ("007.wav", "seikai.wav") and "beep".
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

class ErrorRecorder : public tk::ErrorReporter {
public:
    void report(const QString& message) override;
    QStringList reports;
    // How long each report stays open with events running, as the error box runs a loop
    // of its own; 0: none.
    int openMs = 0;
};

} // namespace testing_support
