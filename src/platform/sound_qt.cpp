#include "platform/sound_qt.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QFile>
#include <QMediaDevices>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace tk {

namespace {

std::uint16_t readU16(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<std::uint16_t>(bytes.constData() + at);
}

std::uint32_t readU32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<std::uint32_t>(bytes.constData() + at);
}

constexpr std::uint16_t kIntegerPcm = 1;
constexpr std::uint16_t kFloatPcm = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;
constexpr int kMaxChannels = 8;

struct WavLayout {
    std::uint16_t encoding;
    int channels;
    int sampleRate;
    int bitsPerSample;
};

std::optional<WavLayout> readFormatChunk(const QByteArray& bytes, qsizetype body,
                                         std::uint32_t size) {
    if (size < 16 || body + 16 > bytes.size()) return std::nullopt;
    WavLayout layout{readU16(bytes, body), readU16(bytes, body + 2), int(readU32(bytes, body + 4)),
                     readU16(bytes, body + 14)};
    if (layout.encoding == kExtensible) {
        // The sub-format identifier begins with the plain encoding tag.
        if (size < 40 || body + 26 > bytes.size()) return std::nullopt;
        layout.encoding = readU16(bytes, body + 24);
    }
    return layout;
}

std::optional<QAudioFormat::SampleFormat> sampleFormatOf(const WavLayout& layout) {
    if (layout.encoding == kFloatPcm && layout.bitsPerSample == 32) return QAudioFormat::Float;
    if (layout.encoding != kIntegerPcm) return std::nullopt;
    switch (layout.bitsPerSample) {
    case 8:
        return QAudioFormat::UInt8;
    case 16:
        return QAudioFormat::Int16;
    case 24:
    case 32:
        return QAudioFormat::Int32;
    default:
        return std::nullopt;
    }
}

// Audio outputs take no 24-bit samples; each becomes the upper three bytes of a 32-bit one.
QByteArray widened24(const QByteArray& samples) {
    const qsizetype count = samples.size() / 3;
    QByteArray wide(count * 4, '\0');
    for (qsizetype i = 0; i < count; ++i)
        std::memcpy(wide.data() + 4 * i + 1, samples.constData() + 3 * i, 3);
    return wide;
}

std::optional<PcmSound> soundOf(const WavLayout& layout, QByteArray samples) {
    const std::optional<QAudioFormat::SampleFormat> sampleFormat = sampleFormatOf(layout);
    if (!sampleFormat || layout.channels < 1 || layout.channels > kMaxChannels ||
        layout.sampleRate <= 0)
        return std::nullopt;
    const qsizetype frameSize = qsizetype(layout.bitsPerSample / 8) * layout.channels;
    samples.truncate(samples.size() - samples.size() % frameSize);
    PcmSound sound;
    sound.format.setSampleFormat(*sampleFormat);
    sound.format.setChannelCount(layout.channels);
    sound.format.setSampleRate(layout.sampleRate);
    sound.frames = layout.bitsPerSample == 24 ? widened24(samples) : std::move(samples);
    return sound;
}

QByteArray wholeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stream's buffer as asked for (PulseAudio grants some 60 % of it): long enough to ride
// out a busy moment of the window thread, which refills it, and short enough that a server
// honouring it keeps its latency low.
constexpr int kBufferMs = 400;
constexpr int kFeedIntervalMs = 40;

constexpr int kVoiceRate = 16000; // the course's voices

struct LaterDelete {
    // A sink may run pending events while it is destroyed; never inside a play.
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace

std::optional<PcmSound> decodeWav(const QByteArray& bytes) {
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<WavLayout> layout;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const std::uint32_t size = readU32(bytes, at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            layout = readFormatChunk(bytes, body, size);
            if (!layout) return std::nullopt;
        } else if (id == "data") {
            if (!layout) return std::nullopt;
            return soundOf(*layout, bytes.mid(body, size));
        }
        at = body + qsizetype(size) + (size & 1); // chunks are padded to an even length
    }
    return std::nullopt;
}

PcmSound warningBeep() {
    constexpr int kRate = 44100;
    constexpr double kToneSeconds = 0.06;
    constexpr double kTonesHz[] = {880.0, 660.0}; // falling: a "no" to most ears
    constexpr double kFadeSeconds = 0.005;        // soft edges keep each tone from clicking
    constexpr double kAmplitude = 0.35 * 32767;
    const int toneFrames = int(kToneSeconds * kRate);
    QByteArray frames(2 * toneFrames * std::size(kTonesHz), Qt::Uninitialized);
    auto* samples = reinterpret_cast<std::int16_t*>(frames.data());
    for (std::size_t tone = 0; tone < std::size(kTonesHz); ++tone) {
        for (int i = 0; i < toneFrames; ++i) {
            const double t = double(i) / kRate;
            const double edge =
                std::min({1.0, t / kFadeSeconds, (kToneSeconds - t) / kFadeSeconds});
            const double wave = std::sin(2 * std::numbers::pi * kTonesHz[tone] * t);
            samples[tone * toneFrames + i] = std::int16_t(std::lround(kAmplitude * edge * wave));
        }
    }
    PcmSound beep;
    beep.format.setSampleFormat(QAudioFormat::Int16);
    beep.format.setChannelCount(1);
    beep.format.setSampleRate(kRate);
    beep.frames = frames;
    return beep;
}

