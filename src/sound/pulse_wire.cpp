/*
 * Turns commands into packet bytes and reads numbers back out of a received body. The writer's
 * methods append to one body in call order, so calls must follow the order of the command's
 * fields. `packet()` then puts a descriptor before a copy of that body, built by the same helper
 * that serves audio packets. The reader keeps a position that moves only when a read succeeds, and
 * its first failure is final.
 */
#include "sound/pulse_wire.h"

namespace tk::pulse {

namespace {

// The tags that precede each value of a command.
constexpr char kTagU32 = 'L';
constexpr char kTagU8 = 'B';
constexpr char kTagTrue = '1';
constexpr char kTagFalse = '0';
constexpr char kTagString = 't';
constexpr char kTagNullString = 'N';
constexpr char kTagArbitrary = 'x';
constexpr char kTagSampleSpec = 'a';
constexpr char kTagChannelMap = 'm';
constexpr char kTagVolumes = 'v';
constexpr char kTagProperties = 'P';

std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes) {
    // Each byte is widened before its shift: as a plain int, a first byte of 128 or more would be
    // shifted into the sign bit. The caller must supply four bytes; 0, 0, 1, 2 gives 258.
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
           std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
}

void appendBigEndian32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    // The shift must be signed, as the loop ends when it falls to -8.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(std::uint8_t(value >> shift));
}

std::vector<std::uint8_t> descriptor(std::uint32_t length, std::uint32_t channel) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kDescriptorSize);
    // Offset and flags stay 0: a command, or audio written after the stream's last byte.
    for (std::uint32_t word : {length, channel, 0u, 0u, 0u})
        appendBigEndian32(bytes, word);
    return bytes;
}

} // namespace

Descriptor readDescriptor(std::span<const std::uint8_t> bytes) {
    return {bigEndian32(bytes.subspan(0)), bigEndian32(bytes.subspan(4))};
}

CommandWriter::CommandWriter(Command command, std::uint32_t tag) : tag_(tag) {
    // Both are tagged values, so every body starts with ten bytes.
    u32(command).u32(tag);
}

void CommandWriter::mark(char tag) {
    body_.push_back(std::uint8_t(tag));
}

void CommandWriter::raw32(std::uint32_t value) {
    appendBigEndian32(body_, value);
}

CommandWriter& CommandWriter::u32(std::uint32_t value) {
    mark(kTagU32);
    raw32(value);
    return *this;
}

CommandWriter& CommandWriter::u8(std::uint8_t value) {
    mark(kTagU8);
    body_.push_back(value);
    return *this;
}

CommandWriter& CommandWriter::boolean(bool value) {
    // The tag is itself the value; no byte follows it.
    mark(value ? kTagTrue : kTagFalse);
    return *this;
}

CommandWriter& CommandWriter::string(std::optional<std::string_view> value) {
    if (!value) {
        mark(kTagNullString);
        return *this;
    }
    mark(kTagString);
    body_.insert(body_.end(), value->begin(), value->end());
    body_.push_back(0);
    return *this;
}

CommandWriter& CommandWriter::arbitrary(std::span<const std::uint8_t> bytes) {
    mark(kTagArbitrary);
    raw32(std::uint32_t(bytes.size()));
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
}

CommandWriter& CommandWriter::sampleSpec(SampleCode format, std::uint8_t channels,
                                         std::uint32_t rate) {
    mark(kTagSampleSpec);
    // One tag covers all three fields: kS16LE, one channel at 16000 Hz gives 'a', 3, 1, 0, 0, 62,
    // 128.
    body_.push_back(format);
    body_.push_back(channels);
    raw32(rate);
    return *this;
}

CommandWriter& CommandWriter::channelMap(std::span<const std::uint8_t> positions) {
    mark(kTagChannelMap);
    // The count has a single byte, so at most 255 positions fit.
    body_.push_back(std::uint8_t(positions.size()));
    body_.insert(body_.end(), positions.begin(), positions.end());
    return *this;
}

CommandWriter& CommandWriter::volumes(std::uint8_t channels, std::uint32_t volume) {
    mark(kTagVolumes);
    body_.push_back(channels);
    for (int channel = 0; channel < channels; ++channel)
        raw32(volume);
    return *this;
}

CommandWriter& CommandWriter::properties(std::span<const Property> list) {
    mark(kTagProperties);
    for (const auto& [key, value] : list) {
        string(key);
        std::vector<std::uint8_t> stored(value.begin(), value.end());
        stored.push_back(0);
        // The size, closing NUL included, goes out twice: here and inside `arbitrary`. For "C"
        // both are 2.
        u32(std::uint32_t(stored.size()));
        arbitrary(stored);
    }
    // A null string where the next key would stand ends the list, even an empty one.
    return string(std::nullopt);
}

std::vector<std::uint8_t> CommandWriter::packet() const {
    // The length counts the body alone, without the descriptor's 20 bytes.
    std::vector<std::uint8_t> bytes = descriptor(std::uint32_t(body_.size()), kCommandChannel);
    bytes.insert(bytes.end(), body_.begin(), body_.end());
    return bytes;
}

std::vector<std::uint8_t> audioDescriptor(std::uint32_t channel, std::uint32_t length) {
    return descriptor(length, channel);
}

std::optional<std::uint32_t> CommandReader::u32() {
    // Five bytes are the tag and its number. The subtraction cannot wrap, since `at_` never passes
    // the end.
    if (!ok_ || body_.size() - at_ < 5 || body_[at_] != kTagU32) {
        ok_ = false;
        return std::nullopt;
    }
    const std::uint32_t value = bigEndian32(body_.subspan(at_ + 1));
    at_ += 5;
    return value;
}

} // namespace tk::pulse
