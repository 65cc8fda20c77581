#include "platform/sound_loader.h"

#include <QDebug>

namespace tk {

namespace {
// Once the windows are up and before a learner can have asked for a sound.
constexpr int kContactDelayMs = 1000;
} // namespace

LoadedSoundPlayer::LoadedSoundPlayer(const QString& library) : library_(library) {
    contact_.setSingleShot(true);
    QObject::connect(&contact_, &QTimer::timeout, [this] { player(); });
    contact_.start(kContactDelayMs);
}

LoadedSoundPlayer::~LoadedSoundPlayer() = default;

void LoadedSoundPlayer::play(const QString& path) {
    if (SoundPlayer* sound = player()) sound->play(path);
}

void LoadedSoundPlayer::beep() {
    if (SoundPlayer* sound = player()) sound->beep();
}

SoundPlayer* LoadedSoundPlayer::player() {
    if (tried_) return player_.get();
    tried_ = true;
    contact_.stop();
    using Factory = SoundPlayer* (*)();
    const auto make = reinterpret_cast<Factory>(library_.resolve(kSoundPlayerFactory));
    if (make)
        player_.reset(make());
    else
        qWarning().noquote() << "no sound:" << library_.errorString();
    return player_.get();
}

} // namespace tk