// One sound at a time on one playback stream: starting a sound ends the one before. The
// stream's buffer is shorter than a voice, so a timer keeps it filled; once the sound has
// played out the stream is closed, so that an idle program holds no stream open.
class SoundChannel {
public:
    SoundChannel() {
        feeder_.setInterval(kFeedIntervalMs);
        QObject::connect(&feeder_, &QTimer::timeout, [this] { feed(); });
    }
    ~SoundChannel() { stop(); }

    void start(PcmSound sound) {
        stop();
        if (sound.frames.isEmpty() || !openSink(sound.format)) return;
        // A sink keeps as its size what the server granted last time, which is less than
        // was asked for; asked for again and again, it would shrink to nothing.
        sink_->setBufferSize(sound.format.bytesForDuration(kBufferMs * 1000));
        input_ = sink_->start();
        if (!input_) return;
        frames_ = std::move(sound.frames);
        padToBuffer(sound.format);
        feed();
    }

    void stop() {
        feeder_.stop();
        allWritten_ = false;
        if (sink_) sink_->stop();
        input_ = nullptr;
        frames_.clear();
        written_ = 0;
    }

private:
    // A sink serves one format on one device; it is replaced when either changes, so that
    // the sound follows the desktop's choice of output.
    bool openSink(const QAudioFormat& format) {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return false;
        if (sink_ && sink_->format() == format && device_ == device) return true;
        sink_.reset(new QAudioSink(device, format));
        device_ = device;
        QObject::connect(sink_.get(), &QAudioSink::stateChanged, &feeder_,
                         [this](QAudio::State) { closeWhenPlayedOut(); });
        return true;
    }

    // The server starts a stream once its buffer is full, so a sound shorter than the
    // buffer gets silence after it.
    void padToBuffer(const QAudioFormat& format) {
        const qsizetype missing = sink_->bufferSize() - frames_.size();
        if (missing <= 0) return;
        const int frameSize = format.bytesPerFrame();
        const char silence = format.sampleFormat() == QAudioFormat::UInt8 ? '\x80' : '\0';
        frames_.append(QByteArray((missing + frameSize - 1) / frameSize * frameSize, silence));
    }

    void feed() {
        const int frameSize = sink_->format().bytesPerFrame();
        const qsizetype room = sink_->bytesFree() / frameSize * frameSize;
        const qsizetype count = std::min(room, frames_.size() - written_);
        if (count > 0) {
            const qint64 taken = input_->write(frames_.constData() + written_, count);
            if (taken < 0) return stop();
            written_ += taken;
        }
        allWritten_ = written_ == frames_.size();
        if (allWritten_)
            feeder_.stop();
        else if (!feeder_.isActive())
            feeder_.start();
    }

    // The stream runs dry once everything written has played, and reports itself idle.
    void closeWhenPlayedOut() {
        if (allWritten_ && sink_->state() == QAudio::IdleState) stop();
    }

    std::unique_ptr<QAudioSink, LaterDelete> sink_;
    QAudioDevice device_;
    QIODevice* input_ = nullptr;
    QByteArray frames_;
    qsizetype written_ = 0;
    bool allWritten_ = false;
    QTimer feeder_;
};

QtSoundPlayer::QtSoundPlayer()
    : sounds_(std::make_unique<SoundChannel>()), warnings_(std::make_unique<SoundChannel>()),
      beep_(warningBeep()) {
    // A first stream costs more than any later one (the output's first sink, the code it
    // runs for the first time): a moment of silence in the voices' format pays for it here,
    // where no learner waits, rather than in the first voice.
    PcmSound silence;
    silence.format.setSampleFormat(QAudioFormat::Int16);
    silence.format.setChannelCount(1);
    silence.format.setSampleRate(kVoiceRate);
    silence.frames = QByteArray(silence.format.bytesForDuration(10000), '\0');
    sounds_->start(std::move(silence));
}

QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::play(const QString& path) {
    std::optional<PcmSound> sound = decodeWav(wholeFile(path));
    sounds_->start(sound ? std::move(*sound) : PcmSound{});
}

void QtSoundPlayer::beep() {
    warnings_->start(beep_);
}

} // namespace tk
