/*
 * Turns RIFF WAVE bytes into sample frames and back, and computes the warning beep. decodeWav
 * walks the chunks, keeps the layout found in "fmt " and at "data" hands it with the samples to
 * soundOf, which checks the layout and cuts the samples to whole frames. parseWav narrows that
 * result to 16-bit mono, the one kind encodeWav writes. Decoding failures travel up as an empty
 * optional until parseWav turns them into an exception.
 */
#include "sound/pcm.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>

namespace tk {

namespace {

// Checks no bounds: the caller makes sure that the bytes from `at` on exist. The offset need not
// be aligned.
std::uint16_t readU16(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<std::uint16_t>(bytes.constData() + at);
}

std::uint32_t readU32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<std::uint32_t>(bytes.constData() + at);
}

constexpr std::uint16_t kIntegerPcm = 1;
constexpr std::uint16_t kFloatPcm = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;
constexpr int kMaxChannels = 8;

struct WavLayout {
    std::uint16_t encoding;
    int channels;
    int sampleRate;
    int bitsPerSample;
};

std::optional<WavLayout> readFormatChunk(const QByteArray& bytes, qsizetype body,
                                         std::uint32_t size) {
    // Both the size the chunk claims and the bytes really there must cover the 16 bytes read
    // below.
    if (size < 16 || body + 16 > bytes.size()) return std::nullopt;
    WavLayout layout{readU16(bytes, body), readU16(bytes, body + 2), int(readU32(bytes, body + 4)),
                     readU16(bytes, body + 14)};
    if (layout.encoding == kExtensible) {
        // The sub-format identifier begins with the plain encoding tag.
        if (size < 40 || body + 26 > bytes.size()) return std::nullopt;
        layout.encoding = readU16(bytes, body + 24);
    }
    return layout;
}

std::optional<SampleFormat> sampleFormatOf(const WavLayout& layout) {
    if (layout.encoding == kFloatPcm && layout.bitsPerSample == 32) return SampleFormat::Float;
    if (layout.encoding != kIntegerPcm) return std::nullopt;
    switch (layout.bitsPerSample) {
    case 8:
        return SampleFormat::UInt8;
    case 16:
        return SampleFormat::Int16;
    case 24:
    case 32:
        return SampleFormat::Int32;
    default:
        return std::nullopt;
    }
}

// Audio outputs take no 24-bit samples; each becomes the upper three bytes of a 32-bit one.
QByteArray widened24(const QByteArray& samples) {
    const qsizetype count = samples.size() / 3;
    // The byte left zero is the lowest one in little-endian order, so each value is multiplied by
    // 256 and keeps its sign: FF FF FF (-1) becomes 00 FF FF FF (-256).
    QByteArray wide(count * 4, '\0');
    for (qsizetype i = 0; i < count; ++i)
        std::memcpy(wide.data() + 4 * i + 1, samples.constData() + 3 * i, 3);
    return wide;
}

std::optional<PcmSound> soundOf(const WavLayout& layout, QByteArray samples) {
    const std::optional<SampleFormat> sampleFormat = sampleFormatOf(layout);
    // A rate of 2^31 or more has turned negative on its way into an int, so the last test refuses
    // it as well. Refusing zero channels also keeps frameSize below from being a zero divisor.
    if (!sampleFormat || layout.channels < 1 || layout.channels > kMaxChannels ||
        layout.sampleRate <= 0)
        return std::nullopt;
    const qsizetype frameSize = qsizetype(layout.bitsPerSample / 8) * layout.channels;
    // Drops a frame cut off at the end. This comes before the widening because frameSize counts
    // bytes as stored: 20 bytes of 24-bit stereo, at 6 a frame, become 18.
    samples.truncate(samples.size() - samples.size() % frameSize);
    PcmSound sound;
    sound.format = {*sampleFormat, layout.channels, layout.sampleRate};
    sound.frames = layout.bitsPerSample == 24 ? widened24(samples) : std::move(samples);
    return sound;
}

void appendU32(QByteArray& out, std::uint32_t value) {
    char raw[4];
    qToLittleEndian(value, raw);
    out.append(raw, 4);
}

void appendU16(QByteArray& out, std::uint16_t value) {
    char raw[2];
    qToLittleEndian(value, raw);
    out.append(raw, 2);
}

constexpr int kHeaderSize = 44;

} // namespace

