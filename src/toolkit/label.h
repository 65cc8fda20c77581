// A text label: transparent over what lies beneath, sized to its text when its caption or
// font changes (a width set afterwards holds), text aligned within its width.
#pragma once

#include "toolkit/control.h"

#include <string>

namespace tk {

enum class Alignment { Left, Right, Center };

class Label : public QWidget, public FontHolder, public MouseEvents {
    Q_OBJECT
public:
    Label(QWidget* parent, const char* name);

    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& cp932);
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment alignment);
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool autoSize);
    bool transparent() const { return transparent_; }
    void setTransparent(bool transparent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void fontChanged() override;
    // Fits the label to its text, as any change of its font does.
    void fontKept() override;

private:
    void adjustToText();

    std::string caption_;
    QString text_;
    Alignment alignment_ = Alignment::Left;
    bool autoSize_ = true;
    bool transparent_ = true;
};

} // namespace tk
