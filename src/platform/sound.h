// Sound output as the program uses it.
#pragma once

#include <QString>

namespace tk {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts the WAV file at `path` at once and returns at once. It cuts the sound still
    // playing. A missing, unreadable or malformed file is silent: no error, no beep.
    virtual void play(const QString& path) = 0;
    // The short warning sound of a notice; it does not cut a sound that is playing.
    virtual void beep() = 0;
};

} // namespace tk
