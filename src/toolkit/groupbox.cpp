/*
 * Paints a sunken etched frame in the palette's colours, without a caption.
 */
#include "toolkit/groupbox.h"

#include <QPainter>
#include <qdrawutil.h>

namespace tk {

GroupBox::GroupBox(QWidget* parent, const char* name) : QWidget(parent) {
    setObjectName(QString::fromLatin1(name));
}

void GroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A text height of 16 puts the frame's top at 7.
    const int top = fontMetrics().height() / 2 - 1;
    qDrawShadeRect(&painter, QRect(0, top, width(), height() - top), palette(), true);
}

} // namespace tk
