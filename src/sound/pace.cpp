/*
 * Slows a sound by passing its whole buffer through one libsonic stream. atPace picks the
 * library's write and read functions by sample format, and slowedFrames runs them in a fixed
 * order: speed, write, flush, read. Samples of 32-bit integers go through asFloat first and come
 * back as floats.
 */
#include "sound/pace.h"

#include <sonic.h>

#include <cstring>
#include <limits>
#include <memory>

namespace tk {

namespace {

using Stream = std::unique_ptr<std::remove_pointer_t<sonicStream>, decltype(&sonicDestroyStream)>;

// Hands the frames through a stream of the library in its sample type, whole, and collects
// what comes out once the stream is flushed.
template <typename Sample>
QByteArray slowedFrames(const QByteArray& frames, const PcmFormat& format,
                        int (*write)(sonicStream, Sample*, int),
                        int (*read)(sonicStream, Sample*, int)) {
    const Stream stream(sonicCreateStream(format.rate, format.channels), &sonicDestroyStream);
    if (!stream) return {};
    sonicSetSpeed(stream.get(), kSlowSpeed);
    const int frameBytes = int(sizeof(Sample)) * format.channels;
    QByteArray in = frames; // the library takes the samples as writable
    // The library counts frames, not bytes or single samples: 8 bytes of 16-bit stereo are passed
    // as 2.
    write(stream.get(), reinterpret_cast<Sample*>(in.data()), int(in.size() / frameBytes));
    sonicFlushStream(stream.get());
    // Sized after the flush, when the stream's last samples are counted too, so that one read
    // takes everything.
    QByteArray out(qsizetype(sonicSamplesAvailable(stream.get())) * frameBytes, Qt::Uninitialized);
    const int got =
        read(stream.get(), reinterpret_cast<Sample*>(out.data()), int(out.size() / frameBytes));
    out.truncate(qsizetype(got) * frameBytes);
    return out;
}

// 32-bit integer samples as floats, which the library takes.
PcmSound asFloat(const PcmSound& sound) {
    PcmSound floats{{SampleFormat::Float, sound.format.channels, sound.format.rate}, {}};
    const qsizetype count = sound.frames.size() / qsizetype(sizeof(std::int32_t));
    floats.frames.resize(count * qsizetype(sizeof(float)));
    for (qsizetype i = 0; i < count; ++i) {
        std::int32_t sample;
        std::memcpy(&sample, sound.frames.constData() + i * 4, 4);
        // Dividing by 2^31 brings the samples into -1.0 to 1.0: the minimum gives -1.0 and
        // 0x40000000 gives 0.5. The minimum becomes a float before its sign is turned, as its
        // negation does not fit the integer type.
        const float value = float(sample) / -float(std::numeric_limits<std::int32_t>::min());
        std::memcpy(floats.frames.data() + i * 4, &value, 4);
    }
    return floats;
}

} // namespace

PcmSound atPace(PcmSound sound, Pace pace) {
    if (pace == Pace::Normal || sound.frames.isEmpty()) return sound;
    switch (sound.format.sample) {
    case SampleFormat::Int16:
        sound.frames = slowedFrames<short>(sound.frames, sound.format, sonicWriteShortToStream,
                                           sonicReadShortFromStream);
        return sound;
    case SampleFormat::UInt8:
        sound.frames =
            slowedFrames<unsigned char>(sound.frames, sound.format, sonicWriteUnsignedCharToStream,
                                        sonicReadUnsignedCharFromStream);
        return sound;
    case SampleFormat::Int32:
        // The converted sound carries the Float format, so this second call ends in the Float
        // case.
        return atPace(asFloat(sound), pace);
    case SampleFormat::Float:
        sound.frames = slowedFrames<float>(sound.frames, sound.format, sonicWriteFloatToStream,
                                           sonicReadFloatFromStream);
        return sound;
    }
    return sound;
}

} // namespace tk
