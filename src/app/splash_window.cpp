// Splash window.
#include "app/splash_window.h"

#include "app/artwork.h"

namespace lumina {

SplashWindow::SplashWindow(Program& program)
    : tk::Form(program.services.errors, "splashWindow"), app(program) {
    setFrame(Frame::None, true);
    Image1 = new tk::Picture(this, "Image1");
    Image1->setGeometry(0, 0, 476, 359);
    Image1->setCanvas(artwork::stored(artwork::Stored::Splash));
    Timer1 = new tk::Timer(this, "Timer1", 4000, false, program.services.ticks);
    Timer1->onTimer = [this] { Timer1Timer(); };
    guardEvent(this, [this] { FormCreate(); });
}

void SplashWindow::FormCreate() {
    setClientSize(476, 359);
}

void SplashWindow::Timer1Timer() {
    // Shown once: the main window no longer hands the keyboard to it, and it does not tick
    // on behind its closed window.
    if (app.state.activeWindow == 6) app.state.activeWindow = 0;
    Timer1->setEnabled(false);
    close();
}

} // namespace lumina
