#include "toolkit/edit.h"

#include "text/codec.h"

#include <QKeyEvent>
#include <QValidator>

namespace tk {

namespace {
class Cp932Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return heldByCp932(input) ? Acceptable : Invalid;
    }
};
} // namespace

Edit::Edit(QWidget* parent, const char* name) : QLineEdit(parent) {
    setObjectName(QString::fromLatin1(name));
    // Input arrives as single-byte characters: no input method composes text here.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setValidator(new Cp932Validator(this));
    connect(this, &QLineEdit::inputRejected, this, [this] {
        if (onRefused) guardEvent(this, onRefused);
    });
}

std::string Edit::text() const {
    return toCp932(QLineEdit::text());
}

void Edit::setText(const std::string& cp932) {
    QLineEdit::setText(fromCp932(cp932));
}

// An input method asks the focused widget whether it takes input (Qt::ImEnabled) and keeps
// the keys only where it does. A line edit answers that itself, yes while it is enabled and
// writable, and the widget attribute set above is asked only of widgets that do not answer:
// the attribute alone left IBus and Fcitx composing in the box.
QVariant Edit::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImEnabled) return false;
    return QLineEdit::inputMethodQuery(query);
}

void Edit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    if (onKeyPress && typed.size() == 1 && typed.at(0).unicode() < 128) {
        char key = char(typed.at(0).unicode());
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) key = 13;
        guardEvent(this, [&] { onKeyPress(key); });
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void Edit::showEvent(QShowEvent* event) {
    if (fontPending_) {
        fontPending_ = false;
        applyFont(*this, *this, QPalette::Text);
    }
    QLineEdit::showEvent(event);
}

void Edit::fontChanged() {
    if (isVisible())
        applyFont(*this, *this, QPalette::Text);
    else
        fontPending_ = true;
}

} // namespace tk
