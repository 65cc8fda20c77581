// Delay from play() to the first sound at the output, against paplay started at the call.
//
// A private server with a null sink stands in for the desktop's, PulseAudio and then
// PipeWire, each figure printed under the server's name; parec records the sink's monitor
// in 1 ms fragments and notes when each sample arrives. (On PipeWire those fragments set
// the period of the whole output for every figure, the floor's too.) Each run plays a
// tone that starts at full level, with no silence before it, and measures from the moment
// of the call to the first loud sample. The baseline is the plain way to play a file on
// this server: paplay, a new process with a new stream, started at the same moment. A raw
// stream that pacat opened beforehand, fed the same tone, shows the floor: the delay of the
// server and of the recorder alone, which every figure includes. The sides take turns.
// Prints p50 and p99 of each, the player's ratio to the baseline, and how long play()
// itself takes to return. The player's slow play is measured in the same turns, on a voice
// of four seconds (the course's longest is 3.7 s), which play() slows whole before it
// returns; the next sound asked for, a missing file, ends it.
//
// The player is the program's, made as the program makes it: before its window, contacting
// the server at once on its own thread. The first sound of a process is measured on its
// own, in fresh processes of this program: asked for at start-up, the moment the player is
// made, while its contact has only begun; the moment a window (offscreen here) is painted;
// 150 ms later, the quickest a hand answers a window it sees (no learner's key or click
// comes sooner); and half a second later. Then the trainer's own first sound: the start-up
// bench's trainer, started in the data folder, has the program's player play the tone the
// moment its main window is painted.
//
// Last, on a server of its own with no recorder, how often an idle player and its server
// wake: a fresh process plays one sound, then sleeps with its player connected and its
// streams kept, and the switches to each of its threads and the server's are counted.
#include "bench/nullsink.h"
#include "sound/sound_pulse.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using lumina::nullsink::Child;
using lumina::nullsink::Clock;
using lumina::nullsink::Recorder;

constexpr int kDefaultRuns = 100;
constexpr int kFirstSoundRuns = 20;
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

