#include "toolkit/label.h"

#include "text/codec.h"
#include "toolkit/accessible.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <algorithm>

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
    accessible::textChanged(this);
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
    // An empty caption measures as one blank, as the toolkit measured it; a caption of
    // several lines as its widest line, by as many lines.
    const QStringList lines = (text_.isEmpty() ? QStringLiteral(" ") : text_).split(u'\n');
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    resize(width, metrics.height() + int(lines.size() - 1) * metrics.lineSpacing());
}

void Label::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!transparent_) painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setFont(qFont());
    painter.setPen(toQColor(textFont().color));
    // A line break in the caption starts a new line, each aligned on its own.
    int flags = Qt::AlignTop;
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
