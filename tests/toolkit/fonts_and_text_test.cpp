// A control's font value and the Qt font it stands for.
#include "toolkit/edit.h"
#include "toolkit/label.h"

#include <QWidget>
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