// The server as it names itself, version and all.
QString serverName(const lumina::nullsink::Server& server) {
    QProcess pactl;
    QStringList environment;
    for (const std::string& entry : server.clientEnvironment())
        environment.append(QString::fromStdString(entry));
    pactl.setEnvironment(environment);
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    pactl.waitForFinished(5000);
    QStringList name;
    for (const QString& line : QString::fromUtf8(pactl.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QLatin1String("Server Name:")) ||
            line.startsWith(QLatin1String("Server Version:")))
            name.append(line);
    return name.join(QStringLiteral(", "));
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

void report(const char* name, const std::vector<double>& delays) {
    std::printf("%-52s p50 %6.1f ms  p99 %6.1f ms  (%zu runs)\n", name, percentile(delays, 0.5),
                percentile(delays, 0.99), delays.size());
}

long long nanosecondsNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// When a fresh process asks for its first sound.
enum class FirstSound {
    AtStartUp,   // the moment the player is made, before any window
    WhenPainted, // the moment its window is painted
    Reached,     // 150 ms after that: the quickest a learner's hand answers the window
    Settled,     // half a second after its window is painted
    Trainer,     // the trainer itself, the moment its main window is painted
};
constexpr const char* kFirstSoundNames[] = {"start-up", "painted", "reached", "settled", "trainer"};

// The process of a first sound: this program, or for the trainer's own the start-up
// bench's trainer in the data folder.
std::vector<std::string> firstSoundProcess(const QString& tonePath, FirstSound when) {
    if (when == FirstSound::Trainer)
        return {"sh",
                "-c",
                R"(cd "$1" && exec "$2" --linger=1500 --play="$3")",
                "sh",
                LUMINA_DATA_DIR,
                LUMINA_STARTUP_TRAINER,
                tonePath.toStdString()};
    return {QCoreApplication::applicationFilePath().toStdString(), "--first-sound",
            tonePath.toStdString(), kFirstSoundNames[int(when)]};
}

// The child's side of a first sound: a fresh player, a window painted unless the sound is
// asked for at start-up, then one play, whose moment goes to the standard output.
int playFirstSound(const QString& tonePath, FirstSound when) {
    tk::PulseSoundPlayer player;
    QWidget window;
    if (when != FirstSound::AtStartUp) {
        window.resize(100, 100);
        window.show();
        while (!window.windowHandle() || !window.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        window.repaint();
        QCoreApplication::processEvents();
    }
    if (when == FirstSound::Reached) runEventsFor(150ms);
    if (when == FirstSound::Settled) runEventsFor(500ms);
    std::printf("%lld\n", nanosecondsNow());
    std::fflush(stdout);
    player.play(tonePath);
    runEventsFor(1000ms);
    return 0;
}

// The delay of the first sound of a fresh process of this program, or nothing when none
// arrives.
std::optional<double> firstSoundDelay(const lumina::nullsink::Server& server,
                                      const Recorder& recorder, const QString& tonePath,
                                      FirstSound when) {
    if (!waitForQuiet(recorder)) return std::nullopt;
    const std::size_t from = recorder.size();
    Child child(firstSoundProcess(tonePath, when), server.clientEnvironment(),
                Child::Pipes{.output = true}, "/dev/null");
    const auto deadline = Clock::now() + 5s;
    std::optional<Clock::time_point> arrived;
    for (std::size_t searched = from; !arrived && Clock::now() < deadline;) {
        runEventsFor(1ms);
        const std::size_t end = recorder.size();
        const std::vector<std::int16_t> fresh = recorder.samples(searched, end);
        if (const auto loud = lumina::nullsink::firstAbove(fresh, 0, kLoud))
            arrived = recorder.arrival(searched + *loud);
        searched = std::max(searched, end);
    }
    char line[64] = {};
    const ssize_t count = ::read(child.output(), line, sizeof line - 1);
    if (!arrived || count <= 0) return std::nullopt;
    const Clock::time_point called{std::chrono::nanoseconds(std::atoll(line))};
    return milliseconds(*arrived - called);
}

// Every figure on one server, printed under its name; false when it could not be measured.
bool measureOn(lumina::nullsink::ServerKind kind, int runs, const tk::MonoSound& tone,
               const QString& tonePath, const QString& voicePath) {
    std::printf("\n== %s ==\n", lumina::nullsink::nameOf(kind));
    lumina::nullsink::Server server(kind);
    if (!server.running()) {
        std::fprintf(stderr, "no sound server: %s\n", qPrintable(server.failure()));
        return false;
    }
    std::printf("%s\n", qPrintable(serverName(server)));
    server.serveThisProcess();
    Recorder recorder(server);
    if (!recorder.waitUntilRunning(5s)) {
        std::fprintf(stderr, "parec delivers nothing from the null sink\n");
        return false;
    }

    tk::PulseSoundPlayer player;
    lumina::nullsink::RawPlayback floor(server, kToneRate, 10);
    std::unique_ptr<Child> paplay;
    runEventsFor(1500ms); // the player contacts the server; pacat opens its stream

    std::vector<double> playerDelays, slowDelays, paplayDelays, floorDelays, playCalls, slowCalls,
        otherCalls;
    int lost = 0;
    for (int run = 0; run < runs; ++run) {
        const auto played = delayOf(
            recorder, [&] { player.play(tonePath); }, playCalls);
        const auto spawned = delayOf(
            recorder, [&] { paplay = startPaplay(server, tonePath); }, otherCalls);
        const auto written = delayOf(
            recorder, [&] { floor.write(tone.samples); }, otherCalls);
        const auto slowed = delayOf(
            recorder, [&] { player.play(voicePath, tk::Pace::Slow); }, slowCalls);
        player.play(voicePath + QStringLiteral(".missing"));
        if (played && spawned && written && slowed) {
            playerDelays.push_back(*played);
            slowDelays.push_back(*slowed);
            paplayDelays.push_back(*spawned);
            floorDelays.push_back(*written);
        } else {
            ++lost;
        }
    }
    if (playerDelays.empty()) {
        std::fprintf(stderr, "no run heard all three sounds\n");
        return false;
    }

    std::printf("delay from the call to the first loud sample at the null sink's monitor:\n");
    report("floor: raw stream opened ahead (pacat)", floorDelays);
    report("baseline: paplay started at the call", paplayDelays);
    report("the player: play()", playerDelays);
    report("the player: play() slowly, a voice of 4 s", slowDelays);
    std::printf("ratio player/paplay baseline: p50 %.2f  p99 %.2f\n",
                percentile(playerDelays, 0.5) / percentile(paplayDelays, 0.5),
                percentile(playerDelays, 0.99) / percentile(paplayDelays, 0.99));
    std::printf("goal, for play() and play() slowly: p99 <= 10 ms, or <= 1.5 x the floor's p99 "
                "(%.1f ms)\n",
                1.5 * percentile(floorDelays, 0.99));
    std::printf("time for play() to return: p50 %.2f ms  p99 %.2f ms\n", percentile(playCalls, 0.5),
                percentile(playCalls, 0.99));
    std::printf("time for play() slowly to return: p50 %.2f ms  p99 %.2f ms\n",
                percentile(slowCalls, 0.5), percentile(slowCalls, 0.99));
    if (lost) std::printf("runs lost (a sound not heard within 2 s): %d\n", lost);

    const std::pair<FirstSound, const char*> firstSounds[] = {
        {FirstSound::AtStartUp, "asked for as the player is made, before any window"},
        {FirstSound::WhenPainted, "asked for the moment the window is painted"},
        {FirstSound::Reached, "asked for 150 ms after that (the quickest hand)"},
        {FirstSound::Settled, "asked for half a second after that"},
        {FirstSound::Trainer, "the trainer itself, the moment its window is painted"},
    };
    std::vector<double> firstDelays[std::size(firstSounds)];
    int firstLost = 0;
    for (int run = 0; run < std::min(runs, kFirstSoundRuns); ++run) {
        for (std::size_t i = 0; i < std::size(firstSounds); ++i) {
            if (const auto delay =
                    firstSoundDelay(server, recorder, tonePath, firstSounds[i].first))
                firstDelays[i].push_back(*delay);
            else
                ++firstLost;
        }
    }
    std::printf("the first sound of a fresh process (same goal once the window shows):\n");
    for (std::size_t i = 0; i < std::size(firstSounds); ++i)
        if (!firstDelays[i].empty()) report(firstSounds[i].second, firstDelays[i]);
    if (firstLost) std::printf("first sounds lost: %d\n", firstLost);
    return true;
}

// How often each thread of process `pid` has been switched to so far: each a wake-up.
std::map<QString, long long> switchesOf(int pid) {
    std::map<QString, long long> tasks;
    for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(task));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches") ||
                line.startsWith("nonvoluntary_ctxt_switches"))
                tasks[task] += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return tasks;
}

