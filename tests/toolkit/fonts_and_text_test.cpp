// A control's font value and the Qt font it stands for.
#include "toolkit/edit.h"
#include "toolkit/label.h"

#include <QFontMetrics>
#include <QImage>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

tk::Font pixels(int px, bool bold) {
    tk::Font font;
    font.name = "IPAPGothic";
    font.height = -px;
    font.style.bold = bold;
    return font;
}

} // namespace

TEST(FontHolder, TheQtFontFollowsEveryChangeButColour) {
    QWidget window;
    auto* label = new tk::Label(&window, "label");
    label->setTextFont(pixels(15, true));
    struct Change {
        const char* what;
        tk::Font font;
    } changes[] = {
        {"size", pixels(19, true)},
        {"weight", pixels(19, false)},
        {"colour",
         [] {
             tk::Font font = pixels(19, false);
             font.color = tk::rgb(255, 0, 0);
             return font;
         }()},
        {"face",
         [] {
             tk::Font font = pixels(19, false);
             font.name = "DejaVu Sans";
             return font;
         }()},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        label->setTextFont(change.font);
        EXPECT_EQ(label->textFont(), change.font);
        EXPECT_EQ(label->qFont(), change.font.toQFont());
    }
}

TEST(FontHolder, TheSameFontSetAgainStillFitsALabelToItsText) {
    QWidget window;
    auto* label = new tk::Label(&window, "label");
    label->setTextFont(pixels(16, true));
    label->setCaption("Step");
    const QSize fitted = label->size();
    label->resize(800, 40);
    label->setTextFont(pixels(16, true));
    EXPECT_EQ(label->size(), fitted);
}

// A notice of two lines ("...\n(...)") is two lines: the label fits the wider line and
// both lines' height, and draws the second under the first, not beside it.
TEST(FontHolder, ALabelFitsACaptionOfTwoLinesAndDrawsThemOneUnderTheOther) {
    QWidget window;
    auto* label = new tk::Label(&window, "label");
    label->setTextFont(pixels(16, false));
    label->setCaption("Checked.\n(not kept)");
    const QFontMetrics metrics(label->qFont());
    EXPECT_EQ(label->size(), QSize(metrics.horizontalAdvance(QStringLiteral("(not kept)")),
                                   metrics.height() + metrics.lineSpacing()));
    QImage drawn(label->size(), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    label->render(&drawn, {}, {}, QWidget::DrawChildren);
    const auto inkInRows = [&](int from, int to) {
        for (int y = from; y < to; ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (qAlpha(drawn.pixel(x, y)) > 0) return true;
        return false;
    };
    EXPECT_TRUE(inkInRows(0, metrics.height()));
    EXPECT_TRUE(inkInRows(metrics.lineSpacing(), drawn.height()));
}

TEST(FontHolder, AHiddenEditBoxTakesItsFontWhenShown) {
    QWidget window;
    window.setFont(pixels(12, false).toQFont());
    auto* box = new tk::Edit(&window, "box");
    auto* shownBox = new tk::Edit(&window, "shownBox");
    box->hide();
    window.show();
    box->setTextFont(pixels(22, true));
    shownBox->setTextFont(pixels(22, true));
    EXPECT_EQ(shownBox->font(), pixels(22, true).toQFont());
    box->show();
    EXPECT_EQ(box->font(), pixels(22, true).toQFont());
}

// A label off screen fits itself to a new caption only when its size is needed. Whatever the
// order of caption, size and showing, what Qt shows must be what an immediate fit followed
// by the same calls would give: a size set whole wins over the fit it follows, a width set
// alone keeps the fitted height.
TEST(FontHolder, ALabelOffScreenEndsAtTheSizeAnImmediateFitWouldGive) {
    const tk::Font font = pixels(19, true);
    const QFontMetrics metrics(font.toQFont());
    const QSize fitted(metrics.horizontalAdvance(QStringLiteral("Very Good !")), metrics.height());
    struct Case {
        const char* what;
        std::function<void(tk::Label&)> afterCaption;
        QSize shown;
    } cases[] = {
        {"nothing more", [](tk::Label&) {}, fitted},
        {"a size set whole", [](tk::Label& label) { label.setGeometry(0, 260, 800, 30); },
         QSize(800, 30)},
        {"the size set again as it was before the caption",
         [](tk::Label& label) { label.resize(800, 30); }, QSize(800, 30)},
        {"a width set alone", [](tk::Label& label) { label.setWidth(800); },
         QSize(800, fitted.height())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* label = new tk::Label(&window, "label");
        label->setTextFont(font);
        label->setVisible(false);
        window.show();
        label->resize(800, 30);
        label->setCaption("Very Good !");
        c.afterCaption(*label);
        label->setVisible(true);
        EXPECT_EQ(static_cast<QWidget*>(label)->size(), c.shown);
        EXPECT_EQ(label->size(), c.shown);
    }
}

TEST(FontHolder, ALabelOffScreenReportsItsFitWhenItsSizeIsRead) {
    QWidget window;
    auto* label = new tk::Label(&window, "label");
    label->setTextFont(pixels(16, true));
    label->setVisible(false);
    label->setCaption("Step");
    const QFontMetrics metrics(label->qFont());
    EXPECT_EQ(label->size(),
              QSize(metrics.horizontalAdvance(QStringLiteral("Step")), metrics.height()));
}
