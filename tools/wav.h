// Mono 16-bit PCM sounds: reading the speech engine's WAV files, finishing a voice, writing
// a plain RIFF WAVE that the program's player accepts.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace lumina::data {

struct Sound {
    int sampleRate = 0;
    std::vector<std::int16_t> samples;

    double seconds() const { return sampleRate ? double(samples.size()) / sampleRate : 0.0; }
    bool operator==(const Sound&) const = default;
};

// Reads a RIFF WAVE file holding 16-bit PCM mono. Chunks other than "fmt " and "data" are
// skipped. Throws std::runtime_error saying what is wrong with the file.
Sound parseWav(const QByteArray& bytes);

// A plain RIFF WAVE: the 44-byte header ("fmt " chunk of 16 bytes, PCM) and the samples.
QByteArray encodeWav(const Sound& sound);

// The sound with `milliseconds` of silence before it.
Sound withLeadIn(Sound sound, int milliseconds);

// The largest absolute sample value.
int peakOf(const Sound& sound);
// The root mean square of the samples, in sample units.
double rmsOf(const Sound& sound);
// A level in dB relative to full scale as a sample value.
double fromDbfs(double dbfs);

// Scales the sound so that its RMS level is `rmsDbfs`, unless that would lift its peak
// above `peakDbfs`; then the peak sets the gain. A silent sound stays silent.
Sound normalised(Sound sound, double rmsDbfs, double peakDbfs);

// The sample rate of the course's voices.
constexpr int kVoiceSampleRate = 16000;

// What a voice from the speech engine needs before the program plays it: a short lead-in,
// because a player that opens its output late would clip the first word, and one loudness
// for every sentence, because the engine's level varies with the words.
constexpr int kVoiceLeadInMs = 80;
constexpr double kVoiceRmsDbfs = -16.0;
constexpr double kVoicePeakDbfs = -1.0;
Sound finishVoice(Sound voice);

} // namespace lumina::data
