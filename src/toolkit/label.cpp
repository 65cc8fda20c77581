#include "toolkit/label.h"

#include "text/codec.h"

#include <QFontMetrics>
#include <QPainter>

namespace tk {

Label::Label(QWidget* parent, const char* name) : QWidget(parent) {
    setObjectName(QString::fromLatin1(name));
    setAttribute(Qt::WA_TranslucentBackground);
}

void Label::setCaption(const std::string& cp932) {
    if (cp932 == caption_) return;
    caption_ = cp932;
    text_ = fromCp932(cp932);
    adjustToText();
    update();
}

void Label::setAlignment(Alignment alignment) {
    alignment_ = alignment;
    update();
}

void Label::setAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    adjustToText();
}

void Label::setTransparent(bool transparent) {
    transparent_ = transparent;
    setAttribute(Qt::WA_TranslucentBackground, transparent);
    update();
}

void Label::fontChanged() {
    adjustToText();
    update();
}

void Label::fontKept() {
    adjustToText();
}

void Label::adjustToText() {
    if (!autoSize_) return;
    QFontMetrics metrics(qFont());
    // An empty caption measures as one blank, as the toolkit measured it.
    const QString measured = text_.isEmpty() ? QStringLiteral(" ") : text_;
    resize(metrics.horizontalAdvance(measured), metrics.height());
}

void Label::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!transparent_) painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setFont(qFont());
    painter.setPen(toQColor(textFont().color));
    int flags = Qt::AlignTop | Qt::TextSingleLine;
    if (alignment_ == Alignment::Center)
        flags |= Qt::AlignHCenter;
    else if (alignment_ == Alignment::Right)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    painter.drawText(rect(), flags, text_);
}

void Label::mousePressEvent(QMouseEvent* event) {
    deliverPress(this, event);
}

void Label::mouseReleaseEvent(QMouseEvent* event) {
    deliverRelease(this, event);
}

} // namespace tk
