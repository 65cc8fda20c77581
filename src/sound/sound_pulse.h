// The sound output as a client of the desktop's PulseAudio server (or of PipeWire's
// PulseAudio service), speaking the server's native protocol itself over its local socket:
// voices and the chime on one stream, the warning beep on another, both made as the client
// contacts the server and kept, paused between sounds, while it is connected. The client
// runs on a thread of its own, which contacts the server as soon as the player is made and
// feeds the streams, so that a busy window thread never starves a sound and no sound waits
// for a library to load or for a stream to be made.
#pragma once

#include "sound/sound.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tk {

// Where the server listens, in the order they are tried: the unix sockets that
// PULSE_SERVER lists ("unix:PATH" or "PATH", either after "{MACHINE}" naming this machine;
// its other kinds of address and other machines' addresses are skipped), or
// else the user's own server under PULSE_RUNTIME_PATH or XDG_RUNTIME_DIR and then the
// system's.
std::vector<std::string> pulseServerSockets();

class PulseClient;

class PulseSoundPlayer : public SoundPlayer {
public:
    // Starts the client's thread, which contacts the first server that answers at one of
    // `sockets`; returns at once. A sound asked for before the server answers plays once it
    // does; one asked for when no server answers is silent, and the next contacts anew.
    explicit PulseSoundPlayer(std::vector<std::string> sockets = pulseServerSockets());
    ~PulseSoundPlayer() override;
    // Reads and decodes the file on each call, so that a file replaced on disk plays as it
    // is now. A slow sound is made from it at once, in a few milliseconds, before it is
    // handed to the client.
    void play(const files::Place& path, Pace pace = Pace::Normal) override;
    // Plays on a stream of its own, so that a voice playing goes on under it.
    void beep() override;

private:
    std::unique_ptr<PulseClient> client_;
    std::thread thread_;
};

} // namespace tk
