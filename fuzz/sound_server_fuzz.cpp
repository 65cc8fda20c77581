// The sound output's side of a conversation with a server that may say anything: a voice
// and a beep are started, then the input arrives as the server's bytes, in pieces whose
// sizes its first byte sets. Whatever arrives, what the client sends stays a sequence of
// whole packets, and the audio in them never exceeds the sounds it was given.
#include "sound/pulse_session.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace tk::pulse;

void check(bool condition) {
    if (!condition) std::abort();
}

tk::PcmSound voice() {
    tk::PcmSound sound;
    sound.format = {tk::SampleFormat::Int16, 1, 16000};
    sound.frames = QByteArray(16000, '\1'); // half a second
    return sound;
}

// The audio bytes among the packets of `sent`, which must be whole packets.
std::size_t audioIn(const std::vector<std::uint8_t>& sent) {
    std::size_t audio = 0;
    for (std::size_t at = 0; at < sent.size();) {
        check(sent.size() - at >= kDescriptorSize);
        const Descriptor descriptor = readDescriptor(std::span(sent).subspan(at));
        at += kDescriptorSize + descriptor.length;
        check(at <= sent.size());
        if (descriptor.channel != kCommandChannel) audio += descriptor.length;
    }
    return audio;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = std::size_t(data[0]) + 1;
    Session session({}, {{"application.name", "fuzz"}}, {voice().format, tk::kWarningBeepFormat});
    session.start(kVoice, voice());
    session.start(kWarning, tk::warningBeep());
    const std::size_t given = std::size_t(voice().frames.size() + tk::warningBeep().frames.size());
    std::vector<std::uint8_t> sent;
    for (std::size_t at = 1; at < size; at += piece) {
        const std::size_t length = std::min(piece, size - at);
        const bool stays = session.received(std::span(data + at, length));
        std::vector<std::uint8_t>& out = session.outgoing();
        sent.insert(sent.end(), out.begin(), out.end());
        out.clear();
        if (!stays) break;
    }
    check(audioIn(sent) <= given);
    return 0;
}
