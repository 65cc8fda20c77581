// A grid of text cells that its owner draws: column and row counts, column widths, one row
// height, thin grid lines after every cell, flat, no scroll bars, not editable. The grid
// paints its background and lines; every cell is drawn by `onDrawCell`.
#pragma once

#include "toolkit/control.h"

#include <QStaticText>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace tk {

class StringGrid : public QWidget, public FontHolder {
    Q_OBJECT
public:
    StringGrid(QWidget* parent, const char* name);

    int colCount() const { return colCount_; }
    int rowCount() const { return rowCount_; }
    void setColCount(int count);
    void setRowCount(int count);

    // Sets every column to `width`, as the toolkit's default column width did.
    void setDefaultColWidth(int width);
    int colWidth(int col) const { return colWidths_.at(size_t(col)); }
    void setColWidth(int col, int width);
    int rowHeight(int) const { return rowHeight_; }
    void setDefaultRowHeight(int height);

    // A cell's text, CP932 bytes. An index outside the grid throws.
    const std::string& cell(int col, int row) const { return cells_.at(index(col, row)); }
    void setCell(int col, int row, const std::string& cp932);

    // A cell's text as the grid draws it: laid out in `font` once, and again only when the
    // cell's text or the font changes, so that a repaint shapes no text.
    struct LaidOutText {
        QStaticText text;
        int advance = 0; // its width in whole pixels, as the font measures it
        int ascent = 0;  // in whole pixels
        qreal exactAscent = 0;
    };
    const LaidOutText& laidOut(int col, int row, const QFont& font) const;
    // Lays `text` out ahead in `font`, for the first cell that shows it in that font to take.
    static void prepareText(const QString& text, const QFont& font);

    // The cell's area in the grid's coordinates.
    QRect cellRect(int col, int row) const;

    // Draws one cell. Each cell's painter comes with the grid's font, its text colour and a
    // white brush, whatever the cell before changed.
    std::function<void(int col, int row, const QRect& rect, QPainter& canvas)> onDrawCell;

protected:
    void paintEvent(QPaintEvent* event) override;
    void fontChanged() override;

private:
    static LaidOutText layOut(const QString& text, const QFont& font);
    size_t index(int col, int row) const;
    void resizeTable(int cols, int rows);
    int columnLeft(int col) const;

    static constexpr int kLineWidth = 1;
    int colCount_ = 0;
    int rowCount_ = 0;
    int defaultColWidth_ = 64;
    int rowHeight_ = 24;
    std::vector<int> colWidths_;
    std::vector<std::string> cells_; // row by row
    struct CellLayout {
        QFont font;
        std::optional<LaidOutText> text;
    };
    mutable std::vector<CellLayout> layouts_; // as cells_
};

} // namespace tk
