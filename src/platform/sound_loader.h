// The sound output, kept out of the program's start-up: the sound server's client libraries
// live in a library of their own (the sound library), loaded on
// a thread of its own once the main window has painted its first frame, or when the first
// sound is asked for, whichever comes first.
#pragma once

#include "platform/sound.h"

#include <QLibrary>
#include <QObject>
#include <memory>
#include <thread>

class QWidget;

namespace tk {

class LoadedSoundPlayer : public SoundPlayer {
public:
    // `library` is the path of the sound library. Nothing is loaded here.
    explicit LoadedSoundPlayer(const QString& library);
    ~LoadedSoundPlayer() override;
    // Once `window` has painted its first frame, loads the library on a thread of its own
    // and then makes its player, which contacts the sound server: the first frame waits
    // for none of it, and a sound asked for later finds the player ready. Needs a running
    // event loop.
    void contactAfterFirstFrame(QWidget& window);
    // Plays through the sound library, loading it first if need be. Without the library,
    // or when it cannot be loaded, every sound is silent.
    void play(const QString& path) override;
    void beep() override;

private:
    void startLoading();
    // Makes the library's player once the library is loaded, loading it here if need be;
    // once only.
    SoundPlayer* player();

    QLibrary library_;
    std::thread loading_;
    std::unique_ptr<SoundPlayer> player_;
    bool tried_ = false;
    // Receives the first frame's paint and the loaded library's call back.
    QObject context_;
};

// The name of the function of the sound library that makes its player, as
// `SoundPlayer* lumina_sound_player()`; the caller owns what it returns.
inline constexpr char kSoundPlayerFactory[] = "lumina_sound_player";

} // namespace tk
