/*
 * Hands each click, through guardEvent, to whatever onClick holds at that moment, and keeps the
 * caption both as the CP932 bytes given and as the decoded text shown.
 */
#include "platform/speedbutton.h"

#include "platform/codec.h"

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

void SpeedButton::fontChanged() {
    applyFont(*this, textFont(), QPalette::ButtonText);
}

} // namespace tk
