// The sound output as a client of the system's PulseAudio server (or of PipeWire's
// PulseAudio service), straight through libpulse: voices and the chime on one stream at a
// time, the warning beep on another. The client runs on a thread of its own, which feeds
// the streams, so that a busy window thread never starves a sound. The program reaches it
// through the sound library (sound_loader.h).
#pragma once

#include "platform/pcm.h"
#include "platform/sound.h"

#include <memory>

struct pa_threaded_mainloop;
struct pa_context;

namespace tk {

class PulseChannel;

class PulseSoundPlayer : public SoundPlayer {
public:
    // Starts the client's thread and its contact with the server; returns at once. A sound
    // asked for before the server answers plays once it does.
    PulseSoundPlayer();
    ~PulseSoundPlayer() override;
    // Reads and decodes the file on each call, so that a file replaced on disk plays as it
    // is now.
    void play(const QString& path) override;
    // Plays on a stream of its own, so that a voice playing goes on under it.
    void beep() override;

private:
    void start(PulseChannel& channel, PcmSound sound);
    // Contacts the server, again after the contact was lost. Under the client's lock.
    void connect();

    pa_threaded_mainloop* loop_;
    pa_context* context_ = nullptr;
    std::unique_ptr<PulseChannel> sounds_;
    std::unique_ptr<PulseChannel> warnings_;
    PcmSound beep_;
};

} // namespace tk
