// What the toolkit's controls share: the error guard of events, mouse events in the
// toolkit's order, and a font value.
#pragma once

#include "toolkit/font.h"

#include <QPalette>
#include <QWidget>
#include <functional>

class QMouseEvent;

namespace tk {

// Runs an event handler of `source` under the error guard of the form it belongs to.
bool guardEvent(const QObject* source, const std::function<void()>& action);

enum class MouseButton { Left, Right, Middle };

// The modifier keys held with a key or a mouse press.
struct Shift {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    // Neither Ctrl nor Alt: the key as typed, Shift or not.
    bool plain() const { return !ctrl && !alt; }
};
Shift shiftOf(Qt::KeyboardModifiers held);

// Mouse events in the toolkit's order: MouseDown on the press, then on the release Click
// (left button only, released over the control) and MouseUp. The second press of a
// double-click is the toolkit's double-click: it raises MouseDown, and its release no
// Click, so that a double-click acts once.
class MouseEvents {
public:
    // The keys held as the button went down come with it.
    std::function<void(MouseButton, Shift)> onMouseDown;
    std::function<void()> onClick;
    std::function<void(MouseButton)> onMouseUp;

protected:
    // `event` is a press, or the double-click Qt delivers in place of a second press (and
    // hands to mousePressEvent unless a widget says otherwise).
    void deliverPress(QWidget* self, QMouseEvent* event);
    void deliverRelease(QWidget* self, QMouseEvent* event);

private:
    bool doubleClickHeld_ = false;
};

// Works a control as a left click would, for a key that stands for the click: a button is
// clicked; a control with mouse events gets MouseDown, Click and MouseUp at once, each under
// the error guard as a mouse's would be, its MouseDown with the keys `held`.
void clickByKey(QWidget* control, Shift held = {});

// A control that draws text in a font value of its own. A change that leaves the value as
// it was applies nothing; the Qt font the value stands for is made once per change, not
// for each paint.
class FontHolder {
public:
    virtual ~FontHolder() = default;
    const Font& textFont() const { return font_; }
    // The Qt font of textFont().
    const QFont& qFont() const { return qFont_; }
    void setTextFont(const Font& font);
    // Edits the font in place, then applies it once.
    void changeFont(const std::function<void(Font&)>& edit);

protected:
    virtual void fontChanged() = 0;
    // The font was set again as it was.
    virtual void fontKept() {}

private:
    Font font_;
    QFont qFont_;
    bool applied_ = false;
};

// Shows the font of `holder` on a Qt widget that draws its own text: the face and size, and
// the colour in the palette role the widget draws its text with.
void applyFont(QWidget& widget, const FontHolder& holder, QPalette::ColorRole textRole);

} // namespace tk
