// A text button that takes no focus. A flat one shows its frame only under the mouse.
#pragma once

#include "platform/control.h"

#include <QToolButton>
#include <functional>
#include <string>

namespace tk {

class SpeedButton : public QToolButton, public FontHolder {
    Q_OBJECT
public:
    SpeedButton(QWidget* parent, const char* name);

    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& cp932);
    void setFlat(bool flat) { setAutoRaise(flat); }

    std::function<void()> onClick;

protected:
    void fontChanged() override;

private:
    std::string caption_;
};

} // namespace tk
