// Sounds as sample frames for an audio output: read from RIFF WAVE files, or made (the
// warning beep). Needs no audio library, so that every sound output and every reader of the
// program's sounds shares it.
#pragma once

#include <QByteArray>
#include <optional>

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

// The warning beep: two short falling tones, 120 ms in all.
PcmSound warningBeep();

} // namespace tk
