#include "platform/sound_pulse.h"

#include "platform/file_reader.h"
#include "platform/pulse_wire.h"

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tk {

namespace {

using pulse::CommandReader;
using pulse::CommandWriter;

// The stream's buffer: the client's own thread refills it, so it need not ride out a busy
// window thread.
constexpr int kBufferMs = 100;
// The longest command the client accepts from a server: its replies are some dozens of
// bytes, and the events it ignores some hundreds.
constexpr std::uint32_t kMaxIncoming = 64 * 1024;
// What the client holds for a server that does not read: a sound of several seconds and
// its commands. A server that falls further behind is left.
constexpr std::size_t kMaxOutgoing = 4 * 1024 * 1024;
// The longest audio packet: one block of the server's memory pool.
constexpr qsizetype kMaxAudioPacket = 64 * 1024;
constexpr std::uint32_t kNormalVolume = 0x10000;
constexpr std::uint32_t kServersChoice = 0xFFFFFFFF;
constexpr char kClientName[] = "Lumina";

enum Stream { kVoice, kWarning, kStreams };
constexpr const char* kStreamNames[kStreams] = {"voice", "warning"};

// A voice that cannot be read, or is no regular file or too large to be one, plays nothing.
QByteArray voiceFile(const QString& path) {
    return files::readFile(path, files::limits::kVoice, files::Extent::Whole).bytes;
}

pulse::SampleCode sampleCode(SampleFormat format) {
    switch (format) {
    case SampleFormat::UInt8:
        return pulse::kU8;
    case SampleFormat::Int16:
        return pulse::kS16LE;
    case SampleFormat::Int32:
        return pulse::kS32LE;
    case SampleFormat::Float:
        break;
    }
    return pulse::kFloat32LE;
}

// The speakers of a WAV file's channels, in the order WAV files hold them, as the server
// names them (mono; front left, right and centre; rear centre, left and right; low
// frequency; side left and right).
std::vector<std::uint8_t> speakers(int channels) {
    static const std::vector<std::uint8_t> kLayouts[] = {
        {0},          {1, 2},          {1, 2, 3},          {1, 2, 5, 6},
        {1, 2, 3, 5, 6}, {1, 2, 3, 7, 5, 6}, {1, 2, 3, 7, 4, 10, 11}, {1, 2, 3, 7, 5, 6, 10, 11},
    };
    return kLayouts[std::clamp(channels, 1, int(std::size(kLayouts))) - 1];
}

QString environment(const char* name) {
    return qEnvironmentVariable(name);
}

// Where the server's cookie may be, in the order libraries of its clients look.
std::vector<QString> cookiePaths() {
    if (const QString named = environment("PULSE_COOKIE"); !named.isEmpty()) return {named};
    const QString home = environment("HOME");
    const QString config = environment("XDG_CONFIG_HOME");
    std::vector<QString> paths;
    if (!config.isEmpty()) paths.push_back(config + QStringLiteral("/pulse/cookie"));
    if (!home.isEmpty()) {
        paths.push_back(home + QStringLiteral("/.config/pulse/cookie"));
        paths.push_back(home + QStringLiteral("/.pulse-cookie"));
    }
    return paths;
}

// The first cookie found, or none (zeros): a local server knows the client by the
// credentials the socket carries.
std::array<std::uint8_t, pulse::kCookieSize> readCookie(const std::vector<QString>& paths) {
    std::array<std::uint8_t, pulse::kCookieSize> cookie{};
    for (const QString& path : paths) {
        const QByteArray bytes =
            files::readFile(path, qsizetype(cookie.size()), files::Extent::Prefix).bytes;
        if (bytes.size() == qsizetype(cookie.size())) {
            std::memcpy(cookie.data(), bytes.constData(), cookie.size());
            break;
        }
    }
    return cookie;
}

// A connected socket to the first server that answers, or -1.
int connectToServer(const std::vector<std::string>& sockets) {
    for (const std::string& path : sockets) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) continue;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return fd;
        ::close(fd);
    }
    return -1;
}

} // namespace

std::vector<std::string> pulseServerSockets() {
    const QString listed = environment("PULSE_SERVER");
    std::vector<std::string> sockets;
    if (!listed.trimmed().isEmpty()) {
        for (QString entry : listed.split(QRegularExpression(QStringLiteral("\\s+")),
                                          Qt::SkipEmptyParts)) {
            // A "{machine}" before an address names the machine it is for.
            if (entry.startsWith(u'{')) entry = entry.mid(entry.indexOf(u'}') + 1);
            if (entry.startsWith(QLatin1String("unix:"))) entry = entry.mid(5);
            if (entry.startsWith(u'/')) sockets.push_back(entry.toStdString());
        }
        return sockets;
    }
    if (const QString runtime = environment("PULSE_RUNTIME_PATH"); !runtime.isEmpty())
        sockets.push_back((runtime + QStringLiteral("/native")).toStdString());
    if (const QString runtime = environment("XDG_RUNTIME_DIR"); !runtime.isEmpty())
        sockets.push_back((runtime + QStringLiteral("/pulse/native")).toStdString());
    sockets.push_back("/run/pulse/native");
    return sockets;
}

