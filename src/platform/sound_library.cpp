// The sound library: the player, made for the program that opens it.
#include "platform/sound_loader.h"
#include "platform/sound_pulse.h"

extern "C" Q_DECL_EXPORT tk::SoundPlayer* lumina_sound_player() {
    return new tk::PulseSoundPlayer;
}
