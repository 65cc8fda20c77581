// The slow pace in every sample format the decoder gives: 4/3 as long, at the same pitch, in
// stereo as in mono.
#include "sound/pace.h"

#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

constexpr int kRate = 16000;
constexpr double kHz = 500;

// One second of a `kHz` tone at half of full level, in `format`, the same in every channel.
tk::PcmSound tone(tk::PcmFormat format) {
    tk::PcmSound sound{format, {}};
    for (int frame = 0; frame < format.rate; ++frame) {
        const double level = 0.5 * std::sin(2 * std::numbers::pi * kHz * frame / format.rate);
        for (int channel = 0; channel < format.channels; ++channel) {
            char raw[4];
            switch (format.sample) {
            case tk::SampleFormat::UInt8:
                raw[0] = char(std::lround(128 + 127 * level));
                break;
            case tk::SampleFormat::Int16:
                qToLittleEndian(std::int16_t(std::lround(32767 * level)), raw);
                break;
            case tk::SampleFormat::Int32:
                qToLittleEndian(std::int32_t(std::lround(2147483647 * level)), raw);
                break;
            case tk::SampleFormat::Float:
                qToLittleEndian(float(level), raw);
                break;
            }
            sound.frames.append(raw, format.bytesPerSample());
        }
    }
    return sound;
}

// The first channel's sample `frame` as a level from -1 to 1.
double levelAt(const tk::PcmSound& sound, qsizetype frame) {
    const char* at = sound.frames.constData() + frame * sound.format.bytesPerFrame();
    switch (sound.format.sample) {
    case tk::SampleFormat::UInt8:
        return (std::uint8_t(*at) - 128) / 128.0;
    case tk::SampleFormat::Int16:
        return qFromLittleEndian<std::int16_t>(at) / 32768.0;
    case tk::SampleFormat::Int32:
        return qFromLittleEndian<std::int32_t>(at) / 2147483648.0;
    case tk::SampleFormat::Float:
        return qFromLittleEndian<float>(at);
    }
    return 0;
}

// The pitch of the first channel, from how often it crosses zero.
double pitchOf(const tk::PcmSound& sound) {
    const qsizetype frames = sound.frames.size() / sound.format.bytesPerFrame();
    int crossings = 0;
    for (qsizetype frame = 1; frame < frames; ++frame)
        crossings += (levelAt(sound, frame - 1) < 0) != (levelAt(sound, frame) < 0);
    return crossings / 2.0 / (double(frames) / sound.format.rate);
}

TEST(Pace, SlowLastsFourThirdsAsLongAtTheSamePitchInEveryFormat) {
    using tk::SampleFormat;
    const tk::PcmFormat formats[] = {
        {SampleFormat::UInt8, 1, kRate}, {SampleFormat::Int16, 1, kRate},
        {SampleFormat::Int16, 2, 44100}, {SampleFormat::Int32, 1, kRate},
        {SampleFormat::Float, 1, kRate},
    };
    for (const tk::PcmFormat& format : formats) {
        SCOPED_TRACE(testing::Message() << "sample format " << int(format.sample) << ", "
                                        << format.channels << " channels");
        const tk::PcmSound normal = tone(format);
        EXPECT_EQ(tk::atPace(normal, tk::Pace::Normal).frames, normal.frames);
        const tk::PcmSound slow = tk::atPace(normal, tk::Pace::Slow);
        // 32-bit integers come out as floats, which the library takes.
        EXPECT_EQ(slow.format.sample,
                  format.sample == SampleFormat::Int32 ? SampleFormat::Float : format.sample);
        EXPECT_EQ(slow.format.channels, format.channels);
        EXPECT_EQ(slow.format.rate, format.rate);
        EXPECT_NEAR(double(slow.frames.size()) / slow.format.bytesPerFrame() / format.rate,
                    1 / 0.75, 0.03 / 0.75);
        EXPECT_NEAR(pitchOf(slow), kHz, kHz * 0.03);
    }
}

} // namespace