// The client: its thread's loop, the connection to the server and one playback stream per
// kind of sound. Sounds are handed over under a lock; everything else belongs to the thread.
class PulseClient {
public:
    PulseClient(std::vector<std::string> sockets, std::vector<QString> cookies)
        : sockets_(std::move(sockets)), cookies_(std::move(cookies)),
          wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    ~PulseClient() {
        if (socket_ >= 0) ::close(socket_);
        if (wake_ >= 0) ::close(wake_);
    }

    PulseClient(const PulseClient&) = delete;
    PulseClient& operator=(const PulseClient&) = delete;

    // From any thread: `sound` ends what `stream` plays and plays in its place.
    void ask(Stream stream, PcmSound sound) {
        {
            std::lock_guard lock(mutex_);
            asked_[stream] = std::move(sound);
        }
        wake();
    }

    // From any thread: the client's loop ends.
    void quit() {
        {
            std::lock_guard lock(mutex_);
            quitting_ = true;
        }
        wake();
    }

    // The client's thread: contacts the server, then serves sounds until told to quit.
    void run() {
        if (wake_ < 0) return; // no way to be told of sounds: all are silent
        connect();
        for (;;) {
            pollfd waiting[] = {{wake_, POLLIN, 0}, {socket_, POLLIN, 0}};
            if (!out_.empty()) waiting[1].events |= POLLOUT;
            if (::poll(waiting, std::size(waiting), -1) < 0 && errno != EINTR) return;
            if ((waiting[0].revents & POLLIN) && !takeAsked()) return;
            if (socket_ >= 0 && waiting[1].revents) receive();
            if (socket_ >= 0 && !out_.empty()) flush();
        }
    }

private:
    // One playback stream at a time for a kind of sound. Once the sound has been handed to
    // the server it is drained and the stream closed, so that an idle program holds none.
    struct Channel {
        enum class State { Idle, Creating, Open, Draining };
        State state = State::Idle;
        PcmSound sound;
        qsizetype written = 0;
        std::uint64_t requested = 0; // bytes the server asked for and has not had
        std::uint32_t tag = 0;       // of the create or drain that awaits its reply
        std::uint32_t index = 0;     // the stream's channel, once open
    };

