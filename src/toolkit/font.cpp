#include "toolkit/font.h"

#include "text/codec.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <cmath>
#include <cstdlib>

namespace tk {

QColor toQColor(Color color) {
    if (color & 0x80000000u) {
        const QPalette palette = QApplication::palette();
        switch (color & 0xFFu) {
        case 5:
            return palette.color(QPalette::Base);
        case 8:
            return palette.color(QPalette::WindowText);
        case 15:
            return palette.color(QPalette::Button);
        default:
            return palette.color(QPalette::WindowText);
        }
    }
    return QColor(int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF));
}

int mulDiv(int a, int b, int c) {
    long long product = static_cast<long long>(a) * b;
    long long quotient = std::llabs(product) * 2 + std::llabs(c);
    long long rounded = quotient / (2 * std::llabs(c));
    return int((product < 0) != (c < 0) ? -rounded : rounded);
}

QFont Font::toQFont() const {
    // The installed face itself, not its alias: a font asked for by a name the system does
    // not know costs a search of the whole font list for each size and style, and its
    // fallbacks are worked out anew, while the face it stands for is found at once.
    QFont font(QFont::substitute(fromCp932(name)));
    if (height < 0) {
        font.setPixelSize(-height);
    } else if (height > 0) {
        // A positive height includes the internal leading: scale the em size down to it.
        QFont probe = font;
        probe.setPixelSize(height);
        int cell = QFontMetrics(probe).height();
        font.setPixelSize(
            std::max(1, int(std::lround(double(height) * height / std::max(1, cell)))));
    }
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStrikeOut(style.strikeOut);
    if (pitch == Pitch::Fixed) font.setFixedPitch(true);
    return font;
}

void drawGlyphsAhead(const QTextLayout& layout) {
    const QSize size = layout.boundingRect().size().toSize() + QSize(1, 1);
    QImage scratch(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    // A glyph is cached for each quarter pixel it may start at, and a window may place the
    // text at any of them.
    for (const qreal x : {0.0, 0.25, 0.5, 0.75})
        layout.draw(&painter, QPointF(x, 0));
}

void prepareGlyphs(const QFont& font, const QString& text, const QPaintDevice* device) {
    QTextLayout layout(text, font, const_cast<QPaintDevice*>(device));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    drawGlyphsAhead(layout);
}

void installFontSubstitutes() {
    const QString pGothic = QStringLiteral("IPAPGothic");
    const QString gothic = QStringLiteral("IPAGothic");
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), pGothic);
    QFont::insertSubstitution(QStringLiteral("MS Pゴシック"), pGothic);
    QFont::insertSubstitution(QStringLiteral("MS PGothic"), pGothic);
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), gothic);
    QFont::insertSubstitution(QStringLiteral("MS ゴシック"), gothic);
    QFont::insertSubstitution(QStringLiteral("MS Gothic"), gothic);
}

} // namespace tk
