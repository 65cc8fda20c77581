#include "toolkit/speedbutton.h"

#include "text/codec.h"

#include <QPainter>

namespace tk {

SpeedButton::SpeedButton(QWidget* parent, const char* name) : QToolButton(parent) {
    setObjectName(QString::fromLatin1(name));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] {
        if (onClick) guardEvent(this, onClick);
    });
}

void SpeedButton::setCaption(const std::string& cp932) {
    caption_ = cp932;
    setText(fromCp932(cp932));
}

void SpeedButton::setTakesFocus(bool takesFocus) {
    // Tab only: a click works the button as before and leaves the keyboard where it was.
    setFocusPolicy(takesFocus ? Qt::TabFocus : Qt::NoFocus);
}

void SpeedButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    if (!hasFocus()) return;
    // The keyboard's mark, inside the frame, in the caption's colour.
    QPainter painter(this);
    QPen dotted(palette().color(QPalette::ButtonText), 1, Qt::DotLine);
    painter.setPen(dotted);
    painter.drawRect(rect().adjusted(2, 2, -3, -3));
}

void SpeedButton::fontChanged() {
    applyFont(*this, *this, QPalette::ButtonText);
}

} // namespace tk
