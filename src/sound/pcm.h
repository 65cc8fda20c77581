// Sounds as sample frames: read from RIFF WAVE files, written to them, or made (the warning
// beep). Needs no audio library: the one home of the WAV format for the sound output, the
// data builder and the benches.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

namespace tk {

enum class SampleFormat { UInt8, Int16, Int32, Float };

struct PcmFormat {
    SampleFormat sample = SampleFormat::Int16;
    int channels = 1;
    int rate = 0;

    int bytesPerSample() const {
        return sample == SampleFormat::UInt8 ? 1 : sample == SampleFormat::Int16 ? 2 : 4;
    }
    int bytesPerFrame() const { return bytesPerSample() * channels; }
    // The bytes of whole frames that last `ms` milliseconds.
    qsizetype bytesForMs(int ms) const { return qsizetype(rate) * ms / 1000 * bytesPerFrame(); }
    bool operator==(const PcmFormat&) const = default;
};

// Sample frames ready for an audio output.
struct PcmSound {
    PcmFormat format;
    QByteArray frames;
};

// Reads a RIFF WAVE file of integer PCM with 8, 16, 24 or 32 bits (24 are widened to 32) or
// of 32-bit float, with any number of channels. A damaged file or another encoding gives
// nothing. A data chunk longer than the file holds what the file holds.
std::optional<PcmSound> decodeWav(const QByteArray& bytes);

// The warning beep: two short falling tones, 120 ms in all, in this format.
constexpr PcmFormat kWarningBeepFormat{SampleFormat::Int16, 1, 44100};
PcmSound warningBeep();

// A mono 16-bit sound, the kind the course's voices and chime are made as.
struct MonoSound {
    int sampleRate = 0;
    std::vector<std::int16_t> samples;

    double seconds() const { return sampleRate ? double(samples.size()) / sampleRate : 0.0; }
    bool operator==(const MonoSound&) const = default;
};

// Reads a RIFF WAVE file holding 16-bit PCM mono, through decodeWav. Throws
// std::runtime_error saying what is wrong with the file.
MonoSound parseWav(const QByteArray& bytes);

// A plain RIFF WAVE: the 44-byte header ("fmt " chunk of 16 bytes, PCM) and the samples.
QByteArray encodeWav(const MonoSound& sound);

} // namespace tk
