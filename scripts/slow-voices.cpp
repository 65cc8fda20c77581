// Slows voices to three quarters of their speed with libsonic and with SoundTouch, side by
// side, for scripts/measure-slow-voices: writes each slowed voice as a WAVE file and prints
// what each library costs.
//
//   slow-voices OUT_FOLDER VOICE.wav...
//
// Writes OUT_FOLDER/sonic/NAME and OUT_FOLDER/soundtouch/NAME for each voice (16-bit mono
// WAVE with a 44-byte header, as the course's voices are). Prints, per library, the processor
// time per second of the voices' audio, and the two delays that could come before a slow
// play sounds: the time to slow a whole voice (median and longest), and the time from the
// first 20 ms handed in until the first slowed samples come out (longest).
#include <sonic.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr float kSpeed = 0.75f;
constexpr int kRuns = 5;

struct Voice {
    int rate = 0;
    std::vector<std::int16_t> samples;
};

Voice readVoice(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    Voice voice;
    std::memcpy(&voice.rate, bytes.data() + 24, 4);
    voice.samples.resize((bytes.size() - 44) / 2);
    std::memcpy(voice.samples.data(), bytes.data() + 44, voice.samples.size() * 2);
    return voice;
}

void writeVoice(const std::filesystem::path& path, const Voice& voice) {
    const std::uint32_t dataBytes = std::uint32_t(voice.samples.size() * 2);
    auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<char*>(&v), 4); };
    auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<char*>(&v), 2); };
    std::ofstream out(path, std::ios::binary);
    out << "RIFF" << u32(36 + dataBytes) << "WAVEfmt " << u32(16) << u16(1) << u16(1)
        << u32(std::uint32_t(voice.rate)) << u32(std::uint32_t(voice.rate * 2)) << u16(2) << u16(16)
        << "data" << u32(dataBytes);
    out.write(reinterpret_cast<const char*>(voice.samples.data()), dataBytes);
}

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One library's way to slow a voice, handed in `chunk` samples at a time; `onFirst` is
// called once the first slowed samples are out.
struct Library {
    const char* name;
    Voice (*slow)(const Voice&, std::size_t chunk, void (*onFirst)());
};

double firstOutAt = 0;
void markFirst() {
    if (firstOutAt == 0) firstOutAt = wallSeconds();
}

Voice slowWithSonic(const Voice& voice, std::size_t chunk, void (*onFirst)()) {
    sonicStream stream = sonicCreateStream(voice.rate, 1);
    sonicSetSpeed(stream, kSpeed);
    Voice out{voice.rate, {}};
    std::vector<short> buffer(4096);
    auto drain = [&] {
        while (int got = sonicReadShortFromStream(stream, buffer.data(), int(buffer.size()))) {
            onFirst();
            out.samples.insert(out.samples.end(), buffer.begin(), buffer.begin() + got);
        }
    };
    std::vector<short> in(voice.samples.begin(), voice.samples.end());
    for (std::size_t at = 0; at < in.size(); at += chunk) {
        sonicWriteShortToStream(stream, in.data() + at, int(std::min(chunk, in.size() - at)));
        drain();
    }
    sonicFlushStream(stream);
    drain();
    sonicDestroyStream(stream);
    return out;
}

Voice slowWithSoundTouch(const Voice& voice, std::size_t chunk, void (*onFirst)()) {
    soundtouch::SoundTouch touch;
    touch.setSampleRate(unsigned(voice.rate));
    touch.setChannels(1);
    touch.setTempo(kSpeed); // tempo alone: the pitch is kept
    touch.setSetting(SETTING_USE_QUICKSEEK, 0);
    Voice out{voice.rate, {}};
    std::vector<float> buffer(4096);
    auto drain = [&] {
        while (unsigned got = touch.receiveSamples(buffer.data(), unsigned(buffer.size()))) {
            onFirst();
            for (unsigned i = 0; i < got; ++i)
                out.samples.push_back(
                    std::int16_t(std::clamp(buffer[i] * 32768.0f, -32768.0f, 32767.0f)));
        }
    };
    std::vector<float> in(voice.samples.size());
    std::transform(voice.samples.begin(), voice.samples.end(), in.begin(),
                   [](std::int16_t s) { return float(s) / 32768.0f; });
    for (std::size_t at = 0; at < in.size(); at += chunk) {
        touch.putSamples(in.data() + at, unsigned(std::min(chunk, in.size() - at)));
        drain();
    }
    touch.flush();
    drain();
    return out;
}

void noMark() {}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: slow-voices OUT_FOLDER VOICE.wav...\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::vector<std::string> paths(argv + 2, argv + argc);
    std::vector<Voice> voices;
    double audioSeconds = 0;
    for (const std::string& path : paths) {
        voices.push_back(readVoice(path));
        audioSeconds += double(voices.back().samples.size()) / voices.back().rate;
    }
    const Library libraries[] = {{"sonic", slowWithSonic}, {"soundtouch", slowWithSoundTouch}};
    for (const Library& library : libraries) {
        std::filesystem::create_directories(out / library.name);
        double outSeconds = 0;
        std::vector<double> whole, first;
        for (std::size_t i = 0; i < voices.size(); ++i) {
            const Voice& voice = voices[i];
            const double start = wallSeconds();
            const Voice slowed = library.slow(voice, voice.samples.size(), noMark);
            whole.push_back(wallSeconds() - start);
            outSeconds += double(slowed.samples.size()) / slowed.rate;
            writeVoice(out / library.name / std::filesystem::path(paths[i]).filename(), slowed);
            firstOutAt = 0;
            const double streamStart = wallSeconds();
            library.slow(voice, std::size_t(voice.rate / 50), markFirst);
            first.push_back(firstOutAt - streamStart);
        }
        const double cpuStart = processSeconds();
        for (int run = 0; run < kRuns; ++run)
            for (const Voice& voice : voices)
                library.slow(voice, voice.samples.size(), noMark);
        const double cpu = (processSeconds() - cpuStart) / kRuns;
        std::printf("%s: processor time %.2f ms per second of audio; slowed length %.3f of "
                    "the voices'; a whole voice slowed in %.2f ms (median), %.2f ms "
                    "(longest); first samples out after %.2f ms (longest, fed 20 ms at a "
                    "time)\n",
                    library.name, 1000 * cpu / audioSeconds, outSeconds / audioSeconds,
                    1000 * median(whole), 1000 * *std::max_element(whole.begin(), whole.end()),
                    1000 * *std::max_element(first.begin(), first.end()));
    }
    return 0;
}
