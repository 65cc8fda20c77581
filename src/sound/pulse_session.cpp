#include "sound/pulse_session.h"

#include <algorithm>

namespace tk::pulse {

namespace {

// The stream's buffer: the client's own thread refills it, so it need not ride out a busy
// window thread.
constexpr int kBufferMs = 100;
// The longest command the client accepts from a server: its replies are some dozens of
// bytes, and the events it ignores some hundreds.
constexpr std::uint32_t kMaxIncoming = 64 * 1024;
// The longest audio packet: one block of the server's memory pool.
constexpr qsizetype kMaxAudioPacket = 64 * 1024;
constexpr std::uint32_t kNormalVolume = 0x10000;
constexpr std::uint32_t kServersChoice = 0xFFFFFFFF;
constexpr char kClientName[] = "Lumina";
constexpr const char* kStreamNames[kStreams] = {"voice", "warning"};

using Property = std::pair<std::string_view, std::string_view>;

SampleCode sampleCode(SampleFormat format) {
    switch (format) {
    case SampleFormat::UInt8:
        return kU8;
    case SampleFormat::Int16:
        return kS16LE;
    case SampleFormat::Int32:
        return kS32LE;
    case SampleFormat::Float:
        break;
    }
    return kFloat32LE;
}

// The speakers of a WAV file's channels, in the order WAV files hold them, as the server
// names them (mono; front left, right and centre; rear centre, left and right; low
// frequency; side left and right).
std::vector<std::uint8_t> speakers(int channels) {
    static const std::vector<std::uint8_t> kLayouts[] = {
        {0},
        {1, 2},
        {1, 2, 3},
        {1, 2, 5, 6},
        {1, 2, 3, 5, 6},
        {1, 2, 3, 7, 5, 6},
        {1, 2, 3, 7, 4, 10, 11},
        {1, 2, 3, 7, 5, 6, 10, 11},
    };
    return kLayouts[std::clamp(channels, 1, int(std::size(kLayouts))) - 1];
}

} // namespace

Session::Session(const std::array<std::uint8_t, kCookieSize>& cookie) {
    // The server answers in order; commands sent meanwhile wait behind these.
    authTag_ = nextTag();
    send(CommandWriter(kAuth, authTag_).u32(kProtocolVersion).arbitrary(cookie).packet());
    const Property client[] = {{"application.name", kClientName}};
    send(CommandWriter(kSetClientName, nextTag()).properties(client).packet());
}

void Session::send(const std::vector<std::uint8_t>& bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void Session::start(Stream stream, PcmSound sound) {
    Channel& channel = channels_[stream];
    end(channel);
    if (sound.frames.isEmpty()) return;
    const PcmFormat format = sound.format;
    const auto channels = std::uint8_t(format.channels);
    const Property media[] = {{"media.name", kStreamNames[stream]}};
    channel.tag = nextTag();
    channel.state = Channel::State::Creating;
    channel.sound = std::move(sound);
    send(CommandWriter(kCreatePlaybackStream, channel.tag)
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
             .boolean(false) // channels may be remapped
             .boolean(false) // and remixed
             .boolean(false) // its own sample format, not the sink's
             .boolean(false) // its own rate
             .boolean(false) // its own channels
             .boolean(false) // may move to another sink
             .boolean(false) // a fixed rate
             .boolean(false) // not muted
             .boolean(false) // no latency adjusting
             .properties(media)
             .boolean(false) // the volume above not set: the server's own
             .boolean(false) // no early requests
             .boolean(false) // mute not set
             .boolean(false) // keeps the sink awake while it plays
             .boolean(false) // not ended by a suspend
             .boolean(false) // absolute volume
             .boolean(false) // no passthrough
             .u8(0)          // no encoded formats: the sample format above
             .packet());
}

// Ends the stream of `channel`, or the one being made for it, which is closed once the
// server has made it.
void Session::end(Channel& channel) {
    if (channel.state == Channel::State::Creating) abandoned_.push_back(channel.tag);
    if (channel.state == Channel::State::Open || channel.state == Channel::State::Draining)
        close(channel.index);
    channel = {};
}

void Session::close(std::uint32_t index) {
    send(CommandWriter(kDeletePlaybackStream, nextTag()).u32(index).packet());
}

// Hands the server as much of the sound as it asked for; once all of it has gone, drains
// the stream, which also starts a sound shorter than the server's start-up buffer.
void Session::feed(Channel& channel) {
    const qsizetype total = channel.sound.frames.size();
    const auto* frames = reinterpret_cast<const std::uint8_t*>(channel.sound.frames.constData());
    while (channel.requested > 0 && channel.written < total) {
        const auto length =
            qsizetype(std::min<std::uint64_t>({channel.requested, std::uint64_t(kMaxAudioPacket),
                                               std::uint64_t(total - channel.written)}));
        send(audioDescriptor(channel.index, std::uint32_t(length)));
        out_.insert(out_.end(), frames + channel.written, frames + channel.written + length);
        channel.written += length;
        channel.requested -= std::uint64_t(length);
    }
    if (channel.written < total) return;
    channel.state = Channel::State::Draining;
    channel.tag = nextTag();
    send(CommandWriter(kDrainPlaybackStream, channel.tag).u32(channel.index).packet());
}

bool Session::received(std::span<const std::uint8_t> bytes) {
    in_.insert(in_.end(), bytes.begin(), bytes.end());
    std::size_t at = 0;
    while (in_.size() - at >= kDescriptorSize) {
        const Descriptor descriptor = readDescriptor(std::span(in_).subspan(at));
        if (descriptor.length > kMaxIncoming) return false;
        const std::size_t end = at + kDescriptorSize + descriptor.length;
        if (in_.size() < end) break;
        const auto body = std::span(in_).subspan(at + kDescriptorSize, descriptor.length);
        // The client records nothing: audio sent to it is no concern of it.
        if (descriptor.channel == kCommandChannel && !handle(body)) return false;
        at = end;
    }
    in_.erase(in_.begin(), in_.begin() + std::ptrdiff_t(at));
    return true;
}

bool Session::handle(std::span<const std::uint8_t> body) {
    CommandReader reader(body);
    const std::optional<std::uint32_t> command = reader.u32();
    const std::optional<std::uint32_t> tag = reader.u32();
    if (!reader.ok()) return false;
    switch (*command) {
    case kReply:
        return replied(*tag, reader);
    case kError:
        return failed(*tag);
    case kRequest: {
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
    case kPlaybackStreamKilled: {
        const std::optional<std::uint32_t> index = reader.u32();
        if (!reader.ok()) return false;
        if (Channel* channel = streaming(*index)) *channel = {};
        return true;
    }
    default: // events the client did not ask for
        return true;
    }
}

Session::Channel* Session::find(std::initializer_list<Channel::State> states,
                                std::uint32_t Channel::*field, std::uint32_t value) {
    for (Channel& channel : channels_)
        if (std::ranges::find(states, channel.state) != states.end() && channel.*field == value)
            return &channel;
    return nullptr;
}

Session::Channel* Session::streaming(std::uint32_t index) {
    return find({Channel::State::Open, Channel::State::Draining}, &Channel::index, index);
}

Session::Channel* Session::awaiting(std::uint32_t tag) {
    return find({Channel::State::Creating, Channel::State::Draining}, &Channel::tag, tag);
}

bool Session::replied(std::uint32_t tag, CommandReader& reader) {
    if (const auto abandoned = std::ranges::find(abandoned_, tag); abandoned != abandoned_.end()) {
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

bool Session::failed(std::uint32_t tag) {
    if (tag == authTag_) return false; // refused: the client has no business there
    std::erase(abandoned_, tag);
    if (Channel* channel = awaiting(tag)) {
        if (channel->state == Channel::State::Draining) close(channel->index);
        *channel = {};
    }
    return true;
}

} // namespace tk::pulse
