#include "tools/wav.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace lumina::data {

namespace {

constexpr int kFullScale = 32767;
constexpr int kHeaderSize = 44;

std::uint32_t readU32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<std::uint32_t>(bytes.constData() + at);
}

std::uint16_t readU16(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<std::uint16_t>(bytes.constData() + at);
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

[[noreturn]] void fail(const std::string& reason) {
    throw std::runtime_error("not a 16-bit PCM mono WAVE file: " + reason);
}

// Reads the "fmt " chunk body into the sample rate, refusing any layout but 16-bit mono PCM.
int sampleRateFromFormat(const QByteArray& bytes, qsizetype body, std::uint32_t size) {
    if (size < 16) fail("format chunk too short");
    if (readU16(bytes, body) != 1) fail("not PCM");
    if (readU16(bytes, body + 2) != 1) fail(std::to_string(readU16(bytes, body + 2)) + " channels");
    if (readU16(bytes, body + 14) != 16)
        fail(std::to_string(readU16(bytes, body + 14)) + " bits per sample");
    int rate = int(readU32(bytes, body + 4));
    if (rate <= 0) fail("no sample rate");
    return rate;
}

std::vector<std::int16_t> samplesFromData(const QByteArray& bytes, qsizetype body,
                                          std::uint32_t size) {
    // A writer that could not seek back leaves the size too large: take what is there.
    qsizetype available = std::min<qsizetype>(size, bytes.size() - body);
    std::vector<std::int16_t> samples(size_t(available / 2));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(readU16(bytes, body + qsizetype(2 * i)));
    return samples;
}

} // namespace

Sound parseWav(const QByteArray& bytes) {
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        fail("no RIFF WAVE header");
    Sound sound;
    bool haveData = false;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const std::uint32_t size = readU32(bytes, at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            if (body + 16 > bytes.size()) fail("format chunk cut short");
            sound.sampleRate = sampleRateFromFormat(bytes, body, size);
        } else if (id == "data") {
            if (sound.sampleRate == 0) fail("data before format");
            sound.samples = samplesFromData(bytes, body, size);
            haveData = true;
            break;
        }
        at = body + qsizetype(size) + (size & 1); // chunks are padded to an even length
    }
    if (!haveData) fail("no data chunk");
    return sound;
}

QByteArray encodeWav(const Sound& sound) {
    const auto dataSize = std::uint32_t(sound.samples.size() * 2);
    QByteArray out;
    out.reserve(kHeaderSize + qsizetype(dataSize));
    out.append("RIFF");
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
    for (std::int16_t sample : sound.samples)
        appendU16(out, std::uint16_t(sample));
    return out;
}

Sound withLeadIn(Sound sound, int milliseconds) {
    const auto count = size_t(std::lround(double(sound.sampleRate) * milliseconds / 1000.0));
    sound.samples.insert(sound.samples.begin(), count, std::int16_t(0));
    return sound;
}

int peakOf(const Sound& sound) {
    int peak = 0;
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
    if (peak == 0) return sound;
    const double gain = std::min(fromDbfs(rmsDbfs) / rmsOf(sound), fromDbfs(peakDbfs) / peak);
    for (std::int16_t& sample : sound.samples) {
        const long scaled = std::lround(sample * gain);
        sample = std::int16_t(std::clamp(scaled, -long(kFullScale), long(kFullScale)));
    }
    return sound;
}

Sound finishVoice(Sound voice) {
    return withLeadIn(normalised(std::move(voice), kVoiceRmsDbfs, kVoicePeakDbfs), kVoiceLeadInMs);
}

} // namespace lumina::data
