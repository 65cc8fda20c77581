// A label's component stream: the bytes the toolkit wrote, every form its writers of
// different ages used, and damaged streams.
#include "platform/codec.h"
#include "platform/componentstream.h"
#include "platform/errors.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

using tk::LabelProperties;

using namespace test_bytes;

namespace {

const std::string kFaceName = tk::sjis("MS Pゴシック");

LabelProperties example() {
    LabelProperties p;
    p.left = 0;
    p.top = 210;
    p.width = 800;
    p.height = 30;
    p.alignment = tk::Alignment::Center;
    p.autoSize = false;
    p.caption = "Hello.";
    p.fontCharset = tk::charset::ShiftJis;
    p.fontColor = tk::rgb(120, 0, 0);
    p.fontHeight = -24;
    p.fontName = kFaceName;
    p.fontStyle = tk::FontStyle{.bold = true};
    p.parentFont = false;
    p.transparent = true;
    p.visible = false;
    return p;
}

} // namespace

TEST(ComponentStream, WritesTheLabelAsTheToolkitDid) {
    EXPECT_EQ(tk::writeLabelStream("TLabel", "Lbl_eibun", example()), kExample);
}

TEST(ComponentStream, ReadsWhatEachAgeOfWriterWrote) {
    const std::string nameAs = shortString("Font.Name");
    struct Case {
        const char* what;
        std::string stream;
        std::function<void(LabelProperties&)> differs;
    } cases[] = {
        {"WString face name", kExample, {}},
        {"String face name",
         replaced(kExample, kNameAsWString, hex("06") + shortString(kFaceName)),
         {}},
        {"LString face name",
         replaced(kExample, kNameAsWString, hex("0C") + withLength32(kFaceName)),
         {}},
        {"UTF8String face name",
         replaced(kExample, kNameAsWString, hex("14") + withLength32("MS Pゴシック")),
         {}},
        {"colour by name",
         replaced(kExample, kColourProperty,
                  shortString("Font.Color") + hex("07") + shortString("clMaroon")),
         [](LabelProperties& p) { p.fontColor = tk::rgb(128, 0, 0); }},
        {"system colour as integer",
         replaced(kExample, kColourProperty, shortString("Font.Color") + hex("04 08 00 00 80")),
         [](LabelProperties& p) { p.fontColor = tk::clWindowText; }},
        {"character set as integer", replaced(kExample, kCharsetValue, hex("03 80 00")), {}},
        {"names in another case",
         replaced(replaced(kExample, kCharsetValue, hex("07") + shortString("shiftjis_charset")),
                  shortString("Caption"), shortString("caption")),
         {}},
        {"filer flags", replaced(kExample, "TPF0", "TPF0" + hex("F0")), {}},
        {"filer flags with a child position",
         replaced(kExample, "TPF0", "TPF0" + hex("F2 02 05")),
         {}},
        {"properties a label does not have", withProperties(unknownProperties()), {}},
        {"an owned component",
         withOwned(shortString("TLabel") + shortString("Inner") + shortString("Left") +
                   hex("02 05 00 00")),
         {}},
        {"a pitch",
         replaced(kExample, shortString("ParentFont"),
                  shortString("Font.Pitch") + hex("07") + shortString("fpFixed") +
                      shortString("ParentFont")),
         [](LabelProperties& p) { p.fontPitch = tk::Pitch::Fixed; }},
    };
    for (const Case& c : cases) {
        LabelProperties expected = example();
        if (c.differs) c.differs(expected);
        try {
            EXPECT_EQ(tk::readLabelStream(c.stream), expected) << c.what;
        } catch (const tk::Error& error) {
            ADD_FAILURE() << c.what << ": " << error.message().toStdString();
        }
    }
}

TEST(ComponentStream, WrittenPropertiesReadBackUnchanged) {
    LabelProperties everything;
    everything.left = -5;
    everything.top = 40000;
    everything.width = 300;
    everything.height = -129;
    everything.alignment = tk::Alignment::Right;
    everything.autoSize = true;
    everything.caption = tk::sjis("日本語の文です。");
    everything.fontCharset = 77;
    everything.fontColor = 0x00123456;
    everything.fontHeight = 127;
    everything.fontName = tk::sjis("ＭＳ 明朝");
    everything.fontStyle = tk::FontStyle{true, true, true, true};
    everything.fontPitch = tk::Pitch::Fixed;
    everything.parentFont = true;
    everything.transparent = false;
    everything.visible = true;

    LabelProperties unnamed;
    unnamed.caption = std::string(300, 'a'); // too long for a short string
    unnamed.fontCharset = 3;
    unnamed.fontColor = 0x80000019; // a system colour without a name
    unnamed.fontName = "Courier New";
    unnamed.fontHeight = -128;
    unnamed.fontStyle = tk::FontStyle{};
    unnamed.fontPitch = tk::Pitch::Variable;

    LabelProperties named;
    named.fontColor = tk::clBtnFace;
    named.fontCharset = 255;

    for (const LabelProperties& properties : {everything, unnamed, named, LabelProperties{}}) {
        const std::string stream = tk::writeLabelStream("TLabel", "Lbl_eibun", properties);
        EXPECT_EQ(tk::readLabelStream(stream), properties) << ::testing::PrintToString(stream);
    }
}

TEST(ComponentStream, RejectsDamagedStreams) {
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep = hex("01") + deep + hex("00");
    struct Case {
        const char* what;
        std::string stream;
    } cases[] = {
        {"empty", ""},
        {"wrong signature", replaced(kExample, "TPF0", "TPF1")},
        {"text file", "Lbl_eibun.Font.Name = 'MS Pgothic'\r\n"},
        {"another class", replaced(kExample, shortString("TLabel"), shortString("TEdit"))},
        {"unknown value type", withProperties(shortString("Glow") + hex("15 00"))},
        {"text where a number belongs", replaced(kExample, shortString("Left") + hex("02 00"),
                                                 shortString("Left") + hex("06 01 30"))},
        {"number out of range", replaced(kExample, shortString("Left") + hex("02 00"),
                                         shortString("Left") + hex("13 00 00 00 00 01 00 00 00"))},
        {"unknown alignment", replaced(kExample, shortString("taCenter"), shortString("taMiddle"))},
        {"unknown colour name",
         replaced(kExample, kColourProperty,
                  shortString("Font.Color") + hex("07") + shortString("clGlow"))},
        {"unknown style", replaced(kExample, shortString("fsBold"), shortString("fsGlow"))},
        {"collection item without its list",
         withProperties(shortString("Columns") + hex("0E 02 00 00 00"))},
        {"endless nesting", withProperties(shortString("Items") + deep)},
    };
    for (const Case& c : cases)
        EXPECT_THROW(tk::readLabelStream(c.stream), tk::Error) << c.what;
    for (std::size_t size = 0; size < kExample.size(); ++size)
        EXPECT_THROW(tk::readLabelStream(kExample.substr(0, size)), tk::Error) << "cut at " << size;
}
