/*
 * Runs a private sound server in a temporary folder, plays to it, and records and measures what
 * comes out. Server starts its daemon as a Child and polls the socket until a connection succeeds;
 * Recorder and RawPlayback then start client programs with that server's client environment and
 * exchange raw 16-bit samples with them over pipes. Recorder's thread appends samples and read
 * times under a mutex, which the query methods take too. The tone functions at the end need no
 * server: they make test signals and measure recorded ones.
 */
#include "bench/nullsink.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <numbers>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumina::nullsink {

namespace {

using namespace std::chrono_literals;

// The current environment with `changes` ("NAME=value" sets, "NAME" removes).
std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
    // An entry without '=' is its own name, as substr then takes the whole string. So the change
    // "PULSE_SERVER" matches the entry "PULSE_SERVER=unix:...".
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string name = nameOf(*entry);
        // Variables to be set are dropped here as well as those to be removed, or a set one would
        // appear twice once its new value is appended.
        if (std::none_of(changes.begin(), changes.end(),
                         [&](const std::string& change) { return nameOf(change) == name; }))
            result.emplace_back(*entry);
    }
    for (const std::string& change : changes)
        if (change.find('=') != std::string::npos) result.push_back(change);
    return result;
}

// The pointers lead into the strings' own buffers, so `strings` must stay alive and unchanged
// while they are in use. The closing null marks the end of the list for posix_spawnp.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& string : strings)
        pointers.push_back(string.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Makes a real connection rather than looking for the socket file, which may exist with nobody
// listening on it.
bool acceptsConnections(const QString& socketPath) {
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path has a fixed size. A path that just fills it is refused too, which leaves room for
    // the closing zero that the initialisation of `address` put there.
    if (std::size_t(path.size()) >= sizeof address.sun_path) return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected =
        ::connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socketFd);
    return connected;
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

// A failed start throws nothing: pid_ stays -1, and callers ask started(). `arguments` must not be
// empty, since its first entry is the program to look up in PATH.
Child::Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
             Pipes pipes, const std::string& logPath) {
    int inputPipe[2] = {-1, -1};
    int outputPipe[2] = {-1, -1};
    // O_CLOEXEC keeps these ends out of other child processes, where a stray copy of a write end
    // would hold back the end of file. The copies dup2 makes for this child don't carry the flag.
    if (pipes.input && ::pipe2(inputPipe, O_CLOEXEC) != 0) return;
    if (pipes.output && ::pipe2(outputPipe, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipes.input)
        posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (pipes.output)
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    // posix_spawnp wants pointers to writable characters, hence the copies. The temporary pointer
    // lists in the call live until it returns.
    std::vector<std::string> argumentCopy = arguments;
    std::vector<std::string> environmentCopy = environment;
    pid_t pid = -1;
    const int failed =
        posix_spawnp(&pid, argumentCopy[0].c_str(), &actions, nullptr,
                     pointersTo(argumentCopy).data(), pointersTo(environmentCopy).data());
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies of these ends. If the parent kept the write end of the output
    // pipe, reading output_ would never reach end of file after the child is gone.
    for (int end : {inputPipe[0], outputPipe[1]})
        if (end >= 0) ::close(end);
    input_ = inputPipe[1];
    output_ = outputPipe[0];
    if (!failed) pid_ = pid;
}

Child::~Child() {
    end();
    if (output_ >= 0) ::close(output_);
}

// Closing the input comes first because the PipeWire shell ignores SIGTERM and shuts down on the
// end of its input. A second call does nothing, as both input_ and pid_ are -1 by then.
void Child::end() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    // kill() takes 0 and -1 as whole groups of processes, so it must not be reached without a real
    // pid.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + 3s;
    // With WNOHANG, 0 means the child is still running. It gets three seconds, then SIGKILL and a
    // blocking wait, which leaves no zombie.
    while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    pid_ = -1;
}

