/*
 * Turns Qt mouse events into the toolkit's handler calls and keeps a control's font value in step
 * with its Qt font. Handlers run through guardEvent, whether a mouse event or clickByKey raises
 * them. deliverPress leaves a flag that the following deliverRelease reads and clears, so a
 * control must forward both. Font changes go through setTextFont, which stores the value before
 * fontChanged lets the control show it.
 */
#include "toolkit/control.h"

#include "toolkit/form.h"

#include <QAbstractButton>
#include <QMouseEvent>

namespace tk {

// Climbs from a source that is no widget to its nearest widget ancestor. If that widget's window
// is no Form, or there is no widget, the reporter is null and runGuarded logs the failure as a
// warning.
bool guardEvent(const QObject* source, const std::function<void()>& action) {
    const QObject* object = source;
    while (object && !object->isWidgetType())
        object = object->parent();
    const auto* widget = static_cast<const QWidget*>(object);
    const auto* form = widget ? dynamic_cast<const Form*>(widget->window()) : nullptr;
    return runGuarded(form ? form->reporter() : nullptr, action);
}

namespace {
MouseButton toolkitButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::RightButton:
        return MouseButton::Right;
    case Qt::MiddleButton:
        return MouseButton::Middle;
    default:
        return MouseButton::Left;
    }
}
} // namespace

Shift shiftOf(Qt::KeyboardModifiers held) {
    return {.shift = held.testFlag(Qt::ShiftModifier),
            .ctrl = held.testFlag(Qt::ControlModifier),
            .alt = held.testFlag(Qt::AltModifier)};
}

void MouseEvents::deliverPress(QWidget* self, QMouseEvent* event) {
    event->accept();
    doubleClickHeld_ = event->type() == QEvent::MouseButtonDblClick;
    const Shift shift = shiftOf(event->modifiers());
    if (onMouseDown) guardEvent(self, [&] { onMouseDown(toolkitButton(event->button()), shift); });
}

void MouseEvents::deliverRelease(QWidget* self, QMouseEvent* event) {
    event->accept();
    const MouseButton button = toolkitButton(event->button());
    // Press, release, double-click, release thus gives two MouseDown, one Click and two MouseUp.
    const bool clicked = !doubleClickHeld_;
    doubleClickHeld_ = false;
    if (clicked && button == MouseButton::Left &&
        self->rect().contains(event->position().toPoint()) && onClick)
        guardEvent(self, [&] { onClick(); });
    if (onMouseUp) guardEvent(self, [&] { onMouseUp(button); });
}

void clickByKey(QWidget* control, Shift held) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->click();
        return;
    }
    auto* events = dynamic_cast<MouseEvents*>(control);
    if (!events) return;
    if (events->onMouseDown)
        guardEvent(control, [&] { events->onMouseDown(MouseButton::Left, held); });
    if (events->onClick) guardEvent(control, events->onClick);
    if (events->onMouseUp) guardEvent(control, [&] { events->onMouseUp(MouseButton::Left); });
}

void applyFont(QWidget& widget, const FontHolder& holder, QPalette::ColorRole textRole) {
    widget.setFont(holder.qFont());
    QPalette colours = widget.palette();
    colours.setColor(textRole, toQColor(holder.textFont().color));
    widget.setPalette(colours);
}

void FontHolder::setTextFont(const Font& font) {
    // The first call passes even when `font` equals the default font_, because qFont_ has not been
    // made yet.
    if (applied_ && font == font_) return fontKept();
    // Colour alone leaves the Qt font as it is.
    Font face = font;
    // With the old colour copied in, the comparison sees only the other fields: red to blue keeps
    // qFont_, a new height remakes it.
    face.color = font_.color;
    if (!applied_ || !(face == font_)) qFont_ = font.toQFont();
    font_ = font;
    applied_ = true;
    fontChanged();
}

void FontHolder::changeFont(const std::function<void(Font&)>& edit) {
    Font edited = font_;
    edit(edited);
    setTextFont(edited);
}

} // namespace tk
