// Hearing what the program plays: a private sound server, PulseAudio or PipeWire with its
// PulseAudio service, whose one output is a null sink, a recorder of that sink's monitor that notes
// when each sample arrived, a raw playback stream to compare with, test tones and tone measures.
//
// Each server lives in a temporary folder of its own (socket, runtime folder, home, and for
// PipeWire a D-Bus session bus), so it runs as root in CI, beside a desktop's own sound
// server, and several at once.
#pragma once

#include "sound/pcm.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace lumina::nullsink {

using Clock = std::chrono::steady_clock;

// A child process, optionally with pipes to its standard input and from its standard output;
// its standard error goes to a log file. Ended with SIGTERM (SIGKILL if it lingers).
class Child {
public:
    struct Pipes {
        bool input = false;
        bool output = false;
    };
    Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
          Pipes pipes, const std::string& logPath);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    int pid() const { return pid_; }
    bool hasExited();
    // Closes its input, ends it and waits for it; its output stays readable to the end.
    void end();
    int input() const { return input_; }
    int output() const { return output_; }

private:
    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

// The sound servers Debian ships, both spoken to through the PulseAudio protocol.
enum class ServerKind { PulseAudio, PipeWire };
constexpr ServerKind kServerKinds[] = {ServerKind::PulseAudio, ServerKind::PipeWire};
const char* nameOf(ServerKind kind);

class Server {
public:
    // The sink every stream of the server plays to.
    static constexpr const char* kSink = "test";

    // Starts the server and waits, at most ten seconds, until it answers.
    explicit Server(ServerKind kind);
    ~Server();
    ServerKind kind() const { return kind_; }
    // The socket of its PulseAudio protocol.
    std::string socket() const;
    bool running() const { return failure_.isEmpty(); }
    // Whether its programs are missing (scripts/install-packages installs them).
    bool missing() const { return missing_; }
    // Why the server is not running: a program is missing, or the server's own log.
    const QString& failure() const { return failure_; }
    // Points the PulseAudio clients of this process, the player among them, at this
    // server. Must come before the process first plays a sound: a process connects once.
    void serveThisProcess() const;
    // The environment of a client process such as parec.
    std::vector<std::string> clientEnvironment() const;
    // Its processes: the server itself and, for PipeWire, its session manager, its
    // PulseAudio service and their bus.
    std::vector<int> processes() const;
    // Stops the process that speaks to the clients, as a server hung on something else
    // would, and lets it go on.
    void freeze() const;
    void thaw() const;

private:
    std::vector<std::string> pulseAudio();
    std::vector<std::string> pipeWire();
    bool waitUntilAnswering();
    int protocolProcess() const;
    QString path(const char* name) const;

    ServerKind kind_;
    QTemporaryDir folder_;
    std::unique_ptr<Child> daemon_;
    bool missing_ = false;
    QString failure_;
};

// What reaches the null sink, as mono 16-bit samples at kRate, read as they arrive.
class Recorder {
public:
    static constexpr int kRate = 48000;

    // Reads in fragments of `latencyMs`: the shorter, the closer each sample's noted arrival
    // to the moment it was played, the longer, the less is lost when the reader waits for
    // the processor.
    explicit Recorder(const Server& server, int latencyMs = 1);
    ~Recorder();
    // Whether the monitor delivers within `timeout`.
    bool waitUntilRunning(std::chrono::milliseconds timeout) const;
    std::size_t size() const;
    std::vector<std::int16_t> samples(std::size_t from, std::size_t to) const;
    // When the sample at `index` (< size()) arrived, from the time of the read that brought
    // it and its place in that read.
    Clock::time_point arrival(std::size_t index) const;

private:
    struct Read {
        std::size_t end;
        Clock::time_point time;
    };
    void readLoop();

    std::unique_ptr<Child> parec_;
    mutable std::mutex mutex_;
    std::vector<std::int16_t> samples_;
    std::vector<Read> reads_;
    std::thread reader_;
};

// A playback stream opened ahead (pacat reading raw mono 16-bit samples from a pipe), so
// that writing to it starts a sound with no more delay than the server's own.
class RawPlayback {
public:
    RawPlayback(const Server& server, int sampleRate, int latencyMs);
    void write(const std::vector<std::int16_t>& samples);

private:
    std::unique_ptr<Child> pacat_;
};

// A sound of consecutive parts, each a sine tone (or silence at 0 Hz) at half full scale.
struct TonePart {
    double hz;
    double seconds;
};
tk::MonoSound tones(int sampleRate, const std::vector<TonePart>& parts);

// The amplitude of the `hz` component of `samples` in sample units, measured through a
// Hann window so that a neighbouring tone leaks little into it.
double toneAmplitude(std::span<const std::int16_t> samples, double hz, int sampleRate);

// The root mean square of what is left of `samples` without its `hz` component.
double residualRms(std::span<const std::int16_t> samples, double hz, int sampleRate);

// The first index at or after `from` whose sample has a magnitude above `level`.
std::optional<std::size_t> firstAbove(const std::vector<std::int16_t>& samples, std::size_t from,
                                      int level);

} // namespace lumina::nullsink
