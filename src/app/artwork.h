// The pictures that belong to the window layouts, drawn at their exact sizes when the
// windows are created.
#pragma once

#include <QImage>

namespace lumina::artwork {

// The design picture of the main window's background: its four bands.
QImage designBackground();
// A command picture (Check, Delete, Setting, Exit): a word in white on a coloured plate.
QImage commandButton(const char* word, QColor plate);
// A replay mark: a green square with a white digit.
QImage replayMark(int digit);
// The point frame: a beige panel with a red Point tag at its top left.
QImage pointFrame();
// The message dialog's panel: dark blue with a white edge.
QImage dialogPanel();
// The dark blue of the dialog's panel.
QColor dialogPanelColour();
// The splash picture.
QImage splash();

} // namespace lumina::artwork
