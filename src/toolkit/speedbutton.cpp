#include "toolkit/speedbutton.h"

#include "text/codec.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace tk {

SpeedButton::SpeedButton(QWidget* parent, const char* name) : QToolButton(parent) {
    setObjectName(QString::fromLatin1(name));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] {
        if (onClick) guardEvent(this, onClick);
    });
}

// The style keeps each face it draws by the palette's identity, not its colours: buttons
// that each hold an equal copy of one palette would each draw the same face anew. Equal
// palettes are therefore drawn as the one kept here.
QPalette SpeedButton::sharedPalette(const QPalette& palette) {
    static std::vector<QPalette> palettes; // a copy keeps its original's identity
    for (const QPalette& kept : palettes)
        if (kept == palette) return kept;
    palettes.push_back(palette);
    return palettes.back();
}

void SpeedButton::prepareFaces(QPalette windowColours, Color textColour, QSize size,
                               qreal pixelRatio) {
    windowColours.setColor(QPalette::ButtonText, toQColor(textColour)); // as applyFont does
    QStyleOptionToolButton option;
    option.rect = QRect(QPoint(), size);
    option.palette = sharedPalette(windowColours);
    option.subControls = QStyle::SC_ToolButton;
    QPixmap scratch(size * pixelRatio);
    scratch.setDevicePixelRatio(pixelRatio);
    QPainter painter(&scratch);
    // Raised, in the active window, which follows the keyboard; one button has the keyboard.
    const QStyle::State shown = QStyle::State_Enabled | QStyle::State_Raised |
                                QStyle::State_Active | QStyle::State_KeyboardFocusChange;
    for (const QStyle::State focus : {QStyle::State_None, QStyle::State_HasFocus}) {
        option.state = shown | focus;
        QApplication::style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter);
    }
}

void SpeedButton::setCaption(const std::string& cp932) {
    caption_ = cp932;
    setText(fromCp932(cp932));
}

void SpeedButton::setTakesFocus(bool takesFocus) {
    // Tab only: a click works the button as before and leaves the keyboard where it was.
    setFocusPolicy(takesFocus ? Qt::TabFocus : Qt::NoFocus);
}

void SpeedButton::paintEvent(QPaintEvent*) {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.palette = sharedPalette(option.palette);
    {
        QStylePainter face(this);
        face.drawComplexControl(QStyle::CC_ToolButton, option);
    }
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
