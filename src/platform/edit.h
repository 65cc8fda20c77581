// A one-line edit box whose text is CP932 bytes. Every typed character reaches
// `onKeyPress` before the box acts on it; a handler that sets the character to 0
// swallows it.
#pragma once

#include "platform/control.h"

#include <QLineEdit>
#include <functional>
#include <string>

namespace tk {

class Edit : public QLineEdit, public FontHolder {
    Q_OBJECT
public:
    Edit(QWidget* parent, const char* name);

    std::string text() const;
    void setText(const std::string& cp932);

    std::function<void(char& key)> onKeyPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void fontChanged() override;
};

} // namespace tk
