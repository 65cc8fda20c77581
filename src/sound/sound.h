// Sound output as the program uses it.
#pragma once

#include "storage/file_reader.h"

#include <QString>

namespace tk {

// How fast a sound plays: as recorded, or slowly, at three quarters of its speed with its
// pitch kept, so that a beginner hears each word of a sentence apart.
enum class Pace { Normal, Slow };

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts the WAV file at `path` at once and returns at once, never waiting for the
    // sound. It ends the sound still playing, voice or chime, even when the new file turns
    // out to be unplayable; the same file played again starts from its beginning. A
    // missing, unreadable or malformed file is silent: no error, no message, no beep. At
    // `Pace::Slow` the sound lasts 4/3 as long and keeps its pitch.
    virtual void play(const files::Place& path, Pace pace = Pace::Normal) = 0;
    // The short warning sound of a notice. It sounds over a voice that is playing and does
    // not cut it.
    virtual void beep() = 0;
};

} // namespace tk
