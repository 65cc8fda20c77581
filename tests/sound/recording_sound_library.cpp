// A stand-in for the sound library: its player records what it is asked to play, and the
// library tells how many players it made, so that a test sees when the program made one.
#include "platform/sound_loader.h"

#include <QStringList>

namespace {

int playersMade = 0;
QStringList played;

class RecordingPlayer : public tk::SoundPlayer {
public:
    void play(const QString& path) override { played << path; }
    void beep() override { played << QStringLiteral("beep"); }
};

} // namespace

extern "C" Q_DECL_EXPORT tk::SoundPlayer* lumina_sound_player() {
    ++playersMade;
    return new RecordingPlayer;
}

extern "C" Q_DECL_EXPORT int recording_players_made() {
    return playersMade;
}

extern "C" Q_DECL_EXPORT const QStringList* recording_played() {
    return &played;
}
