// speak <data-path> <config-path> <voice> <rate> <output-folder>
//
// Says sentences with the speech engine's library: each line of standard input is a
// sentence number, a tab and the text; the voice goes to <output-folder>/NNN.wav as mono
// 16-bit PCM at the voice's own sample rate. <rate> is the engine's absolute rate, -1 to 1
// (0 is the voice's own speed). The engine's data and settings are read from the folders
// given, never from the system's.
//
// scripts/make-voices builds this against the engine it unpacked; the project's own build
// never compiles it.
#include <RHVoice.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Speech {
    int sampleRate = 0;
    std::vector<int16_t> samples;
};

int setSampleRate(int rate, void* speech) {
    static_cast<Speech*>(speech)->sampleRate = rate;
    return 1;
}

int playSpeech(const short* samples, unsigned int count, void* speech) {
    auto& out = static_cast<Speech*>(speech)->samples;
    out.insert(out.end(), samples, samples + count);
    return 1;
}

void put32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += char(value >> (8 * i));
}

void put16(std::string& out, uint16_t value) {
    out += char(value);
    out += char(value >> 8);
}

bool writeWav(const std::string& path, const Speech& speech) {
    const uint32_t bytes = uint32_t(speech.samples.size() * 2);
    std::string out = "RIFF";
    put32(out, 36 + bytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, uint32_t(speech.sampleRate));
    put32(out, uint32_t(speech.sampleRate) * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, bytes);
    for (int16_t sample : speech.samples)
        put16(out, uint16_t(sample));
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: speak <data-path> <config-path> <voice> <rate> <output-folder>\n");
        return 2;
    }
    const std::string voice = argv[3];
    const double rate = std::stod(argv[4]);
    const std::string folder = argv[5];

    RHVoice_init_params init{};
    init.data_path = argv[1];
    init.config_path = argv[2];
    init.callbacks.set_sample_rate = setSampleRate;
    init.callbacks.play_speech = playSpeech;
    RHVoice_tts_engine engine = RHVoice_new_tts_engine(&init);
    if (!engine) {
        std::fprintf(stderr, "speak: the engine did not start from %s\n", argv[1]);
        return 1;
    }

    RHVoice_synth_params params{};
    params.voice_profile = voice.c_str();
    params.absolute_rate = rate;
    params.relative_rate = params.relative_pitch = params.relative_volume = 1;
    params.punctuation_mode = RHVoice_punctuation_default;
    params.capitals_mode = RHVoice_capitals_default;

    std::string line;
    int status = 0;
    while (std::getline(std::cin, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string number = line.substr(0, tab), text = line.substr(tab + 1);
        Speech speech;
        RHVoice_message message = RHVoice_new_message(engine, text.data(), unsigned(text.size()),
                                                      RHVoice_message_text, &params, &speech);
        const bool spoken = message && RHVoice_speak(message) && speech.sampleRate > 0;
        if (message) RHVoice_delete_message(message);
        if (!spoken || !writeWav(folder + "/" + number + ".wav", speech)) {
            std::fprintf(stderr, "speak: sentence %s was not said: %s\n", number.c_str(),
                         text.c_str());
            status = 1;
        }
    }
    RHVoice_delete_tts_engine(engine);
    return status;
}
