// Time the main window takes to answer a key: F1 to F5 and Enter, each handled and
// repainted, in study, test-study and test mode, on the real window offscreen. The baseline,
// run in the same process, is a repaint of the same window with no key handled, so the
// ratio shows what handling adds to the paint a key needs anyway.
//
// With --first-times, what a learner meets once per run: the results and the settings
// windows' first and second openings, the first ▶ on a sentence not yet seen, and the first
// ▶ in a chapter not yet seen, each against a repaint of the main window. A first time
// happens once per process and lasts a few milliseconds, so a clock cannot time it on a
// shared machine: each row runs in a fresh process under callgrind, counting the
// instructions of that action alone (its window shown and painted), and the repaint is
// counted the same way.
#include "callgrind_count.h"

#include "app/main_window.h"
#include "app/message_dialog.h"
#include "app/program.h"
#include "app/results_window.h"
#include "app/settings_window.h"
#include "toolkit/font.h"

#include <valgrind/callgrind.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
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

// Shows `window` and lets it paint.
void showAndPaint(QWidget& window) {
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The idle time before a learner's command. A learner leaves a fraction of a second; the
// rows run under callgrind, dozens of times slower, so it is waited for generously.
constexpr int kIdleMs = 3000;

struct FirstTime {
    const char* row;
    const char* title;
};

const FirstTime kFirstTimes[] = {
    {"repaint", "repaint of the main window (baseline)"},
    {"results-first", "results window, first opening"},
    {"results-second", "results window, second opening"},
    {"settings-first", "settings window, first opening"},
    {"settings-second", "settings window, second opening"},
    {"next-unseen", "first > on a sentence not yet seen"},
    {"next-new-chapter", "first > in a chapter not yet seen"},
};

// Runs one row's action in this fresh program, counted alone: callgrind's instrumentation
// is on only around it. What comes before it (a window opened and closed once, a chapter
// changed) is not counted.
int countFirstTime(const QString& row, lumina::Program& program, QWindow* window) {
    lumina::MainWindow& form = *program.mainWindow;
    auto openResults = [&] {
        QTest::mouseClick(form.Lbl_seiseki, Qt::LeftButton);
        showAndPaint(*program.resultsWindow);
    };
    auto openSettings = [&] {
        QTest::mouseClick(form.img_setting, Qt::LeftButton);
        showAndPaint(*program.settingsWindow);
    };
    auto next = [&] {
        QTest::keyClick(window, Qt::Key_F2);
        form.repaint();
    };
    // A second opening: the first, and the window closed again, come before the count.
    auto second = [](const std::function<void()>& open, const std::function<void()>& close) {
        open();
        close();
        QCoreApplication::processEvents();
        return open;
    };
    std::function<void()> action;
    if (row == "repaint") {
        action = [&] { form.repaint(); };
    } else if (row == "results-first") {
        action = openResults;
    } else if (row == "results-second") {
        action = second(openResults, [&] { program.resultsWindow->SpeedButton7Click(); });
    } else if (row == "settings-first") {
        action = openSettings;
    } else if (row == "settings-second") {
        action = second(openSettings, [&] { program.settingsWindow->SpeedButton2Click(); });
    } else if (row == "next-unseen") {
        action = next;
    } else if (row == "next-new-chapter") {
        QTest::keyClick(window, Qt::Key_PageUp);
        form.repaint();
        // The learner reads the new chapter's first sentence before pressing ▶.
        QTest::qWait(kIdleMs);
        action = next;
    } else {
        std::fprintf(stderr, "no row %s\n", qPrintable(row));
        return 1;
    }
    CALLGRIND_START_INSTRUMENTATION;
    action();
    CALLGRIND_STOP_INSTRUMENTATION;
    return 0;
}

// Counts every row, each in a fresh process of this program, and prints each against the
// repaint.
int countFirstTimes(const QString& self, const QString& folder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::printf("instructions of what a learner meets once (callgrind, a fresh process each):\n");
    double repaint = 0;
    for (const FirstTime& firstTime : kFirstTimes) {
        const std::optional<double> count = lumina::bench::callgrindCount(
            self, {QStringLiteral("--row=") + QString::fromLatin1(firstTime.row), folder},
            {QStringLiteral("--instr-atstart=no")}, environment, QDir::currentPath());
        if (!count) {
            std::fprintf(stderr, "%s: callgrind gave no count\n", firstTime.title);
            return 1;
        }
        const bool baseline = &firstTime == &kFirstTimes[0];
        if (baseline) repaint = *count;
        std::printf("  %-40s %6.2f M  %5.2f x repaint%s\n", firstTime.title, *count / 1e6,
                    *count / repaint, baseline ? "" : "  (goal <= 3)");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.removeAll(QStringLiteral("--first-times")) > 0)
        return countFirstTimes(QCoreApplication::applicationFilePath(),
                               arguments.value(0, QStringLiteral(LUMINA_DATA_DIR)));
    QString row;
    if (!arguments.isEmpty() && arguments.first().startsWith(QStringLiteral("--row=")))
        row = arguments.takeFirst().mid(6);
    tk::installFontSubstitutes();
    NoSound sound;
    tk::SystemClock clock;
    NoReports reports;
    lumina::Services services;
    const QByteArray folder =
        arguments.isEmpty() ? QByteArray(LUMINA_DATA_DIR) : QFile::encodeName(arguments.first());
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
    if (!row.isEmpty()) {
        form.repaint();
        // The learner's first command comes after the idle time that follows the first frame.
        QTest::qWait(kIdleMs);
        return countFirstTime(row, program, window);
    }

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
