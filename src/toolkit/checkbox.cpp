/*
 * Keeps the caption's CP932 bytes beside the Unicode text that Qt draws, so that caption() returns
 * exactly what was set.
 */
#include "toolkit/checkbox.h"

#include "text/codec.h"

namespace tk {

CheckBox::CheckBox(QWidget* parent, const char* name) : QCheckBox(parent) {
    setObjectName(QString::fromLatin1(name));
    setFocusPolicy(Qt::StrongFocus);
}

void CheckBox::setCaption(const std::string& cp932) {
    caption_ = cp932;
    setText(fromCp932(cp932));
}

void CheckBox::fontChanged() {
    applyFont(*this, *this, QPalette::WindowText);
}

} // namespace tk
