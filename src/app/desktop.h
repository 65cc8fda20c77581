// The program as it runs on the desktop: the real sound, clock and error box, the base
// folder taken from the current directory, the screen's resolution.
#pragma once

#include "app/program.h"
#include "sound/sound_pulse.h"
#include "storage/single_copy.h"
#include "toolkit/clock.h"
#include "toolkit/errors.h"
#include "toolkit/fontdialog.h"

#include <QTranslator>
#include <memory>

namespace lumina {

// Called before the QApplication exists. Rounds the desktop's scale to a whole number, a
// half down: at 125 % or 150 % the fixed 800 × 600 window keeps one screen pixel per pixel
// and stays crisp, and what is left of the scale raises the screen's resolution, which the
// fonts follow through the pixel-size rule; at 175 % or 200 % all is drawn at double size.
// A scale set through QT_SCALE_FACTOR or QT_SCREEN_SCALE_FACTORS is rounded the same way.
// On X11 it then reads the primary screen as Qt will take it, and where the main window at
// that scale would not fit the screen's available area (200 % on a 1920 × 1080 screen),
// sets the largest whole scale at which it fits, its fonts no larger than at 150 %: the
// program starts once, at a scale that fits.
void useWholeNumberScaling();

// Called once the QApplication exists, before any window, for what could not be read before
// it (another platform, a display without RandR 1.5, Qt's other scale variables): when the
// main window at the desktop's scale would not fit the screen's available area, starts the
// program again at the largest whole scale at which it fits; returns when the scale stands.
// On Wayland the compositor places and scales the window itself, and the scale stands as it
// is.
void fitScaleToScreen(char** argv);

class DesktopProgram {
public:
    // Needs a QApplication. Claims the data folder, starts the sound player and creates the
    // main window and the splash; the main window is not shown yet. When another copy runs
    // on the folder, creates nothing: that copy is brought to the front, or the learner is
    // told it could not be reached.
    explicit DesktopProgram(std::shared_ptr<const tk::files::Folder> dataFolder);
    ~DesktopProgram();
    // Another copy runs on the folder and came to the front in this one's place.
    bool handedOver() const { return claim_.outcome() == tk::DataFolderClaim::Outcome::HandedOver; }
    // Shows the main window in the middle of the screen and what its start-up met over it;
    // false, and nothing shown, when this copy does not run or its start-up failed (the
    // learner has been told why).
    bool showMainWindow();
    Program& program() { return *program_; }

private:
    // Qt's own dialogs (the font dialog, the buttons of the error box) in Japanese.
    QTranslator qtTexts_;
    std::unique_ptr<tk::PulseSoundPlayer> sound_;
    tk::SystemClock clock_;
    tk::MessageBoxReporter errors_;
    tk::SystemFontChooser fontChooser_;
    tk::DataFolderClaim claim_;
    std::unique_ptr<Program> program_;
};

} // namespace lumina
