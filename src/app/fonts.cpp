/*
 * Builds the interface fonts, all in one face whose CP932 name is converted on first use and then
 * kept.
 */
#include "app/fonts.h"

#include "text/codec.h"

namespace lumina {

const std::string& uiFace() {
    static const std::string face = tk::sjis("ＭＳ Ｐゴシック");
    return face;
}

tk::Font uiFont(int px, bool bold, tk::Color color, int pixelsPerInch) {
    tk::Font font;
    font.name = uiFace();
    font.charset = tk::charset::ShiftJis;
    font.color = color;
    font.pixelsPerInch = pixelsPerInch;
    // The pixel height goes in negated: 12 becomes -12.
    font.height = -px;
    font.style.bold = bold;
    return font;
}

} // namespace lumina
