// A text button. A flat one shows its frame only under the mouse. It takes no focus unless
// told to; then Tab reaches it, a mark shows it has the keyboard and Space works it.
#pragma once

#include "toolkit/control.h"

#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

namespace tk {

class SpeedButton : public QToolButton, public FontHolder {
    Q_OBJECT
public:
    SpeedButton(QWidget* parent, const char* name);

    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& cp932);
    void setFlat(bool flat) { setAutoRaise(flat); }
    void setTakesFocus(bool takesFocus);

    std::function<void()> onClick;

    // Draws ahead, into the style's cache, the faces that buttons of `size` with captions in
    // `textColour`, in a window of `windowColours`, show when the window first shows them,
    // so that they find them drawn.
    static void prepareFaces(QPalette windowColours, Color textColour, QSize size,
                             qreal pixelRatio);

protected:
    void paintEvent(QPaintEvent* event) override;
    void fontChanged() override;

private:
    static QPalette sharedPalette(const QPalette& palette);

    std::string caption_;
};

} // namespace tk
