// Start-up time of the trainer against an empty Qt window of the same size.
//
// Each sample is a fresh process of this program, timed from the start of main() to the
// main window shown and painted once, so that both sides pay the same process and Qt
// start-up and the ratio shows what the trainer adds. Prints the median of each side and
// their ratio.
#include "app/desktop.h"
#include "app/main_window.h"
#include "platform/font.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 15;

// Shows `window`, waits until the platform exposes it, and paints it once.
void showAndPaint(QWidget& window) {
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents();
    window.repaint();
}

int sampleEmptyWindow(int argc, char** argv, QElapsedTimer& clock) {
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(800, 600);
    showAndPaint(window);
    std::printf("%lld\n", static_cast<long long>(clock.nsecsElapsed()));
    return 0;
}

// The same window with one line of Japanese text in the program's face: what any window
// that shows text pays for the font system.
int sampleTextWindow(int argc, char** argv, QElapsedTimer& clock) {
    QApplication application(argc, argv);
    tk::installFontSubstitutes();
    QWidget window;
    window.setFixedSize(800, 600);
    QLabel text(QStringLiteral("学習 テスト学習 This is my bag."), &window);
    text.setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));
    showAndPaint(window);
    std::printf("%lld\n", static_cast<long long>(clock.nsecsElapsed()));
    return 0;
}

int sampleTrainer(int argc, char** argv, QElapsedTimer& clock) {
    QApplication application(argc, argv);
    lumina::DesktopProgram trainer(QString::fromLocal8Bit(argv[2]));
    showAndPaint(*trainer.program().mainWindow);
    std::printf("%lld\n", static_cast<long long>(clock.nsecsElapsed()));
    return 0;
}

double medianMilliseconds(const QString& self, const QStringList& arguments) {
    std::vector<double> samples;
    for (int run = 0; run < kRuns; ++run) {
        QProcess child;
        child.start(self, arguments);
        child.waitForFinished(60000);
        samples.push_back(child.readAllStandardOutput().trimmed().toDouble() / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    if (argc >= 2 && std::string(argv[1]) == "--empty") return sampleEmptyWindow(argc, argv, clock);
    if (argc >= 2 && std::string(argv[1]) == "--text") return sampleTextWindow(argc, argv, clock);
    if (argc >= 3 && std::string(argv[1]) == "--trainer") return sampleTrainer(argc, argv, clock);

    QCoreApplication application(argc, argv);
    const QString dataDir =
        argc >= 2 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(LUMINA_DATA_DIR);
    const QString self = QCoreApplication::applicationFilePath();
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const double empty = medianMilliseconds(self, {QStringLiteral("--empty")});
    const double text = medianMilliseconds(self, {QStringLiteral("--text")});
    const double trainer = medianMilliseconds(self, {QStringLiteral("--trainer"), dataDir});
    std::printf("data folder: %s\n", qPrintable(dataDir));
    std::printf("empty 800x600 Qt window (baseline): median %.1f ms over %d runs\n", empty, kRuns);
    std::printf("same window with one Japanese label: median %.1f ms over %d runs\n", text, kRuns);
    std::printf("trainer main window:                median %.1f ms over %d runs\n", trainer,
                kRuns);
    std::printf("ratio trainer/empty window: %.2f (goal <= 1.20)\n", trainer / empty);
    std::printf("ratio trainer/text window:  %.2f\n", trainer / text);
    return 0;
}
