// A font value as the toolkit keeps it.
//
// Size (points) and height (pixels) are tied: height = -MulDiv(size, ppi, 72), rounded to
// the nearest pixel; a negative height is the character height without internal leading.
// Rendering uses the pixel height, so a 13-pixel font shows 13 pixels.
#pragma once

#include <QColor>
#include <QFont>
#include <QTextLayout>
#include <cstdint>
#include <string>

namespace tk {

// A colour value 0x00BBGGRR, or a system colour 0x80000000 + index.
using Color = std::uint32_t;

constexpr Color rgb(int r, int g, int b) {
    return Color(r) | Color(g) << 8 | Color(b) << 16;
}
constexpr Color clWindowText = 0x80000008;
constexpr Color clBtnFace = 0x8000000F;
constexpr Color clWindow = 0x80000005;

QColor toQColor(Color color);

enum class Pitch { Default, Variable, Fixed };

namespace charset {
constexpr int Ansi = 0;
constexpr int Default = 1;
constexpr int ShiftJis = 128;
} // namespace charset

struct FontStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const FontStyle&) const = default;
};

// a·b/c rounded to the nearest integer, halves away from zero.
int mulDiv(int a, int b, int c);

struct Font {
    std::string name = "MS Sans Serif"; // face name, CP932 bytes
    int charset = charset::Default;
    Color color = clWindowText;
    int height = -11;
    FontStyle style;
    Pitch pitch = Pitch::Default;
    int pixelsPerInch = 96;

    int size() const { return -mulDiv(height, 72, pixelsPerInch); }
    void setSize(int points) { height = -mulDiv(points, pixelsPerInch, 72); }

    QFont toQFont() const;
    bool operator==(const Font&) const = default;
};

// Lets the program's Japanese UI faces render with a metric match that Linux has.
void installFontSubstitutes();

// Draws a laid-out text where no one sees it, so that its font is loaded and its glyphs wait
// in the font's cache for the window that will show them. For idle time.
void drawGlyphsAhead(const QTextLayout& layout);
// Lays out `text` in `font` as `device` would show it, and draws its glyphs ahead.
void prepareGlyphs(const QFont& font, const QString& text, const QPaintDevice* device);

} // namespace tk
