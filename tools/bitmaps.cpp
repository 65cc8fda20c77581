/*
 * Paints the main window's background and button faces into memory images and encodes images as
 * BMP bytes. renderBitmaps() draws the 800 x 600 background once; each button face starts as a
 * copy of the patch at its table position, gets a plate and an arrow or word on top, and is made
 * twice, enabled and disabled. The saved images carry no alpha, so a face's soft corners match the
 * background only at that position.
 */
#include "tools/bitmaps.h"

#include <QBuffer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <stdexcept>

namespace lumina::data {

namespace {

// The bands of the background, as rows of the 800 x 600 window.
constexpr QRect kModeBar(0, 0, 800, 31);
// Each band starts on the row where the one above ends: 31 + 31 = 62, 62 + 349 = 411, 411 + 189 =
// 600. Changing one height means moving the bands below it.
constexpr QRect kStepBar(0, 31, 800, 31);
constexpr QRect kSentenceArea(0, 62, 800, 349);
constexpr QRect kControlArea(0, 411, 800, 189);

// Where the main window shows the step and chapter numbers: the words naming them end
// just before.
constexpr int kNumberLabelTop = 38;
constexpr int kStepNumberLeft = 61;
constexpr int kChapterNumberLeft = 155;
constexpr int kNumberLabelPixels = 16;

const QColor kGreen(40, 120, 60);
const QColor kKhaki(190, 180, 120);
const QColor kBeige(250, 244, 225);
const QColor kLabelBrown(80, 62, 24);

enum class Arrow { Left, Right };

struct RoundButton {
    const char* name;
    QPoint at;
    Arrow arrow;
};
constexpr RoundButton kRoundButtons[] = {
    {"l_button", {290, 447}, Arrow::Left},
    {"r_button", {451, 447}, Arrow::Right},
};
constexpr QSize kRoundSize(60, 60);

struct WordButton {
    const char* name;
    QPoint at;
    const char* word;
    QColor plate;
};
const WordButton kWordButtons[] = {
    {"start", {263, 537}, "START", QColor(20, 130, 230)},
    {"giveup", {367, 537}, "GIVE UP", QColor(225, 50, 50)},
    {"repeat", {471, 537}, "REPEAT", QColor(240, 140, 0)},
};
constexpr QSize kWordSize(65, 27);

const QColor kArrowPlate(255, 130, 20);
const QColor kDisabledPlate(150, 150, 150);
const QColor kDisabledInk(215, 215, 215);

QFont uiFont(int pixels) {
    QFont font(QStringLiteral("MS Pゴシック"));
    font.setPixelSize(pixels);
    font.setBold(true);
    // QFontInfo names the face that was really found, where font.family() would still give the one
    // asked for. Without this check Qt would quietly draw with some other face.
    if (QFontInfo(font).family() != QStringLiteral("IPAPGothic"))
        throw std::runtime_error("the font IPA P Gothic is missing (Debian package "
                                 "fonts-ipafont-gothic); the bitmaps' words need it");
    return font;
}

QImage canvas(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before anything is painted.
    image.fill(Qt::transparent);
    return image;
}

// A band lit from above: its colour at the top, a little darker at its foot, with a light
// edge above and a dark edge below.
void paintBand(QPainter& painter, const QRect& band, const QColor& colour) {
    QLinearGradient shade(band.topLeft(), band.bottomLeft());
    shade.setColorAt(0, colour);
    shade.setColorAt(1, colour.darker(110));
    painter.fillRect(band, shade);
    painter.fillRect(QRect(band.left(), band.top(), band.width(), 1), colour.lighter(130));
    painter.fillRect(QRect(band.left(), band.bottom(), band.width(), 1), colour.darker(130));
}

// A soft shadow that the bar above casts on the sentence area.
void paintShadowBelow(QPainter& painter, const QRect& area) {
    QLinearGradient shadow(area.topLeft(), area.topLeft() + QPoint(0, 6));
    shadow.setColorAt(0, QColor(0, 0, 0, 40));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    painter.fillRect(QRect(area.topLeft(), QSize(area.width(), 6)), shadow);
}

// A word whose right end sits just before `right`, on the baseline of a number label whose
// top is `top`.
void paintWordBefore(QPainter& painter, const QString& word, int right, int top) {
    const QFont font = uiFont(kNumberLabelPixels);
    const QFontMetrics metrics(font);
    painter.setFont(font);
    painter.setPen(kLabelBrown);
    // drawText() takes the left end of the baseline, so the word's width is taken off the right
    // end and the ascent is added to the top. A word 30 pixels wide before 61 starts at 61 - 4 -
    // 30 = 27.
    painter.drawText(QPoint(right - 4 - metrics.horizontalAdvance(word), top + metrics.ascent()),
                     word);
}

QImage background() {
    QImage image = canvas(QSize(800, 600));
    QPainter painter(&image);
    paintBand(painter, kModeBar, kGreen);
    paintBand(painter, kStepBar, kKhaki);
    paintBand(painter, kSentenceArea, kBeige);
    // Comes after the sentence band, whose fill would otherwise cover the shadow.
    paintShadowBelow(painter, kSentenceArea);
    paintBand(painter, kControlArea, kGreen);
    paintWordBefore(painter, QStringLiteral("Step"), kStepNumberLeft, kNumberLabelTop);
    paintWordBefore(painter, QStringLiteral("Chapter"), kChapterNumberLeft, kNumberLabelTop);
    return image;
}

// A plate lit from the top left, with a shine on its upper half, filling `shape`.
void paintPlate(QPainter& painter, const QPainterPath& shape, const QColor& plate) {
    const QRectF box = shape.boundingRect();
    painter.fillPath(shape.translated(0, 2), QColor(0, 0, 0, 70));
    QLinearGradient body(box.topLeft(), box.bottomLeft());
    body.setColorAt(0, plate.lighter(135));
    body.setColorAt(1, plate.darker(115));
    painter.fillPath(shape, body);
    painter.strokePath(shape, QPen(plate.darker(150), 1));
    QLinearGradient shine(box.topLeft(), QPointF(box.left(), box.center().y()));
    shine.setColorAt(0, QColor(255, 255, 255, 110));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    QPainterPath upper;
    // Cut to the top half and then intersected with the shape, so the shine follows round corners:
    // on a disc 54 high it covers the upper 27.
    upper.addRect(box.adjusted(0, 0, 0, -box.height() / 2));
    painter.fillPath(shape.intersected(upper), shine);
}

// Builds a right-pointing arrow around the centre and mirrors it by the sign of x: the tip lies at
// +13 for Right and -13 for Left, the tail at -12 or +12.
QPainterPath arrowShape(Arrow arrow, QPointF centre) {
    const double side = arrow == Arrow::Left ? -1.0 : 1.0;
    QPainterPath shape;
    shape.moveTo(centre + QPointF(side * 13, 0));
    shape.lineTo(centre + QPointF(side * -2, -13));
    shape.lineTo(centre + QPointF(side * -2, -6));
    shape.lineTo(centre + QPointF(side * -12, -6));
    shape.lineTo(centre + QPointF(side * -12, 6));
    shape.lineTo(centre + QPointF(side * -2, 6));
    shape.lineTo(centre + QPointF(side * -2, 13));
    shape.closeSubpath();
    return shape;
}

// The button face drawn over the background it covers, so that its corners blend in.
QImage faceOver(const QImage& background, QPoint at, QSize size) {
    return background.copy(QRect(at, size));
}

QImage roundButton(const QImage& background, const RoundButton& button, bool enabled) {
    QImage image = faceOver(background, button.at, kRoundSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath disc;
    // Leaves room inside the 60 x 60 face: the disc ends at x = 57 and y = 56, so its shadow, two
    // pixels lower, ends at 58 and the two-pixel rim reaches x = 58.
    disc.addEllipse(QRectF(3, 2, 54, 54));
    paintPlate(painter, disc, enabled ? kArrowPlate : kDisabledPlate);
    painter.strokePath(disc, QPen(enabled ? Qt::white : kDisabledInk, 2));
    const QPainterPath arrow = arrowShape(button.arrow, disc.boundingRect().center());
    painter.fillPath(arrow.translated(0, 1), QColor(0, 0, 0, enabled ? 70 : 30));
    painter.fillPath(arrow, enabled ? QColor(Qt::white) : kDisabledInk);
    return image;
}

QImage wordButton(const QImage& background, const WordButton& button, bool enabled) {
    QImage image = faceOver(background, button.at, kWordSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    // The half-pixel offset puts the one-pixel outline on whole pixels, columns 0 to 64 and rows 0
    // to 24; the two rows left of the 27 hold the shadow.
    plate.addRoundedRect(QRectF(0.5, 0.5, 64, 24), 6, 6);
    paintPlate(painter, plate, enabled ? button.plate : kDisabledPlate);
    painter.setFont(uiFont(12));
    const QRectF textBox = plate.boundingRect();
    if (enabled) {
        painter.setPen(QColor(0, 0, 0, 90));
        painter.drawText(textBox.translated(0, 1), Qt::AlignCenter,
                         QString::fromLatin1(button.word));
    }
    painter.setPen(enabled ? QColor(Qt::white) : kDisabledInk);
    painter.drawText(textBox, Qt::AlignCenter, QString::fromLatin1(button.word));
    return image;
}

// Dropping the alpha channel loses nothing here: the bands fill the whole background and the faces
// are painted over copies of it.
QImage opaque(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB888);
}

QString cancelName(const char* name) {
    return QString::fromLatin1(name) + "_cancel.bmp";
}
QString enabledName(const char* name) {
    return QString::fromLatin1(name) + ".bmp";
}

} // namespace

// The background comes first because the faces copy from it. Its words already need the font, so a
// missing face throws before a button is drawn. The result holds 1 + 2 x 2 + 3 x 2 = 11 images.
std::vector<NamedImage> renderBitmaps() {
    const QImage bg = background();
    std::vector<NamedImage> images{{QStringLiteral("bg.bmp"), opaque(bg)}};
    for (const RoundButton& button : kRoundButtons) {
        images.push_back({enabledName(button.name), opaque(roundButton(bg, button, true))});
        images.push_back({cancelName(button.name), opaque(roundButton(bg, button, false))});
    }
    for (const WordButton& button : kWordButtons) {
        images.push_back({enabledName(button.name), opaque(wordButton(bg, button, true))});
        images.push_back({cancelName(button.name), opaque(wordButton(bg, button, false))});
    }
    return images;
}

QByteArray bmpBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Converting again costs nothing for images from renderBitmaps() and lets callers pass other
    // formats.
    if (!image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP"))
        throw std::runtime_error("cannot encode a BMP image");
    return bytes;
}

} // namespace lumina::data
