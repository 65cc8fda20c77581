// Time the main window takes to answer a key: F1 to F5 and Enter, each handled and
// repainted, in study, test-study and test mode, on the real window offscreen. The baseline,
// run in the same process, is a repaint of the same window with no key handled, so the
// ratio shows what handling adds to the paint a key needs anyway.
#include "app/main_window.h"
#include "app/message_dialog.h"
#include "app/program.h"
#include "toolkit/font.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class NoSound : public tk::SoundPlayer {
public:
    void play(const tk::files::Place&, tk::Pace) override {}
    void beep() override {}
};

class NoReports : public tk::ErrorReporter {
public:
    void report(const QString&) override {}
    void inform(const QString&) override {}
    bool ask(const QString&) override { return false; }
};

double percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, size_t(fraction * double(samples.size())))];
}

template <class Action> std::vector<double> timeEach(int count, Action action) {
    std::vector<double> microseconds;
    QElapsedTimer clock;
    for (int i = 0; i < count; ++i) {
        clock.start();
        action(i);
        microseconds.push_back(double(clock.nsecsElapsed()) / 1000.0);
    }
    return microseconds;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    tk::installFontSubstitutes();
    NoSound sound;
    tk::SystemClock clock;
    NoReports reports;
    lumina::Services services;
    const QByteArray folder = argc >= 2 ? QByteArray(argv[1]) : QByteArray(LUMINA_DATA_DIR);
    services.dataFolder = tk::files::Folder::open(folder, QFile::decodeName(folder));
    services.sound = &sound;
    services.clock = &clock;
    services.errors = &reports;
    lumina::Program program(services);
    lumina::MainWindow& form = *program.mainWindow;
    form.Timer2->setEnabled(false);
    form.show();
    QWindow* window = form.windowHandle();
    while (!window->isExposed())
        QCoreApplication::processEvents();

    const Qt::Key keys[] = {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3,
                            Qt::Key_F4, Qt::Key_F5, Qt::Key_Return};
    tk::Label* modes[] = {form.Lbl_gakusyuu, form.Lbl_testgakusyuu, form.Lbl_test};
    constexpr int kPresses = 600;
    // A test given up ten times asks whether to store its score; the question takes no
    // command key, so it is answered NO, and the test goes on to its review as a learner's
    // would.
    auto answerQuestion = [&] {
        lumina::MessageDialog* dialog = program.messageDialog.ifMade();
        if (dialog && dialog->questionOpen()) QTest::keyClick(dialog->windowHandle(), Qt::Key_N);
    };
    // A running test refuses another mode: it is given up to its end first.
    auto enterMode = [&](tk::Label* label) {
        for (int giveUps = 0; program.state.testing && giveUps < 20; ++giveUps) {
            QTest::keyClick(window, Qt::Key_F4);
            answerQuestion();
        }
        QTest::mouseClick(label, Qt::LeftButton);
    };
    auto press = [&](int i) {
        answerQuestion();
        if (i % 100 == 0) enterMode(modes[(i / 100) % 3]);
        QTest::keyClick(window, keys[i % 6]);
        form.repaint();
    };
    // One round first, so that fonts and faces are loaded before anything is timed.
    for (int i = 0; i < 300; ++i)
        press(i);
    const std::vector<double> baseline = timeEach(kPresses, [&](int) { form.repaint(); });
    const std::vector<double> handled = timeEach(kPresses, press);
    std::printf("%d presses of F1-F5 and Enter in study, test-study and test mode\n", kPresses);
    std::printf("baseline (repaint only): p50 %.0f us, p99 %.0f us\n", percentile(baseline, 0.5),
                percentile(baseline, 0.99));
    std::printf("key handled + repaint:   p50 %.0f us, p99 %.0f us (goal p99 <= 2000 us)\n",
                percentile(handled, 0.5), percentile(handled, 0.99));
    std::printf("ratio handled/baseline:  p50 %.2f, p99 %.2f\n",
                percentile(handled, 0.5) / percentile(baseline, 0.5),
                percentile(handled, 0.99) / percentile(baseline, 0.99));
    return 0;
}
