/*
 * A line edit that keeps Qt's Unicode text inside and converts to and from CP932 at its accessors,
 * offering typed ASCII characters to a handler first.
 */
#include "platform/edit.h"

#include "platform/codec.h"

#include <QKeyEvent>

namespace tk {

Edit::Edit(QWidget* parent, const char* name) : QLineEdit(parent) {
    setObjectName(QString::fromLatin1(name));
    // Input arrives as single-byte characters: no input method composes text here.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

std::string Edit::text() const {
    return toCp932(QLineEdit::text());
}

void Edit::setText(const std::string& cp932) {
    QLineEdit::setText(fromCp932(cp932));
}

void Edit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    if (onKeyPress && typed.size() == 1 && typed.at(0).unicode() < 128) {
        char key = char(typed.at(0).unicode());
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) key = 13;
        guardEvent(this, [&] { onKeyPress(key); });
        // Only 0 has an effect: any other character the handler stores is dropped, and the box
        // acts on the original event.
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void Edit::fontChanged() {
    applyFont(*this, textFont(), QPalette::Text);
}

} // namespace tk
