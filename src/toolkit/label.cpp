#include "toolkit/label.h"

#include "text/codec.h"
#include "toolkit/accessible.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace tk {

Label::Label(QWidget* parent, const char* name) : QWidget(parent) {
    setObjectName(QString::fromLatin1(name));
    setAttribute(Qt::WA_TranslucentBackground);
}

void Label::setCaption(const std::string& cp932) {
    if (cp932 == caption_) return;
    caption_ = cp932;
    text_ = fromCp932(cp932);
    laidOut_.reset();
    if (prepared_ && preparedCaption_ == cp932 && preparedFont_ == qFont())
        laidOut_ = std::move(prepared_);
    prepared_.reset();
    adjustToText();
    update();
    accessible::textChanged(this);
}

void Label::setAlignment(Alignment alignment) {
    alignment_ = alignment;
    update();
}

void Label::setAutoSize(bool autoSize) {
    settle();
    autoSize_ = autoSize;
    adjustToText();
}

void Label::setTransparent(bool transparent) {
    transparent_ = transparent;
    setAttribute(Qt::WA_TranslucentBackground, transparent);
    update();
}

void Label::fontChanged() {
    laidOut_.reset();
    adjustToText();
    update();
}

void Label::fontKept() {
    adjustToText();
}

void Label::adjustToText() {
    if (!autoSize_) return;
    fitOwed_ = true;
    widthSetSinceChange_.reset();
    // A label on screen fits at once, so that what paints it next sees its size.
    if (isVisible()) settle();
}

void Label::settle() const {
    if (!fitOwed_) return;
    fitOwed_ = false;
    QSize fitted = textSize();
    if (widthSetSinceChange_) fitted.setWidth(*widthSetSinceChange_);
    const_cast<Label*>(this)->QWidget::resize(fitted);
}

QSize Label::size() const {
    settle();
    return QWidget::size();
}

void Label::resize(int width, int height) {
    // A size set whole leaves nothing of the fit it follows.
    fitOwed_ = false;
    QWidget::resize(width, height);
}

void Label::setGeometry(int left, int top, int width, int height) {
    fitOwed_ = false;
    QWidget::setGeometry(left, top, width, height);
}

void Label::setWidth(int width) {
    // The width holds at once; a fit still owed brings only the height.
    if (fitOwed_) widthSetSinceChange_ = width;
    QWidget::resize(width, QWidget::height());
}

void Label::showEvent(QShowEvent*) {
    settle();
}

QSize Label::textSize() const {
    const QFontMetrics metrics(qFont());
    // An empty caption measures as one blank, as the toolkit measured it; a caption of
    // several lines as its widest line, by as many lines. The width is read off the layout
    // the label paints from, so that the text is shaped once.
    if (text_.isEmpty()) return QSize(metrics.horizontalAdvance(u' '), metrics.height());
    const QTextLayout& layout = laidOut().text;
    int width = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        int end = line.textStart() + line.textLength();
        if (end > line.textStart() && layout.text().at(end - 1) == QChar::LineSeparator) --end;
        width = std::max(width, qRound(line.cursorToX(end)));
    }
    const int lines = int(text_.count(u'\n')) + 1;
    return QSize(width, metrics.height() + (lines - 1) * metrics.lineSpacing());
}

std::unique_ptr<Label::Layout> Label::layOut(const QString& caption) const {
    // Laid out as the painter lays out a text drawn in a rectangle: a line break starts a new
    // line, a tab or a carriage return is a blank, the lines stand one leading apart.
    QString text = caption;
    text.replace(u'\r', u' ').replace(u'\t', u' ').replace(u'\n', QChar::LineSeparator);
    auto laid = std::make_unique<Layout>();
    QTextLayout& layout = laid->text;
    layout.setText(text);
    layout.setFont(QFont(qFont(), this));
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setTextDirection(layoutDirection());
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(layout.font()).leading();
    qreal height = -leading;
    qreal width = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(0x01000000);
        height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
        width = std::max(width, line.naturalTextWidth());
    }
    layout.endLayout();
    laid->size = QSizeF(width, height);
    return laid;
}

const Label::Layout& Label::laidOut() const {
    if (!laidOut_) laidOut_ = layOut(text_);
    return *laidOut_;
}

void Label::prepareCaption(const std::string& cp932) {
    if (cp932 == caption_ || (prepared_ && preparedCaption_ == cp932 && preparedFont_ == qFont()))
        return;
    prepared_ = layOut(fromCp932(cp932));
    preparedCaption_ = cp932;
    preparedFont_ = qFont();
    drawGlyphsAhead(prepared_->text);
}

void Label::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds = rect();
    if (!transparent_) painter.fillRect(bounds, palette().color(QPalette::Window));
    if (text_.isEmpty()) return;
    painter.setPen(toQColor(textFont().color));
    const Layout& laid = laidOut();
    const QTextLayout& layout = laid.text;
    // Text wider or taller than the label is cut at its edges.
    qreal left = 0;
    if (alignment_ == Alignment::Right)
        left = bounds.width() - laid.size.width();
    else if (alignment_ == Alignment::Center)
        left = std::round((bounds.width() - laid.size.width()) / 2);
    if (!bounds.contains(QRectF(QPointF(left, 0), laid.size)))
        painter.setClipRect(bounds, Qt::IntersectClip);
    // Each line aligned on its own.
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const qreal advance = line.horizontalAdvance();
        qreal x = 0;
        if (alignment_ == Alignment::Right)
            x = bounds.width() - advance;
        else if (alignment_ == Alignment::Center)
            x = (bounds.width() - advance) / 2;
        line.draw(&painter, QPointF(x, 0));
    }
}

void Label::mousePressEvent(QMouseEvent* event) {
    deliverPress(this, event);
}

void Label::mouseReleaseEvent(QMouseEvent* event) {
    deliverRelease(this, event);
}

} // namespace tk