// Finding the child ended also reaps it, after which the system may reuse its number. pid_ is
// therefore forgotten, and started() is false from then on.
bool Child::hasExited() {
    if (pid_ <= 0) return true;
    if (::waitpid(pid_, nullptr, WNOHANG) == 0) return false;
    pid_ = -1;
    return true;
}

const char* nameOf(ServerKind kind) {
    return kind == ServerKind::PulseAudio ? "PulseAudio" : "PipeWire";
}

// Failure is reported through failure_, not thrown: callers check running(), and missing() tells
// absent programs from a server that did not start.
Server::Server(ServerKind kind)
    : kind_(kind), folder_(QDir::tempPath() + QStringLiteral("/lumina-sound-XXXXXX")) {
    const std::vector<const char*> programs =
        kind == ServerKind::PulseAudio
            ? std::vector{"pulseaudio"}
            : std::vector{"pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon"};
    for (const char* program : programs) {
        if (QStandardPaths::findExecutable(QString::fromUtf8(program)).isEmpty()) {
            failure_ = QString::fromUtf8(program) + QStringLiteral(" is not installed");
            missing_ = true;
            return;
        }
    }
    // The servers refuse a runtime folder that others may enter.
    QDir(folder_.path()).mkpath(QStringLiteral("run"));
    // This folder serves as both HOME and XDG_CONFIG_HOME, so PipeWire finds there the
    // configuration that pipeWire() writes.
    QDir(folder_.path()).mkpath(QStringLiteral("home"));
    ::chmod(QFile::encodeName(path("run")).constData(), 0700);
    // Nothing of the user's own session: no bus to register on, no display to publish to.
    const std::vector<std::string> environment = environmentWith(
        {"HOME=" + utf8(path("home")), "XDG_RUNTIME_DIR=" + utf8(path("run")),
         "XDG_CONFIG_HOME=" + utf8(path("home")), "PULSE_SERVER", "DBUS_SESSION_BUS_ADDRESS",
         "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_REMOTE", "DISPLAY", "WAYLAND_DISPLAY"});
    const bool pulse = kind == ServerKind::PulseAudio;
    // Only PipeWire gets an input pipe, because its shell waits for that pipe to close; PulseAudio
    // is ended by SIGTERM alone.
    daemon_ = std::make_unique<Child>(pulse ? pulseAudio() : pipeWire(), environment,
                                      Child::Pipes{.input = !pulse}, utf8(path("server.log")));
    if (!waitUntilAnswering()) {
        QFile log(path("server.log"));
        log.open(QIODevice::ReadOnly);
        // The prefix keeps failure_ from being empty even when the log is, so running() is false
        // in any case.
        failure_ = QString::fromUtf8(nameOf(kind)) + QStringLiteral(" did not start: ") +
                   QString::fromUtf8(log.readAll());
        daemon_.reset();
    }
}

