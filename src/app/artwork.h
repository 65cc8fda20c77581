// The pictures that belong to the window layouts, at their exact sizes. Those with words
// are drawn when the program is built, by tools/store_artwork.cpp, and stored in it
// (`stored`); the rest are drawn when the windows are created.
#pragma once

#include <QImage>

namespace tk {
class Picture;
}

namespace lumina::artwork {

// The pictures with words.
enum class Stored { Check, Delete, Setting, Exit, Replay1, Replay2, Replay3, Point, Splash };
constexpr int kStoredCount = int(Stored::Splash) + 1;
// Each is stored at the window's own size (scale 1) and at double size (scale 2).
constexpr int kStoredScales = 2;
// A picture with words as the program stores it at `scale`, `scale` image pixels to each
// window pixel.
QImage stored(Stored picture, int scale = 1);
// Gives `picture` the stored picture at both sizes, so that it is as sharp at 200 % as at 100 %.
void showStored(tk::Picture& picture, Stored stored);

// The design picture of the main window's background: its four bands.
QImage designBackground();
// The message dialog's panel: dark blue with a white edge.
QImage dialogPanel();
// The dark blue of the dialog's panel.
QColor dialogPanelColour();

} // namespace lumina::artwork
