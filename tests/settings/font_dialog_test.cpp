// The real font dialog: what it gives back for what the learner leaves or changes, and
// how it closes.
#include "support/keyboard.h"
#include "text/codec.h"
#include "toolkit/fontdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The face is given as UTF-8 and stored in Shift-JIS, and the pixel size turns negative because
// the toolkit keeps a character height below zero: 12 becomes -12.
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

// The fields of Qt's panel that take typed text.
QList<QLineEdit*> typingFields(tk::FontDialogWindow& dialog) {
    QList<QLineEdit*> fields = dialog.fontPanel()->findChildren<QLineEdit*>();
    // Qt's panel also has read-only line edits that echo the chosen family and style. With those
    // removed, the first field left is the size, which the key cases below rely on.
    fields.removeIf([](const QLineEdit* field) { return field->isReadOnly(); });
    return fields;
}

} // namespace

TEST(FontDialog, LeftAsItOpenedItGivesBackTheFontItOpenedOn) {
    const tk::Font cases[] = {
        font("ＭＳ Ｐゴシック", 12, {}, tk::clWindowText),
        font("ＭＳ ゴシック", 96, {.underline = true, .strikeOut = true}, tk::rgb(0, 0, 128)),
    };
    for (const tk::Font& initial : cases) {
        tk::FontDialogWindow dialog(initial, nullptr);
        // The whole font is compared, so face, charset, height, effects and colour must all
        // survive the way into Qt's panel and back.
        EXPECT_EQ(dialog.chosenFont(), initial) << tk::fromCp932(initial.name).toStdString();
    }
}

TEST(FontDialog, ItGivesBackTheFaceSizeEffectsAndColourChosenInIt) {
    tk::FontDialogWindow dialog(font("ＭＳ Ｐゴシック", 12, {}, tk::clWindowText), nullptr);
    QFont chosen(QStringLiteral("IPAGothic"), 72);
    chosen.setUnderline(true);
    chosen.setStrikeOut(true);
    dialog.fontPanel()->setCurrentFont(chosen);
    // An entry that is not in the list gives index -1, which clears the selection, and the colour
    // check below then fails.
    dialog.colourList()->setCurrentIndex(dialog.colourList()->findText(QStringLiteral("赤")));

    const tk::Font got = dialog.chosenFont();
    EXPECT_EQ(got.name, "IPAGothic");
    EXPECT_EQ(got.charset, tk::charset::ShiftJis);
    EXPECT_EQ(got.size(), 72);
    // 72 points at 96 pixels per inch are 72 * 96 / 72 = 96 pixels, negative as a character
    // height.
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
    using Place = std::function<QWidget*(tk::FontDialogWindow&)>;
    const Place sizeField = [](tk::FontDialogWindow& dialog) -> QWidget* {
        // An empty list yields null here instead of a crash, and the key case reports it.
        return typingFields(dialog).value(0);
    };
    const Place colourList = [](tk::FontDialogWindow& dialog) -> QWidget* {
        return dialog.colourList();
    };
    const Place cancelButton = [](tk::FontDialogWindow& dialog) -> QWidget* {
        return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
    };
    // Without a place the key goes wherever the dialog put its keyboard on opening, which is what
    // the "as it opens" cases check.
    const auto key = [](Qt::Key key, Qt::KeyboardModifiers held = {}, Place place = {}) -> Answer {
        return [=](tk::FontDialogWindow& dialog) {
            if (place) {
                QWidget* field = place(dialog);
                // A failed assertion leaves only this lambda; the timer callback goes on and
                // rejects the dialog, so the test cannot hang.
                ASSERT_NE(field, nullptr);
                field->setFocus(Qt::TabFocusReason);
                ASSERT_EQ(dialog.focusWidget(), field);
            }
            testing_support::strokeKey(dialog.windowHandle(), key, held);
            // Checked right after the stroke, before the callback's own reject could hide a key
            // that did nothing.
            EXPECT_FALSE(dialog.isVisible());
        };
    };
    struct Case {
        const char* what;
        Answer answer;
        bool chosen;
    } cases[] = {
        {"OK", button(QDialogButtonBox::Ok), true},
        {"キャンセル", button(QDialogButtonBox::Cancel), false},
        // Keys go to the window, and on to where its keyboard is.
        {"Enter as it opens", key(Qt::Key_Return), true},
        {"Enter of the keypad as it opens", key(Qt::Key_Enter, Qt::KeypadModifier), true},
        {"Enter in the size field", key(Qt::Key_Return, {}, sizeField), true},
        {"Enter in the colour list", key(Qt::Key_Return, {}, colourList), true},
        {"Enter on キャンセル", key(Qt::Key_Return, {}, cancelButton), false},
        // Escape in Qt's panel must close the whole dialog, not the panel alone.
        {"Escape as it opens", key(Qt::Key_Escape), false},
        {"Escape in the size field", key(Qt::Key_Escape, {}, sizeField), false},
    };
    const tk::Font initial = font("ＭＳ Ｐゴシック", 12, {}, tk::clWindowText);
    for (const Case& c : cases) {
        // Set from inside the dialog's event loop. If it stays false, choose() returned without
        // the answer having been carried out.
        bool answered = false;
        // choose() blocks until the dialog closes, so the answer is queued first and runs once the
        // modal loop is turning. The captured locals are still alive then.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<tk::FontDialogWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << c.what;
            // Red is chosen in each case before the answer, so an accepted font differs from the
            // one passed in and a cancelled one has a change to drop.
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

// Two fields of Qt's panel take typed text, the size and the sample, which shows the font on
// what the learner types; neither keeps an input method out.
TEST(FontDialog, ItsSizeAndSampleFieldsTakeTextAndKeepTheInputMethod) {
    tk::FontDialogWindow dialog(font("ＭＳ Ｐゴシック", 12, {}, tk::clWindowText), nullptr);
    QStringList shown;
    for (QLineEdit* field : typingFields(dialog)) {
        shown << field->text();
        // An input method asks the focused widget this same question before it offers to compose
        // text.
        QInputMethodQueryEvent query(Qt::ImEnabled);
        QCoreApplication::sendEvent(field, &query);
        EXPECT_TRUE(query.value(Qt::ImEnabled).toBool()) << field->text().toStdString();
    }
    // The order of the child widgets is not under test. After sorting, the digits of the size come
    // before the letters of the sample.
    shown.sort();
    // Comparing the full list also fixes the number of typing fields at two. The size is read from
    // the panel, since it depends on how pixels convert to points.
    EXPECT_EQ(shown, QStringList({QString::number(dialog.fontPanel()->currentFont().pointSize()),
                                  QStringLiteral("AaBbYyZz")}));
}
