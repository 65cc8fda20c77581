// Sound output as the program uses it.
#pragma once

#include "storage/file_reader.h"

#include <QString>

namespace tk {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts the WAV file at `path` at once and returns at once, never waiting for the
    // sound. It ends the sound still playing, voice or chime, even when the new file turns
    // out to be unplayable; the same file played again starts from its beginning. A
    // missing, unreadable or malformed file is silent: no error, no message, no beep.
    virtual void play(const files::Place& path) = 0;
    // The short warning sound of a notice. It sounds over a voice that is playing and does
    // not cut it.
    virtual void beep() = 0;
};

} // namespace tk
