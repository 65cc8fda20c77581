/*
 * Paints an image at the widget's top left and puts off a hide that comes during a press.
 * setCanvas and canvas() decide what paintEvent draws, each asking for a repaint. The press and
 * release handlers keep pressed_, by which setVisible either hides at once or only marks the hide;
 * the release carries out a marked one.
 */
#include "toolkit/picture.h"

#include <QMouseEvent>
#include <QPainter>

namespace tk {

Picture::Picture(QWidget* parent, const char* name) : QWidget(parent) {
    setObjectName(QString::fromLatin1(name));
    setAttribute(Qt::WA_TranslucentBackground);
}

void Picture::setCanvas(const QImage& image, const QImage& atDoubleSize) {
    // An opaque image is drawn as it is; any other in the premultiplied layout.
    canvas_ = image.format() == QImage::Format_RGB32
                  ? image
                  : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    atDoubleSize_ = atDoubleSize;
    update();
}

QImage& Picture::canvas() {
    // What is drawn on the canvas is not on the picture at double size.
    atDoubleSize_ = QImage();
    if (canvas_.size() != size()) {
        QImage resized(size(), QImage::Format_ARGB32_Premultiplied);
        resized.fill(Qt::transparent);
        QPainter painter(&resized);
        painter.drawImage(0, 0, canvas_);
        painter.end();
        canvas_ = resized;
    }
    update();
    return canvas_;
}

void Picture::setVisible(bool visible) {
    if (pressed_ && !visible) {
        hiddenWhilePressed_ = true;
        update();
        return;
    }
    hiddenWhilePressed_ = false;
    QWidget::setVisible(visible);
    update();
}

void Picture::paintEvent(QPaintEvent*) {
    if (hiddenWhilePressed_) return;
    QPainter painter(this);
    if (devicePixelRatioF() >= 2 && !atDoubleSize_.isNull())
        painter.drawImage(QRectF(QPointF(), QSizeF(atDoubleSize_.size()) / 2), atDoubleSize_);
    else
        painter.drawImage(0, 0, canvas_);
}

void Picture::mousePressEvent(QMouseEvent* event) {
    pressed_ = true;
    deliverPress(this, event);
}

void Picture::mouseReleaseEvent(QMouseEvent* event) {
    // On a release buttons() holds those still down: with left and right held, letting go of left
    // keeps pressed_ true and the hide waits for right.
    pressed_ = event->buttons() != Qt::NoButton;
    deliverRelease(this, event);
    // A setVisible(true) during the press has cleared the mark, so the picture then stays.
    if (!pressed_ && hiddenWhilePressed_) setVisible(false);
}

} // namespace tk
