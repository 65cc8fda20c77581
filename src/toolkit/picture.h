// A picture with a canvas of its own, drawn unscaled at its top left.
//
// A press that hides the picture (the pressed look of an image button) must not lose the
// release: while the button is held the picture only stops painting, keeping the mouse
// grab, and is hidden for real once released, if it is still meant to be hidden then.
#pragma once

#include "toolkit/control.h"

#include <QImage>

namespace tk {

class Picture : public QWidget, public MouseEvents {
    Q_OBJECT
public:
    Picture(QWidget* parent, const char* name);

    // The canvas, at the picture's size (grown or cut at the bottom right when it changed).
    QImage& canvas();
    // Replaces the canvas, sharing an opaque image's pixels; the picture keeps its own size.
    // `atDoubleSize`, the same picture drawn at twice the resolution, is shown instead where
    // the screen has two or more pixels to each of the window's, until the canvas is drawn on.
    void setCanvas(const QImage& image, const QImage& atDoubleSize = {});
    // Whether the picture is meant to be seen (false while a press has hidden it).
    bool isShown() const { return !isHidden() && !hiddenWhilePressed_; }
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage canvas_;
    QImage atDoubleSize_;
    bool pressed_ = false;
    bool hiddenWhilePressed_ = false;
};

} // namespace tk
