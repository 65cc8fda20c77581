#include "toolkit/edit.h"

#include "text/codec.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>
#include <QValidator>
#include <algorithm>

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
    // Marks describe the text they were set for; a changed text has none.
    connect(this, &QLineEdit::textChanged, this, [this] { clearMarks(); });
}

void Edit::setMarks(std::vector<TextMark> marks, Color color) {
    marks_ = std::move(marks);
    marksColor_ = color;
    update();
    if (onMarksChanged) guardEvent(this, onMarksChanged);
}

void Edit::clearMarks() {
    if (!marks_.empty()) setMarks({}, marksColor_);
}

std::string Edit::text() const {
    return toCp932(QLineEdit::text());
}

void Edit::setText(const std::string& cp932) {
    clearMarks();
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

void Edit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!marks_.empty()) paintMarks();
}

namespace {
// The character index in the box's text of a byte offset in its CP932 text.
int characterAt(const std::string& cp932, int byte) {
    return int(fromCp932(std::string_view(cp932).substr(0, size_t(byte))).size());
}

// A filled wedge pointing up at `x`, its tip at `top`.
void drawCaret(QPainter& painter, qreal x, qreal top, qreal halfWidth, qreal height) {
    const QPointF wedge[] = {
        {x, top}, {x - halfWidth, top + height}, {x + halfWidth, top + height}};
    painter.drawPolygon(wedge, 3);
}
} // namespace

void Edit::paintMarks() {
    const std::string bytes = text();
    QTextLayout layout(QLineEdit::text(), font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // The box lays out its text as one line and reports where its cursor stands: the
    // cursor's rectangle starts five pixels left of the cursor, at the top of the line.
    const QRect cursor = cursorRect();
    const qreal originX = cursor.x() + 5 - line.cursorToX(cursorPosition());
    auto xAt = [&](int byte) { return originX + line.cursorToX(characterAt(bytes, byte)); };
    const QFontMetricsF metrics(font());
    const qreal baseline = cursor.top() + metrics.ascent();

    QPainter painter(this);
    const QRect clip = contentsRect().adjusted(1, 1, -1, -1);
    painter.setClipRect(clip);
    // A wedge at the first place of the text is moved right until it is whole.
    auto inside = [&](qreal x, qreal halfWidth) { return std::max(x, clip.left() + halfWidth); };
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = toQColor(marksColor_);
    painter.setBrush(color);
    for (const TextMark& mark : marks_) {
        const qreal left = xAt(mark.begin);
        const qreal right = xAt(mark.end);
        auto rule = [&](qreal y, Qt::PenStyle style) {
            painter.setPen(QPen(color, 2, style, Qt::FlatCap));
            painter.drawLine(QPointF(left, y), QPointF(right, y));
        };
        painter.setPen(Qt::NoPen);
        switch (mark.shape) {
        case TextMark::Shape::Underline:
            rule(baseline + 2, Qt::SolidLine);
            break;
        case TextMark::Shape::DottedUnderline:
            rule(baseline + 2, Qt::DotLine);
            break;
        case TextMark::Shape::DashedUnderline:
            rule(baseline + 2, Qt::DashLine);
            break;
        case TextMark::Shape::LetterUnderline:
            rule(baseline + 5, Qt::SolidLine);
            break;
        case TextMark::Shape::Strike:
            rule(baseline - metrics.xHeight() / 2, Qt::SolidLine);
            break;
        case TextMark::Shape::BlankBracket: {
            painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            const QPointF bracket[] = {{left + 1, baseline - 4},
                                       {left + 1, baseline + 3},
                                       {right - 1, baseline + 3},
                                       {right - 1, baseline - 4}};
            painter.drawPolyline(bracket, 4);
            painter.setBrush(color);
            break;
        }
        case TextMark::Shape::Caret:
            drawCaret(painter, inside((left + right) / 2, 4), baseline - 2, 4, 7);
            break;
        case TextMark::Shape::LetterCaret:
            drawCaret(painter, inside(left, 3), baseline + 1, 3, 5);
            break;
        }
    }
}

void Edit::fontChanged() {
    if (isVisible())
        applyFont(*this, *this, QPalette::Text);
    else
        fontPending_ = true;
}

} // namespace tk
