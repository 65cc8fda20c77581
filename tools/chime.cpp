#include "tools/chime.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumina::data {

namespace {

constexpr double kSeconds = 0.75;
constexpr double kPeakDbfs = -3.0;

// A partial of a struck bar: its frequency as a multiple of the note, its loudness and
// how fast it fades. The ratios are those of a glockenspiel bar, whose upper partials
// are not harmonic; that is what makes it sound like a bell and not an organ.
struct Partial {
    double ratio;
    double amplitude;
    double decaySeconds;
};
constexpr Partial kPartials[] = {{1.0, 1.0, 0.30}, {2.76, 0.30, 0.10}, {5.40, 0.10, 0.04}};

struct Note {
    double frequency;
    double startSeconds;
    double loudness;
};
// B5 then E6: a rising fourth reads as "yes" to most ears.
constexpr Note kNotes[] = {{987.77, 0.0, 0.8}, {1318.51, 0.13, 1.0}};

// A few milliseconds of rise keep the strike from clicking.
constexpr double kAttackSeconds = 0.004;
constexpr double kFadeOutSeconds = 0.05;

double struck(const Note& note, double t) {
    const double local = t - note.startSeconds;
    if (local < 0) return 0.0;
    double sum = 0.0;
    for (const Partial& partial : kPartials)
        sum += partial.amplitude * std::exp(-local / partial.decaySeconds) *
               std::sin(2 * std::numbers::pi * note.frequency * partial.ratio * local);
    return note.loudness * std::min(1.0, local / kAttackSeconds) * sum;
}

double fadeOut(double t) {
    return std::clamp((kSeconds - t) / kFadeOutSeconds, 0.0, 1.0);
}

} // namespace

Sound chime() {
    const auto count = size_t(kSeconds * kChimeSampleRate);
    std::vector<double> wave(count);
    double peak = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kChimeSampleRate;
        for (const Note& note : kNotes)
            wave[i] += struck(note, t);
        wave[i] *= fadeOut(t);
        peak = std::max(peak, std::abs(wave[i]));
    }
    Sound sound{kChimeSampleRate, std::vector<std::int16_t>(count)};
    const double scale = fromDbfs(kPeakDbfs) / peak;
    for (size_t i = 0; i < count; ++i)
        sound.samples[i] = std::int16_t(std::lround(wave[i] * scale));
    return sound;
}

} // namespace lumina::data
