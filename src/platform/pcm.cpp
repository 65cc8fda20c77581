/*
 * Turns WAV bytes into frames an audio output can take, and synthesizes the warning tone in the
 * same form. decodeWav walks the chunks: the format chunk yields a WavLayout, and the data chunk
 * ends the walk by going to soundOf, which refuses unplayable layouts, drops a partial last frame
 * and widens 24-bit samples. Every refusal travels up as nullopt. The functions share no state.
 */
#include "platform/pcm.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace tk {

namespace {

// Checks no bounds: callers make sure that the bytes from `at` are there. The read needs no
// alignment.
std::uint16_t readU16(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<std::uint16_t>(bytes.constData() + at);
}

std::uint32_t readU32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<std::uint32_t>(bytes.constData() + at);
}

constexpr std::uint16_t kIntegerPcm = 1;
constexpr std::uint16_t kFloatPcm = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;
// speakers() in sound_pulse.cpp has a layout for each count up to this one and clamps larger
// counts, so raising it needs more layouts there.
constexpr int kMaxChannels = 8;

struct WavLayout {
    std::uint16_t encoding;
    int channels;
    int sampleRate;
    int bitsPerSample;
};

std::optional<WavLayout> readFormatChunk(const QByteArray& bytes, qsizetype body,
                                         std::uint32_t size) {
    if (size < 16 || body + 16 > bytes.size()) return std::nullopt;
    // A rate above the int range turns negative here, and soundOf then refuses it.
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
    // 24 bits share this case because soundOf widens them to four bytes.
    case 32:
        return SampleFormat::Int32;
    default:
        return std::nullopt;
    }
}

// Audio outputs take no 24-bit samples; each becomes the upper three bytes of a 32-bit one.
QByteArray widened24(const QByteArray& samples) {
    const qsizetype count = samples.size() / 3;
    QByteArray wide(count * 4, '\0');
    for (qsizetype i = 0; i < count; ++i)
        std::memcpy(wide.data() + 4 * i + 1, samples.constData() + 3 * i, 3);
    return wide;
}

std::optional<PcmSound> soundOf(const WavLayout& layout, QByteArray samples) {
    const std::optional<SampleFormat> sampleFormat = sampleFormatOf(layout);
    if (!sampleFormat || layout.channels < 1 || layout.channels > kMaxChannels ||
        layout.sampleRate <= 0)
        return std::nullopt;
    // Uses the width in the file, before widening. The checks above keep it from being zero, which
    // the remainder below relies on. With 16-bit stereo a frame is 4 bytes, so 10 bytes are cut to
    // 8.
    const qsizetype frameSize = qsizetype(layout.bitsPerSample / 8) * layout.channels;
    samples.truncate(samples.size() - samples.size() % frameSize);
    PcmSound sound;
    sound.format = {*sampleFormat, layout.channels, layout.sampleRate};
    sound.frames = layout.bitsPerSample == 24 ? widened24(samples) : std::move(samples);
    return sound;
}

} // namespace

std::optional<PcmSound> decodeWav(const QByteArray& bytes) {
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<WavLayout> layout;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const std::uint32_t size = readU32(bytes, at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            layout = readFormatChunk(bytes, body, size);
            if (!layout) return std::nullopt;
        } else if (id == "data") {
            // The samples mean nothing without a layout, so the format chunk has to come first.
            if (!layout) return std::nullopt;
            // mid() stops at the end of the bytes, so an overlong size yields what is there.
            return soundOf(*layout, bytes.mid(body, size));
        }
        at = body + qsizetype(size) + (size & 1); // chunks are padded to an even length
    }
    return std::nullopt;
}

PcmSound warningBeep() {
    constexpr int kRate = 44100;
    constexpr double kToneSeconds = 0.06;
    constexpr double kTonesHz[] = {880.0, 660.0}; // falling: a "no" to most ears
    constexpr double kFadeSeconds = 0.005;        // soft edges keep each tone from clicking
    constexpr double kAmplitude = 0.35 * 32767;
    const int toneFrames = int(kToneSeconds * kRate);
    QByteArray frames(2 * toneFrames * std::size(kTonesHz), Qt::Uninitialized);
    auto* samples = reinterpret_cast<std::int16_t*>(frames.data());
    for (std::size_t tone = 0; tone < std::size(kTonesHz); ++tone) {
        for (int i = 0; i < toneFrames; ++i) {
            const double t = double(i) / kRate;
            // Rises from 0 to 1 over the first 5 ms and falls likewise at the end; 2.5 ms into a
            // tone it is 0.5.
            const double edge =
                std::min({1.0, t / kFadeSeconds, (kToneSeconds - t) / kFadeSeconds});
            const double wave = std::sin(2 * std::numbers::pi * kTonesHz[tone] * t);
            samples[tone * toneFrames + i] = std::int16_t(std::lround(kAmplitude * edge * wave));
        }
    }
    PcmSound beep;
    beep.format = {SampleFormat::Int16, 1, kRate};
    beep.frames = frames;
    return beep;
}

} // namespace tk
