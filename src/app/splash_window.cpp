// Splash window.
#include "app/splash_window.h"

#include "app/artwork.h"

namespace lumina {

SplashWindow::SplashWindow(Program& program) : tk::Form(program.services.errors, "splashWindow") {
    setFrame(Frame::None, true);
    Image1 = new tk::Picture(this, "Image1");
    Image1->setGeometry(0, 0, 476, 359);
    Image1->setCanvas(artwork::stored(artwork::Stored::Splash));
    Timer1 = new tk::Timer(this, "Timer1", 4000, false);
    Timer1->onTimer = [this] { Timer1Timer(); };
    guardEvent(this, [this] { FormCreate(); });
}

void SplashWindow::FormCreate() {
    setClientSize(476, 359);
}

void SplashWindow::Timer1Timer() {
    close();
}

} // namespace lumina
