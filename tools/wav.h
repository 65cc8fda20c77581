// Mono 16-bit PCM sounds as the builder makes them: finishing a voice from the speech
// engine, levels and lead-ins.
#pragma once

#include "sound/pcm.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace lumina::data {

// The WAV format itself lives with the program's sound output (sound/pcm.h).
using Sound = tk::MonoSound;
using tk::encodeWav;
using tk::parseWav;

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
