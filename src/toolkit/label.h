// A text label: transparent over what lies beneath, sized to its text when its caption or
// font changes (a width set afterwards holds), text aligned within its width.
#pragma once

#include "toolkit/control.h"

#include <QTextLayout>
#include <memory>
#include <optional>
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
    // Lays out a caption the label is about to take and draws its glyphs out of sight, so
    // that taking it later shapes no text and loads no glyph. For idle time.
    void prepareCaption(const std::string& cp932);

    // A label that is not on screen fits itself to its text only when its size is needed:
    // when it shows, or when its size is read through the label. A label that never shows, or whose
    // size is set whole before it shows, loads no glyph of its font. Read through the label, the
    // size is always the one an immediate fit would have given.
    QSize size() const;
    int width() const { return size().width(); }
    int height() const { return size().height(); }
    QRect rect() const { return QRect(QPoint(0, 0), size()); }
    QRect geometry() const { return QRect(pos(), size()); }
    void resize(int width, int height);
    void resize(const QSize& size) { resize(size.width(), size.height()); }
    void setGeometry(int left, int top, int width, int height);
    void setGeometry(const QRect& bounds) {
        setGeometry(bounds.left(), bounds.top(), bounds.width(), bounds.height());
    }
    // Sets the width alone; the height stays the one fitted to the text.
    void setWidth(int width);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void fontChanged() override;
    // Fits the label to its text, as any change of its font does.
    void fontKept() override;

private:
    void adjustToText();
    // Makes the fit that a change of text or font left owed.
    void settle() const;
    // The caption's size in the label's font.
    QSize textSize() const;
    // A caption laid out in the label's font, and the size of its lines.
    struct Layout {
        QTextLayout text;
        QSizeF size;
    };
    std::unique_ptr<Layout> layOut(const QString& text) const;
    // The caption laid out once for each caption and font, so that a repaint shapes no text.
    const Layout& laidOut() const;

    std::string caption_;
    QString text_;
    Alignment alignment_ = Alignment::Left;
    bool autoSize_ = true;
    bool transparent_ = true;
    mutable bool fitOwed_ = false;
    mutable std::optional<int> widthSetSinceChange_;
    mutable std::unique_ptr<Layout> laidOut_;
    std::unique_ptr<Layout> prepared_; // for preparedCaption_ in preparedFont_
    std::string preparedCaption_;
    QFont preparedFont_;
};

} // namespace tk
