// Splash window.
#include "app/splash_window.h"

#include "app/artwork.h"
#include "app/main_window.h"
#include "text/codec.h"

namespace lumina {

// Built as a child of the main window, which must therefore exist before the splash does. Both
// ways out, the timer and Esc, lead to close().
SplashWindow::SplashWindow(Program& program)
    : tk::Form(program.services.errors, "splashWindow", program.mainWindow.get()), app(program) {
    setCaption(tk::sjis("ようこそ"));
    setFrame(Frame::None, true);
    Image1 = new tk::Picture(this, "Image1");
    Image1->setGeometry(0, 0, 476, 359);
    artwork::showStored(*Image1, artwork::Stored::Splash);
    Timer1 = new tk::Timer(this, "Timer1", 4000, false, program.services.ticks);
    Timer1->onTimer = [this] { Timer1Timer(); };
    onCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    // Esc ends the splash at once; the main window's command keys work over it.
    setKeyPreview(true);
    onKeyDown = [this](int& key, tk::Shift shift) { app.mainWindow->commandKey(key, shift); };
    onDeliberateKey = [this](int key, tk::Shift shift) {
        if (key == tk::vk::Escape && shift.plain()) close();
    };
    // Runs last, once the picture, the timer and the handlers are in place, and through guardEvent
    // like an event of the form.
    guardEvent(this, [this] { FormCreate(); });
}

void SplashWindow::FormCreate() {
    setClientSize(476, 359);
}

void SplashWindow::Timer1Timer() {
    close();
}

void SplashWindow::FormCloseQuery(bool& canClose) {
    // The main window is told only while the splash still counts as open, so a query that comes
    // when it is not open sends no notice.
    if (open()) app.mainWindow->secondaryWindowClosed(this);
    Timer1->setEnabled(false);
    // Closing is never refused.
    canClose = true;
}

} // namespace lumina