// Should its owner die without ending it, the server ends itself ten seconds after its last
// client, the owner's recorder, is gone.
std::vector<std::string> Server::pulseAudio() {
    // With -n no default script is read, so the modules listed here are the only ones loaded at
    // startup.
    return {"pulseaudio", "--daemonize=no", "-n", "--use-pid-file=no", "--exit-idle-time=10",
            "--disallow-exit", "--realtime=no", "--no-cpu-limit", "--log-target=stderr",
            "--load=module-null-sink rate=48000 sink_name=" + std::string(kSink),
            // As on a desktop: an output that nothing plays to stops after five seconds.
            "--load=module-suspend-on-idle",
            "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket()};
}

// PipeWire as a desktop runs it: the server, its session manager and its PulseAudio service,
// on a session bus of their own, the null sink made by the server's own configuration. A
// shell holds them and ends them all once its input closes: when its owner ends it, or dies.
std::vector<std::string> Server::pipeWire() {
    QDir(path("home")).mkpath(QStringLiteral("pipewire/pipewire.conf.d"));
    QFile sink(path("home/pipewire/pipewire.conf.d/null-sink.conf"));
    if (sink.open(QIODevice::WriteOnly))
        sink.write(QByteArray("context.objects = [ { factory = adapter args = {\n"
                              "  factory.name = support.null-audio-sink node.name = ") +
                   kSink +
                   " media.class = Audio/Sink\n"
                   "  audio.position = [ FL FR ] audio.rate = 48000 } } ]\n");
    // Each step waits for the socket the next one needs, up to about ten seconds (1000 sleeps of
    // 0.01 s). The trap comes after the programs are started because an ignored signal is
    // inherited: set earlier, it would make them ignore the kill below. It keeps the shell alive
    // through the SIGTERM of Child::end(), so that it can still kill its children and wait for
    // them.
    const char* script = R"(cd "$XDG_RUNTIME_DIR"
appears() { for i in $(seq 1000); do [ -S "$1" ] && return; sleep 0.01; done; }
dbus-daemon --session --nofork --nopidfile --address="unix:path=$PWD/bus" & bus=$!
export DBUS_SESSION_BUS_ADDRESS="unix:path=$PWD/bus"
appears bus
pipewire & core=$!
appears pipewire-0
wireplumber & session=$!
pipewire-pulse & pulse=$!
trap '' TERM
read -r line
kill $pulse $session $core $bus
wait)";
    return {"sh", "-c", script};
}

// The members go after this body, in reverse order of declaration: daemon_ is ended while folder_,
// which holds its sockets and log, still exists.
Server::~Server() {
    thaw(); // a stopped process would not end
}

// Gives up early when the daemon has exited, so a server that fails at once does not cost the full
// ten seconds.
bool Server::waitUntilAnswering() {
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
        if (!daemon_->started() || daemon_->hasExited()) return false;
        if (acceptsConnections(QString::fromStdString(socket()))) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// PulseAudio is told this path in pulseAudio(); PipeWire's service makes pulse/native under its
// runtime folder, which is "run".
std::string Server::socket() const {
    return utf8(path(kind_ == ServerKind::PulseAudio ? "native" : "run/pulse/native"));
}

QString Server::path(const char* name) const {
    return folder_.filePath(QString::fromUtf8(name));
}

void Server::serveThisProcess() const {
    qputenv("PULSE_SERVER", QByteArray::fromStdString("unix:" + socket()));
    qputenv("PULSE_COOKIE", QFile::encodeName(path("cookie")));
}

std::vector<std::string> Server::clientEnvironment() const {
    return environmentWith({"PULSE_SERVER=unix:" + socket(), "PULSE_COOKIE=" + utf8(path("cookie")),
                            "HOME=" + utf8(path("home"))});
}

std::vector<int> Server::processes() const {
    if (!daemon_) return {};
    if (kind_ == ServerKind::PulseAudio) return {daemon_->pid()};
    // The shell's children.
    std::vector<int> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        // A process may end between the listing and this open; it is then passed over.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // pid (name) state ppid ...: the name may hold spaces, not a closing parenthesis
        // followed by one.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // For "12 (a b) S 7 7" the cut leaves "S 7 7": fields[1] is the parent, 7, and process 12
        // is taken if the shell's pid is 7.
        if (fields.size() > 1 && fields[1].toInt() == daemon_->pid())
            children.push_back(entry.toInt());
    }
    return children;
}

// PipeWire's PulseAudio service notes its process in its runtime folder.
int Server::protocolProcess() const {
    // For PipeWire, daemon_ is the shell, which serves no client, so its pid would be of no use to
    // freeze(). Without a noted pid the result is -1, which freeze() and thaw() ignore.
    if (kind_ == ServerKind::PulseAudio) return daemon_ ? daemon_->pid() : -1;
    QFile noted(path("run/pulse/pid"));
    return noted.open(QIODevice::ReadOnly) ? noted.readAll().trimmed().toInt() : -1;
}

void Server::freeze() const {
    if (const int pid = protocolProcess(); pid > 0) ::kill(pid, SIGSTOP);
}