std::optional<PcmSound> decodeWav(const QByteArray& bytes) {
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<WavLayout> layout;
    // Each pass moves on by at least the 8 bytes of a chunk header, so the walk ends even on
    // chunks of size zero.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const std::uint32_t size = readU32(bytes, at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            layout = readFormatChunk(bytes, body, size);
            if (!layout) return std::nullopt;
        } else if (id == "data") {
            // The samples mean nothing without their layout, so "fmt " has to come before "data".
            if (!layout) return std::nullopt;
            return soundOf(*layout, bytes.mid(body, size));
        }
        // A chunk of 5 bytes at offset 12 has its body at 20, so the next one starts at 26.
        at = body + qsizetype(size) + (size & 1); // chunks are padded to an even length
    }
    return std::nullopt;
}

PcmSound warningBeep() {
    constexpr int kRate = kWarningBeepFormat.rate;
    constexpr double kToneSeconds = 0.06;
    constexpr double kTonesHz[] = {880.0, 660.0}; // falling: a "no" to most ears
    constexpr double kFadeSeconds = 0.005;        // soft edges keep each tone from clicking
    constexpr double kAmplitude = 0.35 * 32767;
    const int toneFrames = int(kToneSeconds * kRate);
    // Two bytes a sample: 2646 frames a tone and two tones make 10584 bytes, all written by the
    // loops below.
    QByteArray frames(2 * toneFrames * std::size(kTonesHz), Qt::Uninitialized);
    auto* samples = reinterpret_cast<std::int16_t*>(frames.data());
    for (std::size_t tone = 0; tone < std::size(kTonesHz); ++tone) {
        for (int i = 0; i < toneFrames; ++i) {
            const double t = double(i) / kRate;
            // Rises from 0 to 1 over the first 5 ms and falls back over the last 5: 0.2 at 1 ms, 1
            // at 30 ms.
            const double edge =
                std::min({1.0, t / kFadeSeconds, (kToneSeconds - t) / kFadeSeconds});
            const double wave = std::sin(2 * std::numbers::pi * kTonesHz[tone] * t);
            // Time starts from zero for each tone, so the second, from sample 2646 on, also begins
            // at silence.
            samples[tone * toneFrames + i] = std::int16_t(std::lround(kAmplitude * edge * wave));
        }
    }
    PcmSound beep;
    beep.format = kWarningBeepFormat;
    beep.frames = frames;
    return beep;
}

MonoSound parseWav(const QByteArray& bytes) {
    const std::optional<PcmSound> pcm = decodeWav(bytes);
    if (!pcm) throw std::runtime_error("not a RIFF WAVE file of PCM samples");
    if (pcm->format.sample != SampleFormat::Int16 || pcm->format.channels != 1)
        throw std::runtime_error("not 16-bit mono: " + std::to_string(pcm->format.channels) +
                                 " channels of " +
                                 std::to_string(8 * pcm->format.bytesPerSample()) + " bits");
    MonoSound sound{pcm->format.rate,
                    std::vector<std::int16_t>(std::size_t(pcm->frames.size() / 2))};
    // Turns the file's little-endian samples into the machine's own byte order; the count is in
    // samples, not bytes.
    qFromLittleEndian<std::int16_t>(pcm->frames.constData(), qsizetype(sound.samples.size()),
                                    sound.samples.data());
    return sound;
}

QByteArray encodeWav(const MonoSound& sound) {
    const auto dataSize = std::uint32_t(sound.samples.size() * 2);
    QByteArray out;
    out.reserve(kHeaderSize + qsizetype(dataSize));
    out.append("RIFF");
    // Counts all that follows this field: 4 bytes of "WAVE", 24 of the "fmt " chunk, 8 of the data
    // header, then the samples. 100 samples give 236.
    appendU32(out, 36 + dataSize);
    out.append("WAVEfmt ");
    appendU32(out, 16);
    appendU16(out, 1); // PCM
    appendU16(out, 1); // mono
    appendU32(out, std::uint32_t(sound.sampleRate));
    appendU32(out, std::uint32_t(sound.sampleRate) * 2); // bytes per second
    appendU16(out, 2);                                   // bytes per frame
    appendU16(out, 16);                                  // bits per sample
    out.append("data");
    appendU32(out, dataSize);
    // The cast keeps the bits, so -1 is written as FF FF. At two bytes a sample the chunk's length
    // is even and needs no padding.
    for (std::int16_t sample : sound.samples)
        appendU16(out, std::uint16_t(sample));
    return out;
}

} // namespace tk
