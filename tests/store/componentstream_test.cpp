// A label's component stream: the bytes the toolkit wrote, every form its writers of
// different ages used, and damaged streams.
#include "platform/codec.h"
#include "platform/componentstream.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

using tk::LabelProperties;

namespace {

std::string hex(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' || text[i] == '\n') continue;
        bytes += char(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
        ++i;
    }
    return bytes;
}

std::string shortString(std::string_view text) {
    return char(text.size()) + std::string(text);
}

std::string withLength32(std::string_view bytes) {
    const auto n = std::uint32_t(bytes.size());
    return std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)} + std::string(bytes);
}

// A stream with one part replaced; the part must be there.
std::string replaced(std::string stream, const std::string& part, const std::string& by) {
    const std::size_t at = stream.find(part);
    if (at == std::string::npos) throw std::logic_error("part not in stream");
    return stream.replace(at, part.size(), by);
}

// The label of the format's worked example: Lbl_eibun at 0, 210, 800 x 30, centred, not
// auto-sized, caption "Hello.", the standard English font, transparent, hidden.
const std::string kExample = hex(R"(
    54 50 46 30
    06 54 4C 61 62 65 6C
    09 4C 62 6C 5F 65 69 62 75 6E
    04 4C 65 66 74 02 00
    03 54 6F 70 03 D2 00
    05 57 69 64 74 68 03 20 03
    06 48 65 69 67 68 74 02 1E
    09 41 6C 69 67 6E 6D 65 6E 74 07 08 74 61 43 65 6E 74 65 72
    08 41 75 74 6F 53 69 7A 65 08
    07 43 61 70 74 69 6F 6E 06 06 48 65 6C 6C 6F 2E
    0C 46 6F 6E 74 2E 43 68 61 72 73 65 74 07 10 53 48 49 46 54 4A 49 53 5F 43 48 41 52 53 45 54
    0A 46 6F 6E 74 2E 43 6F 6C 6F 72 02 78
    0B 46 6F 6E 74 2E 48 65 69 67 68 74 02 E8
    09 46 6F 6E 74 2E 4E 61 6D 65 12 08 00 00 00 4D 00 53 00 20 00 50 00 B4 30 B7 30 C3 30 AF 30
    0A 46 6F 6E 74 2E 53 74 79 6C 65 0B 06 66 73 42 6F 6C 64 00
    0A 50 61 72 65 6E 74 46 6F 6E 74 08
    0B 54 72 61 6E 73 70 61 72 65 6E 74 09
    07 56 69 73 69 62 6C 65 08
    00 00)");

const std::string kFaceName = tk::sjis("MS Pゴシック");
const std::string kNameAsWString =
    hex("12 08 00 00 00 4D 00 53 00 20 00 50 00 B4 30 B7 30 C3 30 AF 30");
const std::string kColourProperty = shortString("Font.Color") + hex("02 78");
const std::string kCharsetValue = hex("07") + shortString("SHIFTJIS_CHARSET");

// The example with more properties after its own, or with a component it owns.
std::string withProperties(const std::string& more) {
    return kExample.substr(0, kExample.size() - 2) + more + hex("00 00");
}
std::string withOwned(const std::string& component) {
    return kExample.substr(0, kExample.size() - 1) + component + hex("00");
}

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

// A property of a kind no label has, of every value type that can be sized.
std::string unknownProperties() {
    auto property = [](std::string_view name, const std::string& value) {
        return shortString(name) + value;
    };
    return property("Layout", hex("07") + shortString("tlCenter")) +
           property("WordWrap", hex("09")) + property("Tag", hex("13 01 02 03 04 05 06 07 08")) +
           property("Hint", hex("00")) + property("PopupMenu", hex("0D")) +
           property("Items", hex("01 02 05 06 01 41 01 03 00 01 00 00")) +
           property("Ratio", hex("05 00 00 00 00 00 00 00 80 FF 3F")) +
           property("Data", hex("0A 03 00 00 00 01 02 03")) +
           property("Anchors", hex("0B 06") + "akLeft" + hex("05") + "akTop" + hex("00")) +
           property("Opacity", hex("0F 00 00 80 3F")) +
           property("Price", hex("10 01 02 03 04 05 06 07 08")) +
           property("When", hex("11 00 00 00 00 00 00 F0 3F")) +
           property("Columns", hex("0E 02 00 01") + shortString("Width") + hex("02 10 00 01") +
                                   shortString("Title") + hex("06 01 41 00 00")) +
           property("HelpKeyword", hex("12 01 00 00 00 42 30")) +
           property("StyleName", hex("14 03 00 00 00 E3 81 82")) +
           property("LongText", hex("0C 02 00 00 00 41 42")) +
           property("Left2", hex("04 01 00 00 00"));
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