// SIGCONT does not disturb a process that isn't stopped, so the destructor can call this whether
// or not freeze() came before.
void Server::thaw() const {
    if (const int pid = protocolProcess(); pid > 0) ::kill(pid, SIGCONT);
}

Recorder::Recorder(const Server& server, int latencyMs) {
    const std::vector<std::string> arguments = {"parec",
                                                std::string("--device=") + Server::kSink +
                                                    ".monitor",
                                                "--raw",
                                                "--format=s16le",
                                                "--channels=1",
                                                "--rate=" + std::to_string(kRate),
                                                "--latency-msec=" + std::to_string(latencyMs)};
    parec_ = std::make_unique<Child>(arguments, server.clientEnvironment(),
                                     Child::Pipes{.output = true}, "/dev/null");
    // If parec did not start there is no thread: size() stays 0 and waitUntilRunning() returns
    // false at its timeout.
    if (parec_->started()) reader_ = std::thread([this] { readLoop(); });
}

Recorder::~Recorder() {
    parec_->end(); // the pipe from it runs dry, which ends the read loop
    // A thread that was never started must not be joined, and one still joinable when destroyed
    // would terminate the program.
    if (reader_.joinable()) reader_.join();
}

void Recorder::readLoop() {
    std::vector<char> buffer(65536);
    std::size_t carried = 0; // a byte of a sample split between two reads
    for (;;) {
        // One byte of the buffer is kept free for the carried one. With 1 byte carried and 4 read,
        // bytes is 5: two samples are stored and buffer[4] moves to the front for the next read.
        const ssize_t count = ::read(parec_->output(), buffer.data() + carried, buffer.size() - 1);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        // Taken before the lock, so that waiting for a query to finish does not make the samples
        // look later.
        const Clock::time_point now = Clock::now();
        const std::size_t bytes = carried + std::size_t(count);
        const std::size_t whole = bytes / 2;
        {
            const std::lock_guard lock(mutex_);
            for (std::size_t i = 0; i < whole; ++i)
                samples_.push_back(std::int16_t(std::uint8_t(buffer[2 * i]) |
                                                (std::uint8_t(buffer[2 * i + 1]) << 8)));
            // `end` is the total number of samples after this read, so reads_ is in ascending
            // order, as the binary search in arrival() requires.
            reads_.push_back({samples_.size(), now});
        }
        carried = bytes % 2;
        if (carried) buffer[0] = buffer[bytes - 1];
    }
}

