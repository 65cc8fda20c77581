#include "sound/pulse_session.h"

#include <algorithm>

namespace tk::pulse {

namespace {

// The stream's buffer. PipeWire runs the whole output in periods of about half of it while
// the stream plays, so a short one starts a sound soon.
constexpr int kBufferMs = 20;
// How much of a sound the client hands over at once, beyond what the buffer asks for: a
// voice whole, so that neither a busy window thread nor a client thread that waits for the
// processor can leave the server short of it.
constexpr int kAheadMs = 10000;
// The longest command the client accepts from a server: its replies are some dozens of
// bytes, and the events it ignores some hundreds.
constexpr std::uint32_t kMaxIncoming = 64 * 1024;
// The longest audio packet: one block of the server's memory pool.
constexpr qsizetype kMaxAudioPacket = 64 * 1024;
constexpr std::uint32_t kNormalVolume = 0x10000;
constexpr std::uint32_t kServersChoice = 0xFFFFFFFF;
// What each kind of stream is to the desktop: a voice is the trainer's own, under its name
// in a volume control; the warning is an event, under the desktop's sounds of events.
const std::vector<Property> kStreamProperties[kStreams] = {
    {{"media.name", "voice"}, {"media.role", "music"}},
    {{"media.name", "warning"},
     {"media.role", "event"},
     {"module-stream-restore.id", "sink-input-by-media-role:event"}},
};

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

Session::Session(const std::array<std::uint8_t, kCookieSize>& cookie,
                 const std::vector<Property>& client,
                 const std::array<PcmFormat, kStreams>& formats) {
    // The server answers in order; commands sent meanwhile wait behind these.
    authTag_ = send(ask(kAuth).u32(kProtocolVersion).arbitrary(cookie));
    send(ask(kSetClientName).properties(client));
    for (int stream = 0; stream < kStreams; ++stream)
        open(Stream(stream), formats[stream]);
}

std::uint32_t Session::send(const CommandWriter& command) {
    const std::vector<std::uint8_t> bytes = command.packet();
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    awaited_.push_back(command.tag());
    return command.tag();
}

void Session::start(Stream stream, PcmSound sound) {
    Channel& channel = channels_[stream];
    if (!sound.frames.isEmpty() && channel.state != Channel::State::Closed &&
        channel.format != sound.format)
        close(channel);
    if (channel.state == Channel::State::Closed) {
        if (sound.frames.isEmpty()) return;
        open(stream, sound.format);
    }
    channel.sound = std::move(sound);
    channel.written = 0;
    channel.drainCovers = false;
    if (channel.state == Channel::State::Open) play(channel);
}

// Asks for a stream for `stream` in `format`, made paused.
void Session::open(Stream stream, PcmFormat format) {
    Channel& channel = channels_[stream];
    const auto channels = std::uint8_t(format.channels);
    channel = {};
    channel.state = Channel::State::Creating;
    channel.format = format;
    CommandWriter command = ask(kCreatePlaybackStream);
    command.sampleSpec(sampleCode(format.sample), channels, std::uint32_t(format.rate))
        .channelMap(speakers(format.channels))
        .u32(kServersChoice) // the sink: the server's default
        .string(std::nullopt)
        .u32(kServersChoice)                              // the longest buffer
        .boolean(true)                                    // made paused
        .u32(std::uint32_t(format.bytesForMs(kBufferMs))) // the buffer
        .u32(std::uint32_t(format.bytesPerFrame()))       // plays from its first frame
        .u32(kServersChoice)                              // the least the server asks for
        .u32(command.tag()) // its own sync group, shared with no other stream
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
        .properties(kStreamProperties[stream])
        .boolean(false) // the volume above not set: the server's own
        .boolean(false) // no early requests
        .boolean(false) // mute not set
        .boolean(false) // keeps the sink awake while it plays
        .boolean(false) // not ended by a suspend
        .boolean(false) // absolute volume
        .boolean(false) // no passthrough
        .u8(0);         // no encoded formats: the sample format above
    channel.createTag = send(command);
}

// Closes the stream of `channel`, or the one being made for it once the server has made it.
void Session::close(Channel& channel) {
    if (channel.state == Channel::State::Creating) abandoned_.push_back(channel.createTag);
    if (channel.state == Channel::State::Open) send(ask(kDeletePlaybackStream).u32(channel.index));
    channel = {};
}

// Drops what the open stream of `channel` still holds and plays its sound from the start.
void Session::play(Channel& channel) {
    send(ask(kFlushPlaybackStream).u32(channel.index));
    // The server takes a sound ahead into a stream it has just emptied, up to half the most
    // it holds.
    channel.requested = std::max<std::uint64_t>(
        channel.requested,
        std::min<std::uint64_t>(channel.format.bytesForMs(kAheadMs), channel.longest / 2));
    feed(channel);
    if (channel.paused && !channel.sound.frames.isEmpty()) {
        send(ask(kCorkPlaybackStream).u32(channel.index).boolean(false));
        channel.paused = false;
    }
}

// Hands the server as much of the sound as it asked for; once all of it has gone, asks to
// hear when it has played.
void Session::feed(Channel& channel) {
    const qsizetype total = channel.sound.frames.size();
    const auto* frames = reinterpret_cast<const std::uint8_t*>(channel.sound.frames.constData());
    while (channel.requested > 0 && channel.written < total) {
        const auto length =
            qsizetype(std::min<std::uint64_t>({channel.requested, std::uint64_t(kMaxAudioPacket),
                                               std::uint64_t(total - channel.written)}));
        const std::vector<std::uint8_t> descriptor =
            audioDescriptor(channel.index, std::uint32_t(length));
        out_.insert(out_.end(), descriptor.begin(), descriptor.end());
        out_.insert(out_.end(), frames + channel.written, frames + channel.written + length);
        channel.written += length;
        channel.requested -= std::uint64_t(length);
    }
    if (channel.written == total && !channel.drainCovers) drain(channel);
}

// Asks to hear when the stream has played all it holds, then pauses it. The server answers
// one drain of a stream at a time, so a sound started while one is under way waits for it.
void Session::drain(Channel& channel) {
    if (channel.drainTag || channel.paused) return;
    channel.drainTag = send(ask(kDrainPlaybackStream).u32(channel.index));
    channel.drainCovers = true;
}

std::chrono::milliseconds Session::playing() const {
    std::chrono::milliseconds longest{0};
    for (const Channel& channel : channels_)
        if (channel.drainTag)
            longest = std::max(
                longest,
                std::chrono::milliseconds(channel.sound.frames.size() * 1000 /
                                          std::max<qsizetype>(1, channel.format.bytesForMs(1000))));
    return longest;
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
        std::erase(awaited_, *tag);
        return replied(*tag, reader);
    case kError:
        std::erase(awaited_, *tag);
        return failed(*tag);
    case kRequest: {
        const std::optional<std::uint32_t> index = reader.u32();
        const std::optional<std::uint32_t> length = reader.u32();
        if (!reader.ok()) return false;
        if (Channel* channel = streaming(*index)) {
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

Session::Channel* Session::streaming(std::uint32_t index) {
    for (Channel& channel : channels_)
        if (channel.state == Channel::State::Open && channel.index == index) return &channel;
    return nullptr;
}

bool Session::replied(std::uint32_t tag, CommandReader& reader) {
    if (tag == authTag_) {
        const std::optional<std::uint32_t> version = reader.u32();
        // Its high bits offer shared memory, which the client does not take.
        return reader.ok() && (*version & 0xFFFF) >= kOldestServerVersion;
    }
    if (const auto abandoned = std::ranges::find(abandoned_, tag); abandoned != abandoned_.end()) {
        abandoned_.erase(abandoned);
        const std::optional<std::uint32_t> index = reader.u32();
        if (index) send(ask(kDeletePlaybackStream).u32(*index));
        return reader.ok();
    }
    for (Channel& channel : channels_) {
        if (channel.state == Channel::State::Creating && channel.createTag == tag)
            return opened(channel, reader);
        if (channel.drainTag == tag) drained(channel);
    }
    return true;
}

// A new stream: its channel, the server's own index of it, the bytes it wants, and the most
// it holds.
bool Session::opened(Channel& channel, CommandReader& reader) {
    const std::optional<std::uint32_t> index = reader.u32();
    reader.u32();
    const std::optional<std::uint32_t> requested = reader.u32();
    const std::optional<std::uint32_t> longest = reader.u32();
    if (!reader.ok()) return false;
    channel.state = Channel::State::Open;
    channel.index = *index;
    channel.requested = *requested;
    channel.longest = *longest;
    if (!channel.sound.frames.isEmpty()) play(channel);
    return true;
}

// The stream has played all it held when its drain was asked for: paused, once that was
// the end of its sound.
void Session::drained(Channel& channel) {
    channel.drainTag.reset();
    if (channel.drainCovers) {
        send(ask(kCorkPlaybackStream).u32(channel.index).boolean(true));
        channel.paused = true;
        channel.sound = {};
        channel.written = 0;
    } else if (channel.written == channel.sound.frames.size()) {
        drain(channel);
    }
}

bool Session::failed(std::uint32_t tag) {
    if (tag == authTag_) return false; // refused: the client has no business there
    std::erase(abandoned_, tag);
    for (Channel& channel : channels_) {
        if (channel.state == Channel::State::Creating && channel.createTag == tag) channel = {};
        if (channel.drainTag == tag) drained(channel);
    }
    return true;
}

} // namespace tk::pulse
