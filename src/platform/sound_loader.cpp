#include "platform/sound_loader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QWidget>

namespace tk {

namespace {

// Calls `painted` once, after the first paint of the window it watches has reached the
// screen, and then removes itself.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget& window, QObject& context, std::function<void()> painted)
        : QObject(&context), painted_(std::move(painted)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued: the paint goes on to the window's children and to the screen first.
            QMetaObject::invokeMethod(parent(), painted_, Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> painted_;
};

} // namespace

LoadedSoundPlayer::LoadedSoundPlayer(const QString& library) : library_(library) {}

LoadedSoundPlayer::~LoadedSoundPlayer() {
    if (loading_.joinable()) loading_.join();
}

void LoadedSoundPlayer::contactAfterFirstFrame(QWidget& window) {
    new FirstFrameWatch(window, context_, [this] { startLoading(); });
}

void LoadedSoundPlayer::startLoading() {
    if (tried_ || loading_.joinable()) return;
    // Loading maps and links the sound server's client and what it needs, most of the
    // contact's work; the window thread goes on meanwhile, and makes the player after.
    loading_ = std::thread([this] {
        library_.load();
        QMetaObject::invokeMethod(
            &context_, [this] { player(); }, Qt::QueuedConnection);
    });
}

void LoadedSoundPlayer::play(const QString& path) {
    if (SoundPlayer* sound = player()) sound->play(path);
}

void LoadedSoundPlayer::beep() {
    if (SoundPlayer* sound = player()) sound->beep();
}

SoundPlayer* LoadedSoundPlayer::player() {
    if (tried_) return player_.get();
    tried_ = true;
    if (loading_.joinable()) loading_.join();
    using Factory = SoundPlayer* (*)();
    const auto make = reinterpret_cast<Factory>(library_.resolve(kSoundPlayerFactory));
    if (make)
        player_.reset(make());
    else
        qWarning().noquote() << "no sound:" << library_.errorString();
    return player_.get();
}

} // namespace tk
