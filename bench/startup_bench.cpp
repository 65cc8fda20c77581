// Start-up of the trainer against the floor of any window that shows Japanese.
//
// Three programs, each a fresh process per sample, each painting its window once and then
// running on for a second as a learner's program would: the trainer (startup_trainer, the
// program's own entry, run in the data folder) and two baselines linked to Qt Widgets only
// (startup_baseline): an empty 800 x 600 main window, and the same window with one label of
// Japanese in the interface face at 21 pixels. The sides take turns, nine rounds, and the
// figures are medians:
// - wall time from the start of the process to the window shown and painted, on the
//   display the bench runs on; without one, on a private Xvfb, so that the window is
//   really mapped;
// - the peak resident set one second after that, when the trainer has shown its splash and
//   contacted the sound server (a private PulseAudio server with a null sink stands in for
//   the desktop's, so that the contact is real);
// - with --instructions, the instructions each process executes up to its painted frame,
//   counted by callgrind on the same X server and offscreen (one run each: the count does
//   not vary with the machine's load).
// Prints each figure and the trainer's ratio to both baselines.
#include "bench/callgrind_count.h"
#include "bench/nullsink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kRounds = 9;
constexpr int kLingerMs = 1000;

struct Side {
    const char* title;
    QString program;
    QStringList arguments;
    std::vector<double> milliseconds;
    std::vector<double> peakMb;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Runs one sample of `side` and adds its figures; false when it failed.
bool sample(Side& side, const QProcessEnvironment& environment, const QString& folder) {
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(folder);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto started = std::chrono::steady_clock::now();
    child.start(side.program,
                QStringList{QStringLiteral("--linger=%1").arg(kLingerMs)} + side.arguments);
    if (!child.waitForFinished(60000)) return false;
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    if (lines.size() != 2) return false;
    const QList<QByteArray> memory = lines[1].trimmed().split(' ');
    if (memory.size() != 2) return false;
    const auto painted =
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(lines[0].toLongLong()));
    side.milliseconds.push_back(
        std::chrono::duration<double, std::milli>(painted - started).count());
    side.peakMb.push_back(memory[0].toDouble() / 1024.0);
    return true;
}

// The instructions of one run of `side` under callgrind, up to its painted frame.
std::optional<double> instructions(const Side& side, const QProcessEnvironment& environment,
                                   const QString& folder) {
    return lumina::bench::callgrindCount(side.program, side.arguments, {}, environment, folder);
}

// A private X server, started when the bench has no display of its own.
class XServer {
public:
    XServer() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) return;
        // Never resetting, as the tests' servers: see tests/e2e/x_desktop.cpp.
        server_.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1024x768x24",
                                               "-nolisten", "tcp", "-noreset"});
        if (server_.waitForReadyRead(10000))
            display_ = QStringLiteral(":") + QString::fromLatin1(server_.readLine().trimmed());
    }
    ~XServer() {
        server_.terminate();
        server_.waitForFinished(5000);
    }
    const QString& display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};

void printRatio(const char* what, double trainer, double baseline, const char* goal) {
    std::printf("  trainer / %-36s %5.2f%s\n", what, trainer / baseline, goal);
}

// Counts each side on `platform` and prints the counts and the trainer's ratios; false
// when a count failed.
bool countInstructions(const std::vector<Side>& sides, QProcessEnvironment environment,
                       const QString& platform, const QString& folder, const char* goal) {
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    std::printf("instructions to the window painted (callgrind, %s):\n", qPrintable(platform));
    std::vector<double> counts;
    for (const Side& side : sides) {
        const std::optional<double> count = instructions(side, environment, folder);
        if (!count) {
            std::fprintf(stderr, "%s: callgrind gave no count\n", side.title);
            return false;
        }
        counts.push_back(*count);
        std::printf("  %-48s %7.1f M\n", side.title, *count / 1e6);
    }
    printRatio("empty window, instructions", counts[2], counts[0], "");
    printRatio("one-label window, instructions", counts[2], counts[1], goal);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    const bool withInstructions = arguments.removeAll(QStringLiteral("--instructions")) > 0;
    const QString folder = QDir(arguments.value(0, QStringLiteral(LUMINA_DATA_DIR))).absolutePath();
    const QString here = QCoreApplication::applicationDirPath();
    const QString baseline = here + QStringLiteral("/startup_baseline");
    std::vector<Side> sides = {
        {"empty 800x600 main window", baseline, {QStringLiteral("empty")}, {}, {}},
        {"one label of Japanese, 21 px", baseline, {QStringLiteral("text")}, {}, {}},
        {"trainer", here + QStringLiteral("/startup_trainer"), {}, {}, {}},
    };
    Side& empty = sides[0];
    Side& text = sides[1];
    Side& trainer = sides[2];

    // A PulseAudio server of its own, so that the trainer's contact with a sound server is a
    // real one.
    lumina::nullsink::Server sound(lumina::nullsink::ServerKind::PulseAudio);
    if (sound.running())
        sound.serveThisProcess();
    else
        qputenv("PULSE_SERVER", "unix:/nonexistent");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::optional<XServer> x;
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")) &&
        !environment.contains(QStringLiteral("DISPLAY"))) {
        x.emplace();
        if (x->display().isEmpty())
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        else
            environment.insert(QStringLiteral("DISPLAY"), x->display());
    }
    // A runtime folder of its own where the session has none.
    QTemporaryDir runtime;
    if (!environment.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    const bool onX = !environment.contains(QStringLiteral("QT_QPA_PLATFORM"));
    const QString platform =
        environment.value(QStringLiteral("QT_QPA_PLATFORM"),
                          QStringLiteral("xcb on ") + environment.value(QStringLiteral("DISPLAY")));

    for (int round = 0; round < kRounds; ++round)
        for (Side& side : sides)
            if (!sample(side, environment, folder)) {
                std::fprintf(stderr, "%s: no sample\n", side.title);
                return 1;
            }

    std::printf("data folder: %s\nplatform: %s\nsound server: %s\n", qPrintable(folder),
                qPrintable(platform),
                sound.running() ? "a private PulseAudio server with a null sink" : "none");
    std::printf("median of %d; time from the start of the process to the window painted, peak "
                "RSS %d ms later:\n",
                kRounds, kLingerMs);
    for (const Side& side : sides)
        std::printf("  %-48s %7.1f ms   peak RSS %6.1f MB\n", side.title, median(side.milliseconds),
                    median(side.peakMb));
    const double trainerMs = median(trainer.milliseconds);
    const double trainerMb = median(trainer.peakMb);
    printRatio("empty window, time", trainerMs, median(empty.milliseconds), "");
    printRatio("one-label window, time", trainerMs, median(text.milliseconds), "  (goal <= 1.50)");
    printRatio("empty window, peak RSS", trainerMb, median(empty.peakMb), "");
    printRatio("one-label window, peak RSS", trainerMb, median(text.peakMb), "  (goal <= 1.20)");

    if (!withInstructions) return 0;
    if (onX &&
        !countInstructions(sides, environment, QStringLiteral("xcb"), folder, "  (goal <= 1.45)"))
        return 1;
    return countInstructions(sides, environment, QStringLiteral("offscreen"), folder,
                             onX ? "" : "  (goal <= 1.45, on X)")
               ? 0
               : 1;
}
