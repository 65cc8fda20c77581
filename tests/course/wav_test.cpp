// The builder's WAV reading and writing and the finishing of the voices.
#include "tools/wav.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

using lumina::data::Sound;

// Writes the low byte first whatever the machine's own order, as RIFF numbers are stored: 16000
// becomes 80 3E 00 00.
QByteArray u32(std::uint32_t value) {
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

QByteArray u16(std::uint16_t value) {
    QByteArray out(2, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

// A chunk whose size field says `size`, its body padded to an even length as RIFF wants.
QByteArray chunk(const char* id, const QByteArray& body, std::uint32_t size) {
    // The padding byte is not counted in the size field: the body "abc" with size 3 takes 8 + 3 +
    // 1 = 12 bytes. The size is passed separately so that a test can state a false one.
    return id + u32(size) + body + (body.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}
QByteArray chunk(const char* id, const QByteArray& body) {
    return chunk(id, body, std::uint32_t(body.size()));
}

// A frame is one sample for each channel, so 16-bit mono at 16000 gives 2 bytes a frame and 32000
// bytes a second.
QByteArray format(int code, int channels, int rate, int bits) {
    const int frame = channels * bits / 8;
    return chunk("fmt ", u16(code) + u16(channels) + u32(rate) + u32(rate * frame) + u16(frame) +
                             u16(bits));
}

// The RIFF size counts "WAVE" and the chunks but not the 8 bytes before them. With a format chunk
// of 24 bytes and three samples in 14 it says 42, and the file is 50 bytes long.
QByteArray riff(const QByteArray& chunks) {
    return "RIFF" + u32(4 + chunks.size()) + "WAVE" + chunks;
}

// The negative sample shows that values are read as signed: -2 is stored as FE FF.
const QByteArray kThreeSamples = u16(1) + u16(std::uint16_t(-2)) + u16(3);

TEST(WavFile, WritesAPlainPcmMonoFile) {
    const Sound sound{16000, {1, -2, 3}};
    EXPECT_EQ(lumina::data::encodeWav(sound),
              riff(format(1, 1, 16000, 16) + chunk("data", kThreeSamples)));
    EXPECT_EQ(lumina::data::parseWav(lumina::data::encodeWav(sound)), sound);
}

// The three-byte LIST body is followed by a padding byte; a reader that did not skip it would look
// for "fmt " one byte too early. A data size beyond the end of the file must yield the samples
// that are really there.
TEST(WavFile, ReadsWhatFliteAndOtherWritersLeave) {
    const Sound expected{16000, {1, -2, 3}};
    const QByteArray fmt = format(1, 1, 16000, 16);
    const struct {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"an odd-sized chunk before the format",
         riff(chunk("LIST", "abc") + fmt + chunk("data", kThreeSamples))},
        {"a data size larger than the file", riff(fmt + chunk("data", kThreeSamples, 0x7fffffff))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lumina::data::parseWav(c.file), expected) << c.what;
}

// Each file differs from a readable one in a single respect, so a refusal can be put down to that.
// The last has both chunks but in the wrong order.
TEST(WavFile, RefusesWhatItCannotRead) {
    const QByteArray data = chunk("data", kThreeSamples);
    const struct {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"no RIFF header", "RIFX" + riff(format(1, 1, 16000, 16) + data).mid(4)},
        {"stereo", riff(format(1, 2, 16000, 16) + data)},
        {"8-bit", riff(format(1, 1, 16000, 8) + data)},
        {"floating point", riff(format(3, 1, 16000, 32) + data)},
        {"no data chunk", riff(format(1, 1, 16000, 16))},
        {"data before the format", riff(data + format(1, 1, 16000, 16))},
    };
    for (const auto& c : cases)
        EXPECT_THROW(lumina::data::parseWav(c.file), std::runtime_error) << c.what;
}

// A cosine starts at its full amplitude, so the first sample is not zero and the test can tell
// where the sound begins. The amplitude may not exceed 32767, or the cast to 16 bits would not
// hold the value.
Sound tone(int rate, double amplitude, int count) {
    Sound sound{rate, {}};
    for (int i = 0; i < count; ++i)
        sound.samples.push_back(
            std::int16_t(std::lround(amplitude * std::cos(2 * std::numbers::pi * 440 * i / rate))));
    return sound;
}

// The single peak of 20000 stands over an RMS of only about 510, a ratio near 39. Raising the RMS
// to its target would push the click past the peak limit, so the limit decides the gain.
Sound clickOverHiss() {
    Sound sound{16000, std::vector<std::int16_t>(1600)};
    for (size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = std::int16_t(i % 2 ? -100 : 100);
    sound.samples[800] = 20000;
    return sound;
}

// `start` may not exceed the number of samples; the test below asserts the length before it calls
// this.
Sound after(const Sound& sound, size_t start) {
    return Sound{sound.sampleRate, {sound.samples.begin() + qsizetype(start), sound.samples.end()}};
}

TEST(VoiceFinishing, LeadInThenOneSteadyLoudness) {
    enum class Bound { Rms, Peak, Silent };
    const struct {
        const char* what;
        Sound voice;
        Bound bound; // which level the gain must meet
    } cases[] = {
        {"a quiet voice is lifted to the loudness", tone(16000, 300, 1600), Bound::Rms},
        {"a loud voice is lowered to the loudness", tone(22050, 32767, 2205), Bound::Rms},
        {"a click may not clip", clickOverHiss(), Bound::Peak},
        {"silence stays silent", Sound{16000, std::vector<std::int16_t>(800)}, Bound::Silent},
    };
    for (const auto& c : cases) {
        const Sound finished = lumina::data::finishVoice(c.voice);
        const size_t leadIn = size_t(c.voice.sampleRate) * lumina::data::kVoiceLeadInMs / 1000;
        ASSERT_EQ(finished.samples.size(), leadIn + c.voice.samples.size()) << c.what;
        // Levels are measured without the lead-in, whose zeros would lower the RMS and hide
        // whether the voice itself meets its target.
        const Sound body = after(finished, leadIn);
        EXPECT_TRUE(std::all_of(finished.samples.begin(),
                                finished.samples.begin() + qsizetype(leadIn),
                                [](std::int16_t sample) { return sample == 0; }))
            << c.what << ": lead-in not silent";
        const double rms = lumina::data::rmsOf(body);
        const int peak = lumina::data::peakOf(body);
        const double rmsTarget = lumina::data::fromDbfs(lumina::data::kVoiceRmsDbfs);
        const double peakLimit = lumina::data::fromDbfs(lumina::data::kVoicePeakDbfs);
        switch (c.bound) {
        case Bound::Rms:
            // The one percent leaves room for rounding each sample to a whole number, which weighs
            // most on quiet sounds.
            EXPECT_NEAR(rms, rmsTarget, rmsTarget * 0.01) << c.what;
            EXPECT_LE(peak, peakLimit) << c.what;
            EXPECT_NE(body.samples.front(), 0) << c.what << ": sound starts late";
            break;
        // The peak must reach the limit to within one step, so the voice is as loud as the click
        // allows, while its RMS stays short of the target.
        case Bound::Peak:
            EXPECT_NEAR(peak, peakLimit, 1.0) << c.what;
            EXPECT_LT(rms, rmsTarget) << c.what;
            break;
        // Silence has an RMS of 0, from which no finite gain reaches the target, so the samples
        // must come out as zeros.
        case Bound::Silent:
            EXPECT_EQ(peak, 0) << c.what;
            break;
        }
    }
}

} // namespace
