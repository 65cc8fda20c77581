// Whether every voice of the course arrives whole at the output while the machine is busy:
// each voice is played through the player into a private server's null sink, recorded from
// its monitor and compared with its file. A CPU hog per core runs beside it, so the player's
// thread, the server and the recorder all wait for the processor at times. A voice that
// lost samples on the way, or gained a gap, lines up with its file only in part.
//
//   sound_voices_bench [--every N] [--hogs N] [DATA_FOLDER]
//
// Prints, for each server, how many voices matched their file with a correlation of at
// least 0.95 and the worst ones. The recorder reads with a generous buffer of its own, so
// that what it loses is not taken for what the player lost. The baseline is the same voices
// written straight into a stream opened ahead (pacat with a buffer of a second), in the
// same run.
#include "bench/nullsink.h"
#include "sound/sound_pulse.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using lumina::nullsink::Child;
using lumina::nullsink::Clock;
using lumina::nullsink::Recorder;

constexpr double kWhole = 0.95;         // the correlation of a voice that arrived whole
constexpr int kRecorderLatencyMs = 200; // fragments long enough to lose nothing
constexpr int kLoud = 300;              // where speech starts, far above the silence

struct Options {
    int every = 1;
    int hogs = int(std::thread::hardware_concurrency());
    QString data = QStringLiteral(LUMINA_DATA_DIR);
};

// The recording brought to the voices' rate: each three samples at 48 kHz averaged into one
// at 16 kHz, starting at `phase`.
std::vector<double> toVoiceRate(const std::vector<std::int16_t>& recorded, std::size_t phase) {
    std::vector<double> result;
    for (std::size_t i = phase; i + 2 < recorded.size(); i += 3)
        result.push_back((recorded[i] + recorded[i + 1] + recorded[i + 2]) / 3.0);
    return result;
}

// The correlation of `voice` from `from` to `to` with `heard` from `offset` on; samples past
// the end of `heard` count as silence.
double correlation(const std::vector<std::int16_t>& voice, std::size_t from, std::size_t to,
                   const std::vector<double>& heard, std::ptrdiff_t offset) {
    double sumV = 0, sumH = 0, sumVV = 0, sumHH = 0, sumVH = 0;
    const auto n = double(to - from);
    for (std::size_t i = from; i < to; ++i) {
        const std::ptrdiff_t at = offset + std::ptrdiff_t(i);
        const double h = at >= 0 && at < std::ptrdiff_t(heard.size()) ? heard[std::size_t(at)] : 0;
        const double v = voice[i];
        sumV += v;
        sumH += h;
        sumVV += v * v;
        sumHH += h * h;
        sumVH += v * h;
    }
    const double cov = sumVH - sumV * sumH / n;
    const double varV = sumVV - sumV * sumV / n;
    const double varH = sumHH - sumH * sumH / n;
    return varV > 0 && varH > 0 ? cov / std::sqrt(varV * varH) : 0;
}

// How well the recording matches the whole voice, lined up by their first half second of
// speech within 20 ms of where both first sound.
double match(const std::vector<std::int16_t>& voice, const std::vector<std::int16_t>& recorded) {
    const auto voiceOnset = lumina::nullsink::firstAbove(voice, 0, kLoud);
    if (!voiceOnset) return 0;
    const std::size_t lineUpEnd = std::min(voice.size(), *voiceOnset + 8000);
    double best = 0;
    for (std::size_t phase = 0; phase < 3; ++phase) {
        const std::vector<double> heard = toVoiceRate(recorded, phase);
        const auto onset = std::find_if(heard.begin(), heard.end(),
                                        [](double sample) { return std::abs(sample) > kLoud; });
        if (onset == heard.end()) continue;
        const std::ptrdiff_t guess = (onset - heard.begin()) - std::ptrdiff_t(*voiceOnset);
        std::pair<double, std::ptrdiff_t> lined{-1, guess};
        for (std::ptrdiff_t offset = guess - 320; offset <= guess + 320; ++offset)
            lined = std::max(lined,
                             {correlation(voice, *voiceOnset, lineUpEnd, heard, offset), offset});
        best = std::max(best, correlation(voice, 0, voice.size(), heard, lined.second));
    }
    return best;
}

