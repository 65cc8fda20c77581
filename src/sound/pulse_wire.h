// The wire format of the PulseAudio native protocol, which the PulseAudio server and
// PipeWire's PulseAudio service both speak: packets, each a 20-byte descriptor and a body,
// and the tagged values a command's body is made of. Only what the sound output sends and
// reads. Pure functions over bytes: no socket, no state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tk::pulse {

// The protocol version the client speaks, which every server since 2012 understands, and
// the oldest a server may speak: the one that brought the last field of the client's
// commands (a new stream's formats).
constexpr std::uint32_t kProtocolVersion = 32;
constexpr std::uint32_t kOldestServerVersion = 21;
constexpr std::size_t kCookieSize = 256;
// The channel of packets that carry commands; audio packets name their stream's channel.
constexpr std::uint32_t kCommandChannel = 0xFFFFFFFF;
constexpr std::size_t kDescriptorSize = 20;

enum Command : std::uint32_t {
    kError = 0,
    kReply = 2,
    kCreatePlaybackStream = 3,
    kDeletePlaybackStream = 4,
    kAuth = 8,
    kSetClientName = 9,
    kDrainPlaybackStream = 12,
    kCorkPlaybackStream = 41,
    kFlushPlaybackStream = 42,
    kRequest = 61,              // the server asks a stream for more bytes
    kPlaybackStreamKilled = 64, // the server ended a stream of its own accord
};

// A property of the client or of a stream: a name and its text.
using Property = std::pair<std::string, std::string>;

// The server's sample formats.
enum SampleCode : std::uint8_t { kU8 = 0, kS16LE = 3, kFloat32LE = 5, kS32LE = 7 };

// What a packet's descriptor tells a reader: the body's length and its channel. (Its other
// words, a seek offset and mode, only matter to audio the client sends.)
struct Descriptor {
    std::uint32_t length = 0;
    std::uint32_t channel = 0;
};

// Reads a descriptor from the first kDescriptorSize bytes of `bytes`, which must hold them.
Descriptor readDescriptor(std::span<const std::uint8_t> bytes);

// A command being written: its number and tag first, then its values in order.
class CommandWriter {
public:
    CommandWriter(Command command, std::uint32_t tag);
    std::uint32_t tag() const { return tag_; }

    CommandWriter& u32(std::uint32_t value);
    CommandWriter& u8(std::uint8_t value);
    CommandWriter& boolean(bool value);
    // A string; nullopt writes the protocol's null string.
    CommandWriter& string(std::optional<std::string_view> value);
    CommandWriter& arbitrary(std::span<const std::uint8_t> bytes);
    CommandWriter& sampleSpec(SampleCode format, std::uint8_t channels, std::uint32_t rate);
    CommandWriter& channelMap(std::span<const std::uint8_t> positions);
    // The same volume on each of `channels` channels.
    CommandWriter& volumes(std::uint8_t channels, std::uint32_t volume);
    // Properties as text values, each stored with its closing NUL as the server expects.
    CommandWriter& properties(std::span<const Property> list);

    // The whole packet: descriptor and body.
    std::vector<std::uint8_t> packet() const;

private:
    void mark(char tag);
    void raw32(std::uint32_t value);

    std::uint32_t tag_;
    std::vector<std::uint8_t> body_;
};

// The descriptor of an audio packet of `length` bytes for the stream on `channel`, written
// after what the stream already holds.
std::vector<std::uint8_t> audioDescriptor(std::uint32_t channel, std::uint32_t length);

// Reads the values of a command's body in order. Every read checks the value's tag and
// that it lies wholly inside the body; a failed read leaves the reader failed.
class CommandReader {
public:
    explicit CommandReader(std::span<const std::uint8_t> body) : body_(body) {}

    std::optional<std::uint32_t> u32();
    bool ok() const { return ok_; }

private:
    std::span<const std::uint8_t> body_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

} // namespace tk::pulse
