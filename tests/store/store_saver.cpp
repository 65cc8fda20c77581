// Saves in a loop until it is killed: the program that the kill-safety test kills.
// Usage: store_saver <data folder>. Prints one line once its first save is on disk.
#include "app/main_window.h"
#include "app/program.h"
#include "saver_rounds.h"
#include "support/doubles.h"

#include <QApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 2) return 2;
    testing_support::SoundRecorder sound;
    testing_support::FixedClock clock;
    testing_support::ErrorRecorder errors;
    lumina::Services services;
    services.dataFolder = tk::files::Folder::open(argv[1], QFile::decodeName(argv[1]));
    services.sound = &sound;
    services.clock = &clock;
    services.errors = &errors;
    lumina::Program program(services);
    lumina::MainWindow& form = *program.mainWindow;

    // Go on from the round the last run left (-1 without a file), so that each run's saves
    // are newer than everything before.
    const int firstRound = program.state.saveData.scores[0][0] + 1;
    for (int round = firstRound;; ++round) {
        saver_rounds::applyRound(program.state, *form.Lbl_eibun, round);
        form.SaveState();
        if (round == firstRound) {
            std::puts("saved");
            std::fflush(stdout);
        }
    }
}
