/*
 * Scales mono samples in memory and puts silence before them. finishVoice chains the steps: peak
 * and RMS are measured, one gain is applied, then the lead-in is inserted.
 */
#include "tools/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumina::data {

namespace {

constexpr int kFullScale = 32767;

} // namespace

Sound withLeadIn(Sound sound, int milliseconds) {
    const auto count = size_t(std::lround(double(sound.sampleRate) * milliseconds / 1000.0));
    sound.samples.insert(sound.samples.begin(), count, std::int16_t(0));
    return sound;
}

int peakOf(const Sound& sound) {
    int peak = 0;
    // Widening to int lets -32768 count as 32768.
    for (std::int16_t sample : sound.samples)
        peak = std::max(peak, std::abs(int(sample)));
    return peak;
}

double rmsOf(const Sound& sound) {
    if (sound.samples.empty()) return 0.0;
    double sum = 0.0;
    for (std::int16_t sample : sound.samples)
        sum += double(sample) * sample;
    return std::sqrt(sum / double(sound.samples.size()));
}

double fromDbfs(double dbfs) {
    return kFullScale * std::pow(10.0, dbfs / 20.0);
}

Sound normalised(Sound sound, double rmsDbfs, double peakDbfs) {
    const int peak = peakOf(sound);
    // An empty or silent sound would make both divisions below divide by zero.
    if (peak == 0) return sound;
    // With RMS 2000 and peak 20000, targets -16 and -1 dBFS allow about 2.60 and 1.46; the smaller
    // wins.
    const double gain = std::min(fromDbfs(rmsDbfs) / rmsOf(sound), fromDbfs(peakDbfs) / peak);
    for (std::int16_t& sample : sound.samples) {
        const long scaled = std::lround(sample * gain);
        sample = std::int16_t(std::clamp(scaled, -long(kFullScale), long(kFullScale)));
    }
    return sound;
}

Sound finishVoice(Sound voice) {
    // Silence goes in last, since its zeros would lower the measured RMS.
    return withLeadIn(normalised(std::move(voice), kVoiceRmsDbfs, kVoicePeakDbfs), kVoiceLeadInMs);
}

} // namespace lumina::data
