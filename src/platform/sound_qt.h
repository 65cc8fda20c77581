// The sound output on Qt Multimedia: voices and the chime on one channel, the warning beep
// on another, each a playback stream of the system's PulseAudio server (or of PipeWire's
// PulseAudio service), which Qt Multimedia talks to directly. The program reaches it through
// the sound library (sound_loader.h).
#pragma once

#include "platform/sound.h"

#include <QAudioFormat>
#include <QByteArray>
#include <memory>
#include <optional>

namespace tk {

// Sample frames ready for an audio output.
struct PcmSound {
    QAudioFormat format;
    QByteArray frames;
};

// Reads a RIFF WAVE file of integer PCM with 8, 16, 24 or 32 bits (24 are widened to 32) or
// of 32-bit float, with any number of channels. A damaged file or another encoding gives
// nothing. A data chunk longer than the file holds what the file holds.
std::optional<PcmSound> decodeWav(const QByteArray& bytes);

// The warning beep: two short falling tones, 120 ms in all.
PcmSound warningBeep();

class SoundChannel;

class QtSoundPlayer : public SoundPlayer {
public:
    // Contacts the sound server, which takes some milliseconds, so that a play need not.
    QtSoundPlayer();
    ~QtSoundPlayer() override;
    // Reads and decodes the file on each call, so that start-up loads no sound and a file
    // replaced on disk plays as it is now.
    void play(const QString& path) override;
    // Plays on a channel of its own, so that a voice playing goes on under it.
    void beep() override;

private:
    std::unique_ptr<SoundChannel> sounds_;
    std::unique_ptr<SoundChannel> warnings_;
    PcmSound beep_;
};

} // namespace tk
