/*
 * Keeps a table of CP932 texts and paints the background and lines around cells that onDrawCell
 * draws. Texts and their layouts lie row by row in two vectors of equal size, which resizeTable
 * replaces together and index() finds places in. A drawing callback can ask laidOut for a cell's
 * text: it returns the layout kept for that font, else takes one that prepareText left in a list
 * shared by all grids, else makes one.
 */
#include "toolkit/stringgrid.h"

#include "text/codec.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <stdexcept>

namespace tk {

namespace {
// The toolkit's grid lines between ordinary cells.
const QColor kLineColour(192, 192, 192);

struct PreparedText {
    QString text;
    QFont font;
    StringGrid::LaidOutText laidOut;
};

// Texts laid out ahead, each waiting for the first cell that shows it.
std::vector<PreparedText>& preparedTexts() {
    static std::vector<PreparedText> texts;
    return texts;
}

// Finds a text prepared in an equal font and hands it out once, removing it from the list: of two
// cells showing the same text, the second lays out its own if only one was prepared.
std::optional<StringGrid::LaidOutText> takePrepared(const QString& text, const QFont& font) {
    std::vector<PreparedText>& texts = preparedTexts();
    const auto found = std::find_if(texts.begin(), texts.end(), [&](const PreparedText& prepared) {
        return prepared.text == text && prepared.font == font;
    });
    if (found == texts.end()) return std::nullopt;
    StringGrid::LaidOutText laidOut = std::move(found->laidOut);
    texts.erase(found);
    return laidOut;
}
} // namespace

StringGrid::StringGrid(QWidget* parent, const char* name) : QWidget(parent) {
    setObjectName(QString::fromLatin1(name));
    setFocusPolicy(Qt::NoFocus);
}

void StringGrid::setColCount(int count) {
    resizeTable(count, rowCount_);
}

void StringGrid::setRowCount(int count) {
    resizeTable(colCount_, count);
}

// Keeps the text of every cell that is still inside the grid, as the toolkit did.
void StringGrid::resizeTable(int cols, int rows) {
    // The new table is filled before the counts change, as index() still reads the old colCount_.
    // Going from 3 columns to 2, cell (1, 1) moves from place 4 to place 3.
    std::vector<std::string> cells(size_t(cols) * size_t(rows));
    for (int row = 0; row < std::min(rows, rowCount_); ++row) {
        for (int col = 0; col < std::min(cols, colCount_); ++col)
            cells[size_t(row) * size_t(cols) + size_t(col)] = std::move(cells_[index(col, row)]);
    }
    cells_ = std::move(cells);
    // Layouts are dropped, not moved with their cells, so each is made again when next asked for.
    layouts_.assign(cells_.size(), {});
    colWidths_.resize(size_t(cols), defaultColWidth_);
    colCount_ = cols;
    rowCount_ = rows;
    update();
}

void StringGrid::setDefaultColWidth(int width) {
    defaultColWidth_ = width;
    colWidths_.assign(size_t(colCount_), width);
    update();
}

void StringGrid::setColWidth(int col, int width) {
    colWidths_.at(size_t(col)) = width;
    update();
}

void StringGrid::setDefaultRowHeight(int height) {
    rowHeight_ = height;
    update();
}

void StringGrid::setCell(int col, int row, const std::string& cp932) {
    std::string& cell = cells_.at(index(col, row));
    if (cell == cp932) return;
    cell = cp932;
    layouts_[index(col, row)].text.reset();
    update();
}

// The reference holds until the cell's text changes, the table is resized or the same cell is
// asked for in another font.
const StringGrid::LaidOutText& StringGrid::laidOut(int col, int row, const QFont& font) const {
    CellLayout& layout = layouts_[index(col, row)];
    if (layout.text && layout.font == font) return *layout.text;
    const QString text = fromCp932(cell(col, row));
    std::optional<LaidOutText> prepared = takePrepared(text, font);
    layout.font = font;
    layout.text = prepared ? std::move(*prepared) : layOut(text, font);
    return *layout.text;
}

void StringGrid::prepareText(const QString& text, const QFont& font) {
    preparedTexts().push_back({text, font, layOut(text, font)});
}

StringGrid::LaidOutText StringGrid::layOut(const QString& text, const QFont& font) {
    LaidOutText laid;
    // An empty cell draws nothing: it needs no layout.
    if (text.isEmpty()) return laid;
    laid.text.setText(text);
    laid.text.setTextFormat(Qt::PlainText);
    laid.text.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.text.prepare(QTransform(), font);
    const QFontMetrics metrics(font);
    laid.advance = metrics.horizontalAdvance(text);
    laid.ascent = metrics.ascent();
    laid.exactAscent = QFontMetricsF(font).ascent();
    return laid;
}

size_t StringGrid::index(int col, int row) const {
    // Each coordinate is checked by itself: in a grid of 3 columns, column 3 of row 0 would
    // otherwise give place 3, which is column 0 of row 1.
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_)
        throw std::out_of_range("grid cell out of range");
    return size_t(row) * size_t(colCount_) + size_t(col);
}

// Sums the widths and lines before col: with widths of 64, column 2 starts at 130. Given colCount_
// it yields the table's whole width, last line included.
int StringGrid::columnLeft(int col) const {
    int left = 0;
    for (int c = 0; c < col; ++c)
        left += colWidths_[size_t(c)] + kLineWidth;
    return left;
}

QRect StringGrid::cellRect(int col, int row) const {
    index(col, row); // throws outside the grid
    return QRect(columnLeft(col), row * (rowHeight_ + kLineWidth), colWidth(col), rowHeight_);
}

void StringGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor background = toQColor(clWindow);
    painter.fillRect(rect(), background);
    const int right = columnLeft(colCount_);
    const int bottom = rowCount_ * (rowHeight_ + kLineWidth);
    // The line after a column lies just before the next one's left edge, so the loop runs from 1
    // to colCount_: with widths of 64 the first line is at x 64.
    for (int col = 1; col <= colCount_; ++col)
        painter.fillRect(columnLeft(col) - kLineWidth, 0, kLineWidth, bottom, kLineColour);
    for (int row = 1; row <= rowCount_; ++row)
        painter.fillRect(0, row * (rowHeight_ + kLineWidth) - kLineWidth, right, kLineWidth,
                         kLineColour);
    if (!onDrawCell) return;
    const QFont& font = qFont();
    const QColor textColour = toQColor(textFont().color);
    guardEvent(this, [&] {
        for (int row = 0; row < rowCount_; ++row) {
            for (int col = 0; col < colCount_; ++col) {
                painter.setFont(font);
                painter.setPen(textColour);
                painter.setBrush(background);
                onDrawCell(col, row, cellRect(col, row), painter);
            }
        }
    });
}

void StringGrid::fontChanged() {
    update();
}

} // namespace tk
