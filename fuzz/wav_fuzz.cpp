// The sound player's WAV decoder on any bytes: nothing, or whole sample frames of a format
// an audio output takes.
#include "sound/pcm.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<tk::PcmSound> sound =
        tk::decodeWav(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!sound) return 0;
    const int frameBytes = sound->format.bytesPerFrame();
    if (sound->format.channels < 1 || sound->format.rate <= 0 || frameBytes <= 0 ||
        sound->frames.size() % frameBytes != 0)
        std::abort();
    return 0;
}
