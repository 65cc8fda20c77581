// A control's font value and the Qt font it stands for, and CP932 text converted by the
// converters that every conversion shares.
#include "platform/codec.h"
#include "platform/edit.h"
#include "platform/label.h"

#include <QStringDecoder>
#include <QStringEncoder>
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

TEST(Cp932, EachTextConvertsFromAFreshState) {
    // In turn, so that each text follows another through the shared decoder: a lead byte
    // left at the end of one must not pair with the next text's first byte.
    const std::string texts[] = {tk::sjis("漢字"),
                                 "\x8a",
                                 "A",
                                 "\x80\xa0\xfd",
                                 "\x82",
                                 "\x9f"
                                 "A",
                                 tk::sjis("ＭＳ Ｐゴシック")};
    for (const std::string& text : texts) {
        QStringDecoder alone("windows-31j");
        EXPECT_EQ(tk::fromCp932(text), alone.decode(QByteArrayView(text.data(), text.size())))
            << text;
    }

    bool ok = true;
    EXPECT_EQ(tk::toCp932(QStringLiteral("a\U0001F600b"), &ok), "a?b");
    EXPECT_FALSE(ok);
    EXPECT_EQ(tk::toCp932(QStringLiteral("c"), &ok), "c");
    EXPECT_TRUE(ok);
    // Half a character beyond the first 65,536 is no character either.
    EXPECT_EQ(tk::toCp932(QString(QChar(0xD83D)) + u'd', &ok), "?d");
    EXPECT_FALSE(ok);
}

// The program's tables against the system's converter: every text of one and two bytes,
// and every character of the first 65,536.
TEST(Cp932, ConvertsAsTheSystemsConverter) {
    QStringDecoder decoder("windows-31j");
    ASSERT_TRUE(decoder.isValid());
    int differences = 0;
    for (int first = 0; first < 256; ++first) {
        for (int second = -1; second < 256; ++second) {
            std::string bytes(1, char(first));
            if (second >= 0) bytes += char(second);
            decoder.resetState();
            const QString expected = decoder.decode(QByteArrayView(bytes.data(), bytes.size()));
            if (tk::fromCp932(bytes) != expected && ++differences < 5)
                ADD_FAILURE() << "decoding " << QByteArray::fromStdString(bytes).toHex(' ').data();
        }
    }
    for (int unit = 0; unit < 0x10000; ++unit) {
        if (QChar::isSurrogate(char32_t(unit))) continue;
        const QString text{QChar(char16_t(unit))};
        QStringEncoder encoder("windows-31j"); // a fresh one: its error mark stays set
        const QByteArray expected = encoder.encode(text);
        bool held = false;
        const std::string bytes = tk::toCp932(text, &held);
        const bool same = held ? !encoder.hasError() && bytes == expected.toStdString()
                               : encoder.hasError() && bytes == "?";
        if (!same && ++differences < 5) ADD_FAILURE() << "encoding U+" << std::hex << unit;
    }
    EXPECT_EQ(differences, 0);
}