void runEventsFor(std::chrono::milliseconds span) {
    const auto until = Clock::now() + span;
    while (Clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Plays `voice` with `start` and returns what the sink played meanwhile.
std::vector<std::int16_t> record(const Recorder& recorder, const tk::MonoSound& voice,
                                 const std::function<void()>& start) {
    runEventsFor(150ms);
    const std::size_t from = recorder.size();
    start();
    runEventsFor(std::chrono::milliseconds(int(voice.seconds() * 1000) + 400));
    return recorder.samples(from, recorder.size());
}

struct Scores {
    std::vector<std::pair<double, QString>> scores;

    void report(const char* name) {
        std::sort(scores.begin(), scores.end());
        const auto whole = std::count_if(scores.begin(), scores.end(),
                                         [](const auto& score) { return score.first >= kWhole; });
        std::printf("%-36s %4td of %zu whole (r >= %.2f); worst:", name, whole, scores.size(),
                    kWhole);
        for (std::size_t i = 0; i < std::min<std::size_t>(4, scores.size()); ++i)
            std::printf(" %s %.3f", qPrintable(scores[i].second), scores[i].first);
        std::printf("\n");
    }
};

// Every voice through the player and through pacat on one server, beside the hogs; false
// when the server could not be heard.
bool measureOn(lumina::nullsink::ServerKind kind, const Options& options,
               const QStringList& voices) {
    std::printf("\n== %s, %d hogs ==\n", lumina::nullsink::nameOf(kind), options.hogs);
    lumina::nullsink::Server server(kind);
    if (!server.running()) {
        std::fprintf(stderr, "no sound server: %s\n", qPrintable(server.failure()));
        return false;
    }
    server.serveThisProcess();
    Recorder recorder(server, kRecorderLatencyMs);
    if (!recorder.waitUntilRunning(5s)) {
        std::fprintf(stderr, "parec delivers nothing from the null sink\n");
        return false;
    }
    tk::PulseSoundPlayer player;
    std::vector<std::unique_ptr<Child>> hogs;
    for (int hog = 0; hog < options.hogs; ++hog)
        hogs.push_back(
            std::make_unique<Child>(std::vector<std::string>{"sh", "-c", "while :; do :; done"},
                                    server.clientEnvironment(), Child::Pipes{}, "/dev/null"));
    Scores played, ahead;
    for (const QString& path : voices) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const tk::MonoSound voice = tk::parseWav(file.readAll());
        const QString name = QFileInfo(path).fileName();
        played.scores.push_back(
            {match(voice.samples, record(recorder, voice, [&] { player.play(path); })), name});
        lumina::nullsink::RawPlayback raw(server, voice.sampleRate, 1000);
        runEventsFor(300ms); // pacat opens its stream
        ahead.scores.push_back(
            {match(voice.samples, record(recorder, voice, [&] { raw.write(voice.samples); })),
             name});
    }
    hogs.clear();
    played.report("the player");
    ahead.report("baseline: pacat, a second ahead");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    Options options;
    const QStringList arguments = application.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--every") && i + 1 < arguments.size())
            options.every = std::max(1, arguments[++i].toInt());
        else if (arguments[i] == QLatin1String("--hogs") && i + 1 < arguments.size())
            options.hogs = std::max(0, arguments[++i].toInt());
        else
            options.data = arguments[i];
    }
    const QDir folder(options.data + QStringLiteral("/onsei"));
    QStringList voices;
    const QStringList names =
        folder.entryList({QStringLiteral("[0-9][0-9][0-9].wav")}, QDir::Files, QDir::Name);
    for (qsizetype i = 0; i < names.size(); i += options.every)
        voices.append(folder.filePath(names[i]));
    if (voices.isEmpty()) {
        std::fprintf(stderr, "no voices in %s (build the data folder with ./test)\n",
                     qPrintable(folder.path()));
        return 1;
    }
    std::printf("%lld voices of %s\n", qlonglong(voices.size()), qPrintable(folder.path()));
    int failures = 0;
    for (const lumina::nullsink::ServerKind kind : lumina::nullsink::kServerKinds)
        failures += !measureOn(kind, options, voices);
    return failures ? 1 : 0;
}