// The wake-ups of each of `pids` over the same `span`, each after its program's name,
// counting the threads that live through it.
std::string wakeUpsOver(const std::vector<int>& pids, std::chrono::milliseconds span) {
    std::vector<std::map<QString, long long>> before;
    for (const int pid : pids)
        before.push_back(switchesOf(pid));
    std::this_thread::sleep_for(span);
    std::string counts;
    for (std::size_t i = 0; i < pids.size(); ++i) {
        long long count = 0;
        for (const auto& [task, switches] : switchesOf(pids[i]))
            if (before[i].count(task)) count += switches - before[i].at(task);
        QFile name(QStringLiteral("/proc/%1/comm").arg(pids[i]));
        name.open(QIODevice::ReadOnly);
        counts += (counts.empty() ? "" : ", ") + name.readAll().trimmed().toStdString() + " " +
                  std::to_string(count);
    }
    return counts;
}

constexpr auto kIdleSpan = 5s;
// Both servers stop an output that nothing has played to for five seconds.
constexpr auto kOutputStops = 6s;

// The child's side of an idle player: one sound, then the player waits, the process asleep.
int idleAfterASound(const QString& tonePath) {
    tk::PulseSoundPlayer player;
    player.play(tonePath);
    std::this_thread::sleep_for(1s); // the sound plays out and its stream is paused
    std::printf("idle\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(kOutputStops + 2 * kIdleSpan);
    return 0;
}

// The wake-ups of an idle player and of its server's processes, on a server of its own with
// no recorder to keep its output running: first the server alone, then beside a process
// whose player has played a sound and kept its streams.
void measureIdle(lumina::nullsink::ServerKind kind, const QString& tonePath) {
    lumina::nullsink::Server server(kind);
    if (!server.running()) return;
    const std::vector<int> serverProcesses = server.processes();
    std::this_thread::sleep_for(kOutputStops);
    const std::string alone = wakeUpsOver(serverProcesses, kIdleSpan);
    Child child(
        {QCoreApplication::applicationFilePath().toStdString(), "--idle", tonePath.toStdString()},
        server.clientEnvironment(), Child::Pipes{.output = true}, "/dev/null");
    char line[16] = {};
    if (::read(child.output(), line, sizeof line - 1) <= 0) return;
    std::this_thread::sleep_for(kOutputStops);
    std::vector<int> processes = serverProcesses;
    processes.insert(processes.begin(), child.pid());
    const std::string beside = wakeUpsOver(processes, kIdleSpan);
    std::printf("wake-ups in %lld s of an idle player's process (first) once its sound has "
                "played, and of the server's:\n  %s\n  with no client: %s\n",
                (long long)std::chrono::seconds(kIdleSpan).count(), beside.c_str(), alone.c_str());
}

bool writeSound(const QString& path, const tk::MonoSound& sound) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(tk::encodeWav(sound)) >= 0) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc >= 3 && std::string(argv[1]) == "--idle")
        return idleAfterASound(QString::fromLocal8Bit(argv[2]));
    if (argc >= 4 && std::string(argv[1]) == "--first-sound") {
        const auto when = std::ranges::find(kFirstSoundNames, std::string_view(argv[3]));
        return playFirstSound(QString::fromLocal8Bit(argv[2]),
                              FirstSound(when - std::begin(kFirstSoundNames)));
    }
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;

    const tk::MonoSound tone = lumina::nullsink::tones(kToneRate, {{1000, 0.05}});
    QTemporaryDir folder;
    const QString tonePath = folder.filePath(QStringLiteral("onset.wav"));
    const QString voicePath = folder.filePath(QStringLiteral("voice.wav"));
    if (!writeSound(tonePath, tone) ||
        !writeSound(voicePath, lumina::nullsink::tones(kToneRate, {{1000, 4.0}})))
        return 1;
    int failures = 0;
    for (const lumina::nullsink::ServerKind kind : lumina::nullsink::kServerKinds) {
        failures += !measureOn(kind, runs, tone, tonePath, voicePath);
        measureIdle(kind, tonePath);
    }
    return failures ? 1 : 0;
}
