/*
 * Paints the window layouts' plain pictures from filled rectangles and one outline, each on a
 * fresh transparent canvas.
 */
#include "app/artwork.h"

#include <QPainter>

namespace lumina::artwork {

namespace {

QImage canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with uninitialised pixels.
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QImage designBackground() {
    QImage image = canvas(800, 600);
    QPainter painter(&image);
    // The four bands meet without a gap: 31 + 31 + 349 + 189 = 600.
    painter.fillRect(0, 0, 800, 31, QColor(40, 120, 60));
    painter.fillRect(0, 31, 800, 31, QColor(190, 180, 120));
    painter.fillRect(0, 62, 800, 349, QColor(250, 244, 225));
    painter.fillRect(0, 411, 800, 189, QColor(40, 120, 60));
    return image;
}

QColor dialogPanelColour() {
    return QColor(0, 73, 148);
}

QImage dialogPanel() {
    QImage image = canvas(330, 110);
    QPainter painter(&image);
    painter.fillRect(image.rect(), dialogPanelColour());
    painter.setPen(QPen(Qt::white, 2));
    // The 2-pixel pen straddles this edge, leaving 2 pixels of blue outside it.
    painter.drawRect(QRectF(3, 3, 324, 104));
    return image;
}

} // namespace lumina::artwork
