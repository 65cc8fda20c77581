/*
 * Draws one icon as a list of filled outlines and writes it out both as SVG text and as PNG
 * images. renderIcons() calls drawing() once and hands the same shapes to svg() and png(), so a
 * change to the drawing reaches every size. Both fill with the odd-even rule and in list order,
 * and must go on doing so to look alike.
 */
#include "tools/icons.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace lumina::data {

namespace {

// The drawing is made on a square of this many units.
constexpr int kSide = 256;
constexpr int kPngSizes[] = {48, 128, 256};

// Later shapes in a list are painted over earlier ones.
struct Shape {
    QColor fill;
    QPainterPath outline; // filled with the odd-even rule
};

// A speech bubble on the green of the mode bar, with the letter A in the red of the
// English sentence.
std::vector<Shape> drawing() {
    QPainterPath plate;
    plate.addRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(36, 40, 184, 136), 32, 32);
    // The tail overlaps the foot of the bubble, which ends at y = 176, so it is a shape of its
    // own. In one path the overlap would count twice under the odd-even rule and stay unfilled.
    QPainterPath tail;
    tail.addPolygon(QPolygonF({{72, 160}, {58, 218}, {128, 168}, {72, 160}}));

    QPainterPath letter;
    letter.addPolygon(QPolygonF({{90, 156},
                                 {116, 62},
                                 {140, 62},
                                 {166, 156},
                                 {144, 156},
                                 {138, 134},
                                 {118, 134},
                                 {112, 156},
                                 {90, 156}}));
    // This triangle lies inside the letter's outline, so the odd-even rule leaves it open as the
    // hole of the A.
    letter.addPolygon(QPolygonF({{122, 116}, {134, 116}, {128, 92}, {122, 116}}));

    return {{QColor(40, 120, 60), plate},
            {QColor(250, 244, 225), bubble},
            {QColor(250, 244, 225), tail},
            {QColor(120, 0, 0), letter}};
}

QString number(qreal value) {
    return QString::number(value, 'g', 6);
}

// SVG path data of an outline: its lines and cubic curves, each subpath closed.
QString pathData(const QPainterPath& path) {
    QStringList parts;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            // A new move ends the subpath before it; the last one is closed after the loop.
            if (i > 0) parts << QStringLiteral("Z");
            parts << QStringLiteral("M%1 %2").arg(number(e.x), number(e.y));
        } else if (e.isLineTo()) {
            parts << QStringLiteral("L%1 %2").arg(number(e.x), number(e.y));
        } else if (e.isCurveTo()) {
            // Qt stores a cubic curve as three elements: the first control point here, then the
            // second and the end point. The loop skips the two it has read ahead.
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            parts << QStringLiteral("C%1 %2 %3 %4 %5 %6")
                         .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(end.x),
                              number(end.y));
            i += 2;
        }
    }
    parts << QStringLiteral("Z");
    return parts.join(QLatin1Char(' '));
}

QByteArray svg(const std::vector<Shape>& shapes) {
    QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                       "viewBox=\"0 0 %1 %1\">\n")
            .arg(kSide);
    // QColor::name() gives #rrggbb without alpha, so the plate's 40, 120, 60 becomes #28783c.
    for (const Shape& shape : shapes)
        text += QStringLiteral("  <path fill=\"%1\" fill-rule=\"evenodd\" d=\"%2\"/>\n")
                    .arg(shape.fill.name(), pathData(shape.outline));
    text += QStringLiteral("</svg>\n");
    return text.toUtf8();
}

QByteArray png(const std::vector<Shape>& shapes, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps drawing units to pixels: at size 48 the factor is 48 / 256 = 0.1875, and the plate's
    // 240 units become 45 pixels.
    painter.scale(qreal(size) / kSide, qreal(size) / kSide);
    painter.setPen(Qt::NoPen);
    for (const Shape& shape : shapes) {
        QPainterPath outline = shape.outline;
        outline.setFillRule(Qt::OddEvenFill);
        painter.fillPath(outline, shape.fill);
    }
    // Painting is finished before the image is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

std::vector<IconFile> renderIcons(const QString& name) {
    const std::vector<Shape> shapes = drawing();
    std::vector<IconFile> files;
    files.push_back({QStringLiteral("hicolor/scalable/apps/%1.svg").arg(name), svg(shapes)});
    // The first arg() fills both places marked %1, giving a folder such as 48x48, and the second
    // puts in the name.
    for (int size : kPngSizes)
        files.push_back(
            {QStringLiteral("hicolor/%1x%1/apps/%2.png").arg(size).arg(name), png(shapes, size)});
    return files;
}

} // namespace lumina::data
