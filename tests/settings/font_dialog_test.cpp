// The real font dialog: what it gives back for what the learner leaves or changes, and
// how it closes.
#include "text/codec.h"
#include "toolkit/fontdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

tk::Font font(const char* face, int px, tk::FontStyle style, tk::Color color) {
    tk::Font font;
    font.name = tk::sjis(face);
    font.charset = tk::charset::ShiftJis;
    font.height = -px;
    font.style = style;
    font.color = color;
    return font;
}

const tk::Color red = tk::rgb(255, 0, 0);

} // namespace

TEST(FontDialog, LeftAsItOpenedItGivesBackTheFontItOpenedOn) {
    const tk::Font cases[] = {
        font("ＭＳ Ｐゴシック", 12, {}, tk::clWindowText),
        font("ＭＳ ゴシック", 96, {.underline = true, .strikeOut = true}, tk::rgb(0, 0, 128)),
    };
    for (const tk::Font& initial : cases) {
        tk::FontDialogWindow dialog(initial, nullptr);
        EXPECT_EQ(dialog.chosenFont(), initial) << tk::fromCp932(initial.name).toStdString();
    }
}

TEST(FontDialog, ItGivesBackTheFaceSizeEffectsAndColourChosenInIt) {
    tk::FontDialogWindow dialog(font("ＭＳ Ｐゴシック", 12, {}, tk::clWindowText), nullptr);
    QFont chosen(QStringLiteral("IPAGothic"), 72);
    chosen.setUnderline(true);
    chosen.setStrikeOut(true);
    dialog.fontPanel()->setCurrentFont(chosen);
    dialog.colourList()->setCurrentIndex(dialog.colourList()->findText(QStringLiteral("赤")));

    const tk::Font got = dialog.chosenFont();
    EXPECT_EQ(got.name, "IPAGothic");
    EXPECT_EQ(got.charset, tk::charset::ShiftJis);
    EXPECT_EQ(got.size(), 72);
    EXPECT_EQ(got.height, -96);
    EXPECT_EQ(got.style, (tk::FontStyle{.underline = true, .strikeOut = true}));
    EXPECT_EQ(got.color, red);
}

TEST(FontDialog, OkGivesTheChoiceWhileCancelAndEscapeGiveNothing) {
    using Answer = std::function<void(tk::FontDialogWindow&)>;
    const auto button = [](QDialogButtonBox::StandardButton which) -> Answer {
        return [which](tk::FontDialogWindow& dialog) {
            dialog.findChild<QDialogButtonBox*>()->button(which)->click();
        };
    };
    struct Case {
        const char* what;
        Answer answer;
        bool chosen;
    } cases[] = {
        {"OK", button(QDialogButtonBox::Ok), true},
        {"キャンセル", button(QDialogButtonBox::Cancel), false},
        // Escape in Qt's panel must close the whole dialog, not the panel alone.
        {"Escape in the panel",
         [](tk::FontDialogWindow& dialog) {
             QTest::keyClick(dialog.fontPanel(), Qt::Key_Escape);
             EXPECT_FALSE(dialog.isVisible());
         },
         false},
    };
    const tk::Font initial = font("ＭＳ Ｐゴシック", 12, {}, tk::clWindowText);
    for (const Case& c : cases) {
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<tk::FontDialogWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << c.what;
            dialog->colourList()->setCurrentIndex(
                dialog->colourList()->findText(QStringLiteral("赤")));
            c.answer(*dialog);
            answered = true;
            // A dialog that stayed open would never return.
            if (dialog->isVisible()) dialog->reject();
        });
        tk::SystemFontChooser chooser;
        const std::optional<tk::Font> got = chooser.choose(initial, nullptr);
        EXPECT_TRUE(answered) << c.what;
        EXPECT_EQ(got.has_value(), c.chosen) << c.what;
        if (got) {
            EXPECT_EQ(got->color, red) << c.what;
        }
    }
}
