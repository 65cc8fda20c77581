// Delay from play() to the first sound at the output, against paplay started at the call.
//
// A private PulseAudio server with a null sink stands in for the desktop's; parec records
// the sink's monitor in 1 ms fragments and notes when each sample arrives. Each run plays a
// tone that starts at full level, with no silence before it, and measures from the moment
// of the call to the first loud sample. The baseline is the plain way to play a file on
// this server: paplay, a new process with a new stream, started at the same moment. A raw
// stream that pacat opened beforehand, fed the same tone, shows the floor: the delay of the
// server and of the recorder alone, which every figure includes. The sides take turns.
// Prints p50 and p99 of each, the player's ratio to the baseline, and how long play()
// itself takes to return.
#include "bench/nullsink.h"
#include "platform/sound_qt.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using lumina::nullsink::Child;
using lumina::nullsink::Clock;
using lumina::nullsink::Recorder;

constexpr int kDefaultRuns = 100;
constexpr int kToneRate = 16000; // the rate of the course's voices
constexpr int kLoud = 2000;      // a twelfth of the tone's peak, far above the silence's 0

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

void runEventsFor(std::chrono::milliseconds span) {
    const auto until = Clock::now() + span;
    while (Clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Waits until the sink has been silent for a while, so that the next run starts from quiet.
bool waitForQuiet(const Recorder& recorder) {
    const std::size_t quietSamples = Recorder::kRate * 30 / 1000;
    const auto deadline = Clock::now() + 3s;
    while (Clock::now() < deadline) {
        runEventsFor(10ms);
        const std::size_t end = recorder.size();
        if (end < quietSamples) continue;
        const std::vector<std::int16_t> tail = recorder.samples(end - quietSamples, end);
        if (!lumina::nullsink::firstAbove(tail, 0, kLoud / 10)) return true;
    }
    return false;
}

// Starts a sound with `start` and returns the delay until its first loud sample arrives,
// or nothing when none arrives within two seconds.
std::optional<double> delayOf(const Recorder& recorder, const std::function<void()>& start,
                              std::vector<double>& callTimes) {
    if (!waitForQuiet(recorder)) return std::nullopt;
    const std::size_t from = recorder.size();
    const Clock::time_point called = Clock::now();
    start();
    callTimes.push_back(milliseconds(Clock::now() - called));
    const auto deadline = called + 2s;
    for (std::size_t searched = from; Clock::now() < deadline;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const std::size_t end = recorder.size();
        const std::vector<std::int16_t> fresh = recorder.samples(searched, end);
        if (const auto loud = lumina::nullsink::firstAbove(fresh, 0, kLoud))
            return milliseconds(recorder.arrival(searched + *loud) - called);
        searched = std::max(searched, end);
    }
    return std::nullopt;
}

std::unique_ptr<Child> startPaplay(const lumina::nullsink::Server& server, const QString& path) {
    const std::vector<std::string> arguments = {
        "paplay", std::string("--device=") + lumina::nullsink::Server::kSink, path.toStdString()};
    return std::make_unique<Child>(arguments, server.clientEnvironment(), Child::Pipes{},
                                   "/dev/null");
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

void report(const char* name, const std::vector<double>& delays) {
    std::printf("%-44s p50 %6.1f ms  p99 %6.1f ms  (%zu runs)\n", name, percentile(delays, 0.5),
                percentile(delays, 0.99), delays.size());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;

    lumina::nullsink::Server server;
    if (!server.running()) {
        std::fprintf(stderr, "no sound server: %s\n", qPrintable(server.failure()));
        return 1;
    }
    server.serveThisProcess();
    Recorder recorder(server);
    if (!recorder.waitUntilRunning(5s)) {
        std::fprintf(stderr, "parec delivers nothing from the null sink\n");
        return 1;
    }

    const lumina::data::Sound tone = lumina::nullsink::tones(kToneRate, {{1000, 0.05}});
    QTemporaryDir folder;
    const QString tonePath = folder.filePath(QStringLiteral("onset.wav"));
    QFile file(tonePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(lumina::data::encodeWav(tone)) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(tonePath));
        return 1;
    }
    file.close();

    tk::QtSoundPlayer player;
    lumina::nullsink::RawPlayback floor(server, kToneRate, 10);
    std::unique_ptr<Child> paplay;
    runEventsFor(1500ms); // the player contacts the server after a second; pacat opens its stream

    std::vector<double> playerDelays, paplayDelays, floorDelays, playCalls, otherCalls;
    int lost = 0;
    for (int run = 0; run < runs; ++run) {
        const auto played = delayOf(
            recorder, [&] { player.play(tonePath); }, playCalls);
        const auto spawned = delayOf(
            recorder, [&] { paplay = startPaplay(server, tonePath); }, otherCalls);
        const auto written = delayOf(
            recorder, [&] { floor.write(tone.samples); }, otherCalls);
        if (played && spawned && written) {
            playerDelays.push_back(*played);
            paplayDelays.push_back(*spawned);
            floorDelays.push_back(*written);
        } else {
            ++lost;
        }
    }
    if (playerDelays.empty()) {
        std::fprintf(stderr, "no run heard all three sounds\n");
        return 1;
    }

    std::printf("delay from the call to the first loud sample at the null sink's monitor:\n");
    report("floor: raw stream opened ahead (pacat)", floorDelays);
    report("baseline: paplay started at the call", paplayDelays);
    report("QtSoundPlayer::play", playerDelays);
    std::printf("ratio player/paplay baseline: p50 %.2f  p99 %.2f  (goal: player p99 <= 30 ms)\n",
                percentile(playerDelays, 0.5) / percentile(paplayDelays, 0.5),
                percentile(playerDelays, 0.99) / percentile(paplayDelays, 0.99));
    std::printf("time for play() to return: p50 %.2f ms  p99 %.2f ms\n", percentile(playCalls, 0.5),
                percentile(playCalls, 0.99));
    if (lost) std::printf("runs lost (a sound not heard within 2 s): %d\n", lost);
    return 0;
}