    void wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    }

    // Starts the sounds asked for since the last look; false when the client is to quit.
    bool takeAsked() {
        std::uint64_t count;
        [[maybe_unused]] const ssize_t read = ::read(wake_, &count, sizeof count);
        std::optional<PcmSound> asked[kStreams];
        {
            std::lock_guard lock(mutex_);
            if (quitting_) return false;
            std::swap(asked, asked_);
        }
        for (int stream = 0; stream < kStreams; ++stream)
            if (asked[stream]) start(Stream(stream), std::move(*asked[stream]));
        return true;
    }

    std::uint32_t nextTag() { return tag_++; }

    void send(const std::vector<std::uint8_t>& bytes) {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
    }

    // Opens the connection and introduces the client; the server's answers come later,
    // and commands sent meanwhile wait in order behind them.
    bool connect() {
        socket_ = connectToServer(sockets_);
        if (socket_ < 0) return false;
        tag_ = 0;
        credentialsDue_ = true;
        authTag_ = nextTag();
        send(CommandWriter(pulse::kAuth, authTag_)
                 .u32(pulse::kProtocolVersion)
                 .arbitrary(readCookie(cookies_))
                 .packet());
        const std::pair<std::string_view, std::string_view> client[] = {
            {"application.name", kClientName}};
        send(CommandWriter(pulse::kSetClientName, nextTag()).properties(client).packet());
        return true;
    }

    void disconnect() {
        ::close(socket_);
        socket_ = -1;
        in_.clear();
        out_.clear();
        abandoned_.clear();
        for (Channel& channel : channels_)
            channel = {};
    }

    // Ends what `stream` plays and starts `sound` there; an empty sound only ends. With no
    // connection, contacts the server first; when none answers, the sound is silent.
    void start(Stream stream, PcmSound sound) {
        Channel& channel = channels_[stream];
        end(channel);
        if (sound.frames.isEmpty()) return;
        if (socket_ < 0 && !connect()) return;
        const PcmFormat format = sound.format;
        const std::uint8_t channels = std::uint8_t(format.channels);
        const std::pair<std::string_view, std::string_view> media[] = {
            {"media.name", kStreamNames[stream]}};
        channel.tag = nextTag();
        channel.state = Channel::State::Creating;
        channel.sound = std::move(sound);
        send(CommandWriter(pulse::kCreatePlaybackStream, channel.tag)
                 .sampleSpec(sampleCode(format.sample), channels, std::uint32_t(format.rate))
                 .channelMap(speakers(format.channels))
                 .u32(kServersChoice) // the sink: the server's default
                 .string(std::nullopt)
                 .u32(kServersChoice) // the longest buffer
                 .boolean(false)      // not started paused
                 .u32(std::uint32_t(format.bytesForMs(kBufferMs)))
                 .u32(kServersChoice) // the bytes buffered before playing starts
                 .u32(kServersChoice) // the least the server asks for
                 .u32(channel.tag)    // its own sync group, shared with no other stream
                 .volumes(channels, kNormalVolume)
                 // No remapping, remixing, fixed format, rate or channels; may move;
                 // no variable rate; not muted; no latency adjusting.
                 .boolean(false).boolean(false).boolean(false).boolean(false)
                 .boolean(false).boolean(false).boolean(false).boolean(false).boolean(false)
                 .properties(media)
                 // The volume above is not set; no early requests; mute not set; may
                 // suspend; is not ended by a suspend; absolute volume; no passthrough.
                 .boolean(false).boolean(false).boolean(false).boolean(false)
                 .boolean(false).boolean(false).boolean(false)
                 .u8(0) // no encoded formats: the sample format above
                 .packet());
    }

    // Ends the stream of `channel`, or the one being made for it, which is closed once the
    // server has made it.
    void end(Channel& channel) {
        if (channel.state == Channel::State::Creating) abandoned_.push_back(channel.tag);
        if (channel.state == Channel::State::Open || channel.state == Channel::State::Draining)
            close(channel.index);
        channel = {};
    }

    void close(std::uint32_t index) {
        send(CommandWriter(pulse::kDeletePlaybackStream, nextTag()).u32(index).packet());
    }

    // Hands the server as much of the sound as it asked for; once all of it has gone,
    // drains the stream, which also starts a sound shorter than the server's start-up
    // buffer.
    void feed(Channel& channel) {
        const qsizetype total = channel.sound.frames.size();
        while (channel.requested > 0 && channel.written < total) {
            const qsizetype length = std::min<qsizetype>(
                {qsizetype(std::min<std::uint64_t>(channel.requested, kMaxAudioPacket)),
                 total - channel.written});
            send(pulse::audioDescriptor(channel.index, std::uint32_t(length)));
            const auto* from =
                reinterpret_cast<const std::uint8_t*>(channel.sound.frames.constData());
            out_.insert(out_.end(), from + channel.written, from + channel.written + length);
            channel.written += length;
            channel.requested -= std::uint64_t(length);
        }
        if (channel.written < total) return;
        channel.state = Channel::State::Draining;
        channel.tag = nextTag();
        send(CommandWriter(pulse::kDrainPlaybackStream, channel.tag).u32(channel.index).packet());
    }

    // Writes what the socket takes; the first bytes of a connection carry the client's
    // credentials, by which a local server knows it.
    void flush() {
        iovec data{out_.data(), out_.size()};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))] = {};
        if (credentialsDue_) {
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_CREDENTIALS;
            header->cmsg_len = CMSG_LEN(sizeof(ucred));
            const ucred credentials{::getpid(), ::getuid(), ::getgid()};
            std::memcpy(CMSG_DATA(header), &credentials, sizeof credentials);
        }
        const ssize_t sent = ::sendmsg(socket_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno != EAGAIN && errno != EINTR) return disconnect();
        if (sent > 0) {
            credentialsDue_ = false;
            out_.erase(out_.begin(), out_.begin() + sent);
        }
        // A server that does not read is left rather than followed without end.
        if (out_.size() > kMaxOutgoing) disconnect();
    }

    // Reads what the server sent and acts on each whole command; a server that closed the
    // connection or broke the protocol is left.
    void receive() {
        for (;;) {
            std::uint8_t buffer[16 * 1024];
            const ssize_t count = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0 && errno == EAGAIN) return;
            if (count <= 0) return disconnect();
            in_.insert(in_.end(), buffer, buffer + count);
            if (!handlePackets()) return disconnect();
        }
    }

    // Acts on the whole packets received; false on a protocol error.
    bool handlePackets() {
        std::size_t at = 0;
        while (in_.size() - at >= pulse::kDescriptorSize) {
            const pulse::Descriptor descriptor =
                pulse::readDescriptor(std::span(in_).subspan(at));
            if (descriptor.length > kMaxIncoming) return false;
            const std::size_t end = at + pulse::kDescriptorSize + descriptor.length;
            if (in_.size() < end) break;
            const auto body = std::span(in_).subspan(at + pulse::kDescriptorSize,
                                                     descriptor.length);
            // The client records nothing: audio sent to it is no concern of it.
            if (descriptor.channel == pulse::kCommandChannel && !handle(body)) return false;
            at = end;
        }
        in_.erase(in_.begin(), in_.begin() + std::ptrdiff_t(at));
        return true;
    }

    bool handle(std::span<const std::uint8_t> body) {
        CommandReader reader(body);
        const std::optional<std::uint32_t> command = reader.u32();
        const std::optional<std::uint32_t> tag = reader.u32();
        if (!reader.ok()) return false;
        switch (*command) {
        case pulse::kReply:
            return replied(*tag, reader);
        case pulse::kError:
            return failed(*tag);
        case pulse::kRequest: {
            const std::optional<std::uint32_t> index = reader.u32();
            const std::optional<std::uint32_t> length = reader.u32();
            if (!reader.ok()) return false;
            Channel* channel = streaming(*index);
            if (channel && channel->state == Channel::State::Open) {
                channel->requested += *length;
                feed(*channel);
            }
            return true;
        }
        case pulse::kPlaybackStreamKilled: {
            const std::optional<std::uint32_t> index = reader.u32();
            if (!reader.ok()) return false;
            if (Channel* channel = streaming(*index)) *channel = {};
            return true;
        }
        default: // events the client did not ask for
            return true;
        }
    }

    // The channel whose stream is `index`.
    Channel* streaming(std::uint32_t index) {
        for (Channel& channel : channels_)
            if ((channel.state == Channel::State::Open ||
                 channel.state == Channel::State::Draining) &&
                channel.index == index)
                return &channel;
        return nullptr;
    }

    Channel* awaiting(std::uint32_t tag) {
        for (Channel& channel : channels_)
            if ((channel.state == Channel::State::Creating ||
                 channel.state == Channel::State::Draining) &&
                channel.tag == tag)
                return &channel;
        return nullptr;
    }

    bool replied(std::uint32_t tag, CommandReader& reader) {
        if (const auto abandoned = std::ranges::find(abandoned_, tag);
            abandoned != abandoned_.end()) {
            abandoned_.erase(abandoned);
            const std::optional<std::uint32_t> index = reader.u32();
            if (index) close(*index);
            return reader.ok();
        }
        Channel* channel = awaiting(tag);
        if (!channel) return true;
        if (channel->state == Channel::State::Draining) {
            end(*channel);
            return true;
        }
        // A new stream: its channel, the server's own index of it, and the bytes it wants.
        const std::optional<std::uint32_t> index = reader.u32();
        reader.u32();
        const std::optional<std::uint32_t> requested = reader.u32();
        if (!reader.ok()) return false;
        channel->state = Channel::State::Open;
        channel->index = *index;
        channel->requested = *requested;
        feed(*channel);
        return true;
    }

    bool failed(std::uint32_t tag) {
        // Refused: the client has no business with the server.
        if (tag == authTag_) return false;
        std::erase(abandoned_, tag);
        if (Channel* channel = awaiting(tag)) {
            if (channel->state == Channel::State::Draining) close(channel->index);
            *channel = {};
        }
        return true;
    }

    const std::vector<std::string> sockets_;
    const std::vector<QString> cookies_;
    const int wake_;

    std::mutex mutex_;
    std::optional<PcmSound> asked_[kStreams];
    bool quitting_ = false;

    int socket_ = -1;
    bool credentialsDue_ = false;
    std::uint32_t tag_ = 0;
    std::uint32_t authTag_ = 0;
    std::vector<std::uint8_t> in_;
    std::vector<std::uint8_t> out_;
    Channel channels_[kStreams];
    std::vector<std::uint32_t> abandoned_; // streams asked for and no longer wanted
};

PulseSoundPlayer::PulseSoundPlayer(std::vector<std::string> sockets)
    : beep_(warningBeep()),
      client_(std::make_unique<PulseClient>(std::move(sockets), cookiePaths())),
      thread_([client = client_.get()] { client->run(); }) {}

PulseSoundPlayer::~PulseSoundPlayer() {
    client_->quit();
    thread_.join();
}

void PulseSoundPlayer::play(const QString& path) {
    std::optional<PcmSound> sound = decodeWav(voiceFile(path));
    client_->ask(kVoice, sound ? std::move(*sound) : PcmSound{});
}

void PulseSoundPlayer::beep() {
    client_->ask(kWarning, beep_);
}

} // namespace tk
