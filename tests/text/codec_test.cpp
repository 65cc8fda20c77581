// CP932 text as the program's tables convert it, against the system's converter.
#include "text/codec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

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
