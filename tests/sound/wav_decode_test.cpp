// Which WAV files the player decodes, into what, and which it refuses (and so keeps silent).
#include "sound/pcm.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// RIFF stores its numbers little-endian, and this holds on a host of either byte order:
// u16(0x1234) gives the bytes 34 12.
QByteArray u16(std::uint16_t value) {
    char raw[2];
    qToLittleEndian(value, raw);
    return QByteArray(raw, 2);
}

QByteArray u32(std::uint32_t value) {
    char raw[4];
    qToLittleEndian(value, raw);
    return QByteArray(raw, 4);
}

// The size counts the body alone. An odd body gets one zero byte that the size leaves out, so that
// the next chunk starts at an even offset: chunk("LIST", "abc") is 12 bytes long, with a size of
// 3.
QByteArray chunk(const char* id, const QByteArray& body) {
    QByteArray bytes = QByteArray(id) + u32(std::uint32_t(body.size())) + body;
    if (body.size() % 2) bytes.append('\0');
    return bytes;
}

QByteArray format(std::uint16_t encoding, std::uint16_t channels, std::uint32_t rate,
                  std::uint16_t bits) {
    // Two channels of 16 bits make a frame of 4 bytes and, at 16000 frames a second, a byte rate
    // of 64000.
    const std::uint16_t frame = std::uint16_t(channels * bits / 8);
    return u16(encoding) + u16(channels) + u32(rate) + u32(rate * frame) + u16(frame) + u16(bits);
}

// The 40-byte format of WAVE_FORMAT_EXTENSIBLE, whose sub-format names the real encoding.
QByteArray extensible(std::uint16_t subEncoding, std::uint16_t channels, std::uint32_t rate,
                      std::uint16_t bits) {
    // The 22 counts the bytes after it: 2 of valid bits, 4 of speaker mask and 16 of sub-format,
    // which starts with subEncoding. The length 14 must be given because the literal holds zero
    // bytes.
    return format(0xFFFE, channels, rate, bits) + u16(22) + u16(bits) + u32(0) + u16(subEncoding) +
           QByteArray("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}

// The RIFF size leaves out its own 8 bytes of id and size but counts "WAVE", hence the 4.
QByteArray riff(const QByteArray& chunks) {
    return "RIFF" + u32(std::uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

QByteArray wav(const QByteArray& fmtBody, const QByteArray& data) {
    return riff(chunk("fmt ", fmtBody) + chunk("data", data));
}

const QByteArray kFourBytes("\x01\x02\x03\x04", 4);

struct Decoded {
    const char* name;
    QByteArray file;
    tk::SampleFormat sampleFormat;
    int channels;
    int rate;
    QByteArray frames;
};

TEST(WavDecode, DecodesPlainAndExtensibleLayouts) {
    // Two little-endian 24-bit samples, 0x123456 and 0xABCDEF, the second negative. Widened, each
    // moves to the top three bytes: 0x12345600 and 0xABCDEF00, so scale and sign are kept.
    const QByteArray sixBytes("\x56\x34\x12\xEF\xCD\xAB", 6);
    const Decoded cases[] = {
        {"16-bit mono", wav(format(1, 1, 16000, 16), kFourBytes), tk::SampleFormat::Int16, 1, 16000,
         kFourBytes},
        {"8-bit stereo", wav(format(1, 2, 22050, 8), kFourBytes), tk::SampleFormat::UInt8, 2, 22050,
         kFourBytes},
        {"32-bit float", wav(format(3, 1, 48000, 32), kFourBytes), tk::SampleFormat::Float, 1,
         48000, kFourBytes},
        {"24-bit widened to 32", wav(format(1, 1, 44100, 24), sixBytes), tk::SampleFormat::Int32, 1,
         44100, QByteArray("\x00\x56\x34\x12\x00\xEF\xCD\xAB", 8)},
        {"extensible 16-bit", wav(extensible(1, 1, 16000, 16), kFourBytes), tk::SampleFormat::Int16,
         1, 16000, kFourBytes},
        {"other chunks, one of odd length, skipped",
         riff(chunk("LIST", "abc") + chunk("fmt ", format(1, 1, 16000, 16)) + chunk("fact", "xy") +
              chunk("data", kFourBytes)),
         tk::SampleFormat::Int16, 1, 16000, kFourBytes},
        {"data longer than the file: what is there, in whole frames",
         riff(chunk("fmt ", format(1, 2, 16000, 16))) + "data" + u32(1000) + "\x01\x02\x03\x04\x05",
         tk::SampleFormat::Int16, 2, 16000, kFourBytes},
        {"no samples", wav(format(1, 1, 16000, 16), {}), tk::SampleFormat::Int16, 1, 16000, {}},
    };
    for (const Decoded& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<tk::PcmSound> sound = tk::decodeWav(c.file);
        // An assertion, because the lines below dereference the optional; a refusal here ends the
        // whole test.
        ASSERT_TRUE(sound.has_value());
        EXPECT_EQ(sound->format.sample, c.sampleFormat);
        EXPECT_EQ(sound->format.channels, c.channels);
        EXPECT_EQ(sound->format.rate, c.rate);
        EXPECT_EQ(sound->frames, c.frames);
    }
}

TEST(WavDecode, RefusesDamagedFilesAndOtherEncodings) {
    // A file of 48 bytes: 12 of RIFF header, 8 + 16 of format chunk, 8 + 4 of data chunk. So
    // left(10) ends within "WAVE", and left(30) leaves 10 of the 16 format bytes.
    const QByteArray good = wav(format(1, 1, 16000, 16), kFourBytes);
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", {}},
        {"cut inside the header", good.left(10)},
        {"cut inside the format chunk", good.left(30)},
        {"not RIFF", "RIFX" + good.mid(4)},
        {"not WAVE", good.left(8) + "AVI " + good.mid(12)},
        {"no data chunk", riff(chunk("fmt ", format(1, 1, 16000, 16)))},
        {"data before format",
         riff(chunk("data", kFourBytes) + chunk("fmt ", format(1, 1, 16000, 16)))},
        {"format chunk too short", wav(format(1, 1, 16000, 16).left(14), kFourBytes)},
        {"IMA ADPCM", wav(format(0x11, 1, 16000, 4), kFourBytes)},
        {"12-bit PCM", wav(format(1, 1, 16000, 12), kFourBytes)},
        {"64-bit float", wav(format(3, 1, 16000, 64), kFourBytes)},
        {"no channels", wav(format(1, 0, 16000, 16), kFourBytes)},
        {"no sample rate", wav(format(1, 1, 0, 16), kFourBytes)},
        {"extensible A-law", wav(extensible(6, 1, 8000, 8), kFourBytes)},
        {"extensible cut short", wav(extensible(1, 1, 16000, 16).left(24), kFourBytes)},
    };
    // In "extensible cut short", 24 bytes end just before the sub-format, so the real encoding is
    // not there to be read.
    for (const auto& [name, file] : cases)
        EXPECT_FALSE(tk::decodeWav(file).has_value()) << name;
}

} // namespace
