// Hearing what the program plays: a private PulseAudio server whose one output is a null
// sink, a recorder of that sink's monitor that notes when each sample arrived, a raw
// playback stream to compare with, test tones and tone measures.
//
// Each server lives in a temporary folder of its own (socket, runtime folder, home), so it
// runs as root in CI, beside a desktop's own sound server, and several at once.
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

class Server {
public:
    // The sink every stream of the server plays to.
    static constexpr const char* kSink = "test";

    // Starts the server and waits, at most ten seconds, until it answers.
    Server();
    ~Server();
    bool running() const { return failure_.isEmpty(); }
    // Why the server is not running: the program is missing, or its own log.
    const QString& failure() const { return failure_; }
    // Points the PulseAudio clients of this process, the player among them, at this
    // server. Must come before the process first plays a sound: a process connects once.
    void serveThisProcess() const;
    // The environment of a client process such as parec.
    std::vector<std::string> clientEnvironment() const;

private:
    bool waitUntilAnswering();
    QString path(const char* name) const;

    QTemporaryDir folder_;
    std::unique_ptr<Child> daemon_;
    QString failure_;
};

// What reaches the null sink, as mono 16-bit samples at kRate, read as they arrive.
class Recorder {
public:
    static constexpr int kRate = 48000;

    explicit Recorder(const Server& server);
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
