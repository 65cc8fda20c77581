// The program's UI face and the fonts its windows are made with.
#pragma once

#include "toolkit/font.h"

#include <string>

namespace lumina {

// "ＭＳ Ｐゴシック", the face name written in full-width letters, as CP932 bytes.
const std::string& uiFace();

// The red of the program's warnings and of what it says is not kept.
constexpr tk::Color kWarningRed = tk::rgb(255, 0, 0);

// The UI face in the Shift-JIS character set at a pixel height.
tk::Font uiFont(int px, bool bold, tk::Color color, int pixelsPerInch);

} // namespace lumina
