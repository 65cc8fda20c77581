#include "platform/sound_pulse.h"

#include "platform/file_reader.h"

#include <algorithm>
#include <pulse/pulseaudio.h>

namespace tk {

namespace {

// A voice that cannot be read, or is no regular file or too large to be one, plays nothing.
QByteArray voiceFile(const QString& path) {
    return files::readFile(path, files::limits::kVoice, files::Extent::Whole).bytes;
}

pa_sample_spec specOf(const PcmFormat& format) {
    pa_sample_spec spec;
    switch (format.sample) {
    case SampleFormat::UInt8:
        spec.format = PA_SAMPLE_U8;
        break;
    case SampleFormat::Int16:
        spec.format = PA_SAMPLE_S16LE;
        break;
    case SampleFormat::Int32:
        spec.format = PA_SAMPLE_S32LE;
        break;
    case SampleFormat::Float:
        spec.format = PA_SAMPLE_FLOAT32LE;
        break;
    }
    spec.rate = std::uint32_t(format.rate);
    spec.channels = std::uint8_t(format.channels);
    return spec;
}

// The stream's buffer: the client's own thread refills it, so it need not ride out a busy
// window thread.
constexpr int kBufferMs = 100;

// Holds the client's lock for a scope.
class Locked {
public:
    explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Locked() { pa_threaded_mainloop_unlock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

} // namespace

// One sound at a time on one playback stream: starting a sound ends the one before. The
// whole sound is handed to the server as it asks for it; once it has played out the stream
// is closed, so that an idle program holds no stream open. Used under the client's lock.
class PulseChannel {
public:
    explicit PulseChannel(const char* name) : name_(name) {}
    ~PulseChannel() { stop(); }

    // Ends the sound playing and plays `sound`, at once when the server is ready, else
    // once it is.
    void start(pa_context* context, PcmSound sound) {
        stop();
        sound_ = std::move(sound);
        if (pa_context_get_state(context) == PA_CONTEXT_READY) open(context);
    }

    // The server became ready: a sound asked for meanwhile plays now.
    void ready(pa_context* context) {
        if (!stream_ && written_ == 0 && !sound_.frames.isEmpty()) open(context);
    }

    void stop() {
        if (draining_) {
            pa_operation_cancel(draining_);
            pa_operation_unref(draining_);
            draining_ = nullptr;
        }
        if (stream_) {
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        sound_ = {};
        written_ = 0;
    }

private:
    void open(pa_context* context) {
        const pa_sample_spec spec = specOf(sound_.format);
        if (!pa_sample_spec_valid(&spec)) return stop();
        stream_ = pa_stream_new(context, name_, &spec, nullptr);
        if (!stream_) return stop();
        pa_stream_set_write_callback(stream_, &PulseChannel::onWrite, this);
        pa_buffer_attr buffer;
        buffer.maxlength = std::uint32_t(-1);
        buffer.tlength = std::uint32_t(sound_.format.bytesForMs(kBufferMs));
        buffer.prebuf = std::uint32_t(-1);
        buffer.minreq = std::uint32_t(-1);
        buffer.fragsize = std::uint32_t(-1);
        if (pa_stream_connect_playback(stream_, nullptr, &buffer, PA_STREAM_NOFLAGS, nullptr,
                                       nullptr) < 0)
            stop();
    }

    static void onWrite(pa_stream*, size_t requested, void* channel) {
        static_cast<PulseChannel*>(channel)->write(requested);
    }

    static void onDrained(pa_stream*, int, void* channel) {
        static_cast<PulseChannel*>(channel)->stop();
    }

    void write(size_t requested) {
        const qsizetype count =
            std::min<qsizetype>(qsizetype(requested), sound_.frames.size() - written_);
        if (count > 0 && pa_stream_write(stream_, sound_.frames.constData() + written_,
                                         size_t(count), nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return stop();
        written_ += std::max<qsizetype>(count, 0);
        // Draining also starts a sound shorter than the server's start-up buffer.
        if (written_ == sound_.frames.size() && !draining_)
            draining_ = pa_stream_drain(stream_, &PulseChannel::onDrained, this);
    }

    const char* name_;
    PcmSound sound_;
    qsizetype written_ = 0;
    pa_stream* stream_ = nullptr;
    pa_operation* draining_ = nullptr;
};

PulseSoundPlayer::PulseSoundPlayer()
    : loop_(pa_threaded_mainloop_new()), sounds_(std::make_unique<PulseChannel>("voice")),
      warnings_(std::make_unique<PulseChannel>("warning")), beep_(warningBeep()) {
    Locked locked(loop_);
    connect();
    pa_threaded_mainloop_start(loop_);
}

PulseSoundPlayer::~PulseSoundPlayer() {
    {
        Locked locked(loop_);
        sounds_->stop();
        warnings_->stop();
    }
    pa_threaded_mainloop_stop(loop_);
    if (context_) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    pa_threaded_mainloop_free(loop_);
}

void PulseSoundPlayer::connect() {
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Lumina");
    pa_context_set_state_callback(
        context_,
        [](pa_context* context, void* player) {
            if (pa_context_get_state(context) != PA_CONTEXT_READY) return;
            auto* self = static_cast<PulseSoundPlayer*>(player);
            self->sounds_->ready(context);
            self->warnings_->ready(context);
        },
        this);
    pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr);
}

void PulseSoundPlayer::play(const QString& path) {
    std::optional<PcmSound> sound = decodeWav(voiceFile(path));
    start(*sounds_, sound ? std::move(*sound) : PcmSound{});
}

void PulseSoundPlayer::beep() {
    start(*warnings_, beep_);
}

void PulseSoundPlayer::start(PulseChannel& channel, PcmSound sound) {
    Locked locked(loop_);
    const pa_context_state_t state = pa_context_get_state(context_);
    // A server that went away, or was not there: contact it anew; the sound waits for it.
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) connect();
    channel.start(context_, std::move(sound));
}

} // namespace tk