bool Recorder::waitUntilRunning(std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (size() > 0) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

std::size_t Recorder::size() const {
    const std::lock_guard lock(mutex_);
    return samples_.size();
}

// Returns a copy, since samples_ may be reallocated by the reader once the lock is released. `to`
// is cut to what has arrived, and an empty or reversed range gives an empty vector.
std::vector<std::int16_t> Recorder::samples(std::size_t from, std::size_t to) const {
    const std::lock_guard lock(mutex_);
    to = std::min(to, samples_.size());
    return from < to ? std::vector<std::int16_t>(samples_.begin() + std::ptrdiff_t(from),
                                                 samples_.begin() + std::ptrdiff_t(to))
                     : std::vector<std::int16_t>();
}

Clock::time_point Recorder::arrival(std::size_t index) const {
    const std::lock_guard lock(mutex_);
    // Finds the first read whose end lies past `index`, the one that brought the sample. With
    // reads ending at 480 and 960, index 900 falls in the second; 59 samples follow it there, so
    // it is dated 1229 microseconds before that read. `index` must be below size(), or there is no
    // such read.
    const auto read = std::upper_bound(reads_.begin(), reads_.end(), index,
                                       [](std::size_t i, const Read& r) { return i < r.end; });
    const std::size_t later = read->end - 1 - index;
    return read->time - std::chrono::microseconds(later * 1'000'000 / kRate);
}

RawPlayback::RawPlayback(const Server& server, int sampleRate, int latencyMs) {
    const std::vector<std::string> arguments = {"pacat",
                                                "--playback",
                                                std::string("--device=") + Server::kSink,
                                                "--raw",
                                                "--format=s16le",
                                                "--channels=1",
                                                "--rate=" + std::to_string(sampleRate),
                                                "--latency-msec=" + std::to_string(latencyMs)};
    pacat_ = std::make_unique<Child>(arguments, server.clientEnvironment(),
                                     Child::Pipes{.input = true}, "/dev/null");
}

void RawPlayback::write(const std::vector<std::int16_t>& samples) {
    QByteArray bytes;
    for (std::int16_t sample : samples) {
        // Low byte first, as the s16le format given to pacat demands, whatever the byte order of
        // the machine: -2 becomes fe ff.
        bytes.append(char(sample & 0xff));
        bytes.append(char((sample >> 8) & 0xff));
    }
    for (qsizetype at = 0; at < bytes.size();) {
        // A pipe may take only part of what is offered, so the loop goes on from `at`. It blocks
        // while the pipe is full; on an error the rest of the sound is dropped.
        const ssize_t count = ::write(pacat_->input(), bytes.constData() + at, bytes.size() - at);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        at += count;
    }
}

tk::MonoSound tones(int sampleRate, const std::vector<TonePart>& parts) {
    tk::MonoSound sound{sampleRate, {}};
    for (const TonePart& part : parts) {
        // Rounded, because a product just under a whole number would otherwise lose a sample. Each
        // part counts `i` from 0, so its sine starts at phase zero.
        const auto count = std::size_t(std::lround(part.seconds * sampleRate));
        for (std::size_t i = 0; i < count; ++i)
            sound.samples.push_back(std::int16_t(std::lround(
                16384 * std::sin(2 * std::numbers::pi * part.hz * double(i) / sampleRate))));
    }
    return sound;
}

namespace {

// The sine and cosine parts of the `hz` component, each as an amplitude.
std::pair<double, double> toneParts(std::span<const std::int16_t> samples, double hz,
                                    int sampleRate) {
    double sine = 0, cosine = 0, weights = 0;
    const double n = double(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Hann weight: 0 at the first sample, 1 in the middle, falling towards 0 again at the end.
        const double weight = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / n);
        const double phase = 2 * std::numbers::pi * hz * double(i) / sampleRate;
        sine += weight * samples[i] * std::sin(phase);
        cosine += weight * samples[i] * std::cos(phase);
        weights += weight;
    }
    // A sine multiplied by itself averages one half, so a tone of amplitude A sums to about A / 2
    // times the weights; the factor 2 restores A.
    return {2 * sine / weights, 2 * cosine / weights};
}

} // namespace

double toneAmplitude(std::span<const std::int16_t> samples, double hz, int sampleRate) {
    if (samples.empty()) return 0;
    const auto [sine, cosine] = toneParts(samples, hz, sampleRate);
    // Combining both parts makes the result independent of the tone's phase: parts of 3 and 4 give
    // 5.
    return std::hypot(sine, cosine);
}

double residualRms(std::span<const std::int16_t> samples, double hz, int sampleRate) {
    if (samples.empty()) return 0;
    const auto [sine, cosine] = toneParts(samples, hz, sampleRate);
    double sum = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double phase = 2 * std::numbers::pi * hz * double(i) / sampleRate;
        // Subtracts the tone as fitted over the whole span. A steady tone leaves little, while a
        // gap or a jump in phase does not match the fit and raises the result.
        const double rest = samples[i] - sine * std::sin(phase) - cosine * std::cos(phase);
        sum += rest * rest;
    }
    return std::sqrt(sum / double(samples.size()));
}

std::optional<std::size_t> firstAbove(const std::vector<std::int16_t>& samples, std::size_t from,
                                      int level) {
    // The comparison is strict, so a sample exactly at `level` doesn't count, and a `from` past
    // the end finds nothing.
    for (std::size_t i = from; i < samples.size(); ++i)
        if (std::abs(int(samples[i])) > level) return i;
    return std::nullopt;
}

} // namespace lumina::nullsink
