// The sound output, kept out of the program's start-up: Qt Multimedia and the sound
// server's client libraries live in a library of their own (the sound library), opened the
// first time a sound is asked for or a second after start-up, whichever comes first.
#pragma once

#include "platform/sound.h"

#include <QLibrary>
#include <QTimer>
#include <memory>

namespace tk {

class LoadedSoundPlayer : public SoundPlayer {
public:
    // `library` is the path of the sound library. Needs a running event loop for the
    // loading a second later; nothing is loaded here.
    explicit LoadedSoundPlayer(const QString& library);
    ~LoadedSoundPlayer() override;
    // Plays through the sound library, loading it first if need be. Without the library,
    // or when it cannot be loaded, every sound is silent.
    void play(const QString& path) override;
    void beep() override;

private:
    // Loads the library and makes its player, which contacts the sound server; once only.
    SoundPlayer* player();

    QLibrary library_;
    std::unique_ptr<SoundPlayer> player_;
    bool tried_ = false;
    QTimer contact_;
};

// The name of the function of the sound library that makes its player, as
// `SoundPlayer* lumina_sound_player()`; the caller owns what it returns.
inline constexpr char kSoundPlayerFactory[] = "lumina_sound_player";

} // namespace tk
