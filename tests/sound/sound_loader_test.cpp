// When the program makes its sound player: once its window has painted the first frame,
// or at the first sound if that comes sooner, and never twice. The sound library is a
// stand-in whose player records.
#include "platform/sound_loader.h"

#include <QLibrary>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// The stand-in library, loaded once per process: its counts run on from test to test.
class SoundLoader : public ::testing::Test {
protected:
    int playersMade() {
        using Count = int (*)();
        return reinterpret_cast<Count>(library_.resolve("recording_players_made"))();
    }
    QStringList played() {
        using Played = const QStringList* (*)();
        return *reinterpret_cast<Played>(library_.resolve("recording_played"))();
    }

    QLibrary library_{QStringLiteral(LUMINA_RECORDING_SOUND_LIBRARY)};
};

} // namespace

TEST_F(SoundLoader, ThePlayerIsMadeOnceTheWindowHasPaintedItsFirstFrame) {
    tk::LoadedSoundPlayer player(QStringLiteral(LUMINA_RECORDING_SOUND_LIBRARY));
    QWidget window;
    window.resize(200, 100);
    player.contactAfterFirstFrame(window);
    QCoreApplication::processEvents();
    ASSERT_EQ(playersMade(), 0) << "made before the window was shown";

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return playersMade() == 1; }, 5000));

    // Sounds go to the player made then; it is never made again.
    window.repaint();
    player.play(QStringLiteral("voice.wav"));
    player.beep();
    QCoreApplication::processEvents();
    EXPECT_EQ(playersMade(), 1);
    EXPECT_EQ(played(), (QStringList{QStringLiteral("voice.wav"), QStringLiteral("beep")}));
}

TEST_F(SoundLoader, ASoundAskedForBeforeTheFirstFrameMakesThePlayerAtOnce) {
    const int before = playersMade();
    tk::LoadedSoundPlayer player(QStringLiteral(LUMINA_RECORDING_SOUND_LIBRARY));
    QWidget window;
    player.contactAfterFirstFrame(window);
    player.play(QStringLiteral("first.wav"));
    EXPECT_EQ(playersMade(), before + 1);
    EXPECT_EQ(played().last(), QStringLiteral("first.wav"));

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    EXPECT_EQ(playersMade(), before + 1) << "the first frame made a second player";
}
