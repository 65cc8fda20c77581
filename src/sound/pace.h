// Sounds played at another pace than recorded: speech slowed in time with its pitch kept
// (libsonic, made for speech), not resampled, which would deepen the voice.
#pragma once

#include "sound/pcm.h"
#include "sound/sound.h"

namespace tk {

// The speed of a slow play: three quarters of the recorded one.
constexpr float kSlowSpeed = 0.75f;

// `sound` as it plays at `pace`: as it is at the normal pace; slowed, in the same format
// (32-bit integer samples become 32-bit float), at the slow one.
PcmSound atPace(PcmSound sound, Pace pace);

} // namespace tk
