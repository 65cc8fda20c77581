// A label's component stream: the bytes the toolkit wrote, every form its writers of
// different ages used, and damaged streams.
#include "test_bytes.h"
#include "text/codec.h"
#include "toolkit/componentstream.h"
#include "toolkit/errors.h"

#include <gtest/gtest.h>

using tk::LabelProperties;

using namespace test_bytes;

namespace {

// Kept as Shift-JIS bytes, the form `LabelProperties` holds. The read cases that supply the name
// in another encoding must come back to exactly these bytes.
const std::string kFaceName = tk::sjis("MS Pゴシック");

// The properties that `kExample` encodes. The write test compares against those bytes, and the
// read cases start from this value, so a change here has to go together with a change of
// `kExample`.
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

// Compares whole streams, so the order of the properties, the type chosen for each value and the
// closing bytes are all fixed, not just the values.
TEST(ComponentStream, WritesTheLabelAsTheToolkitDid) {
    EXPECT_EQ(tk::writeLabelStream("TLabel", "Lbl_eibun", example()), kExample);
}

// Each case splices one variation into `kExample` and states how the result differs from
// `example()`. The integers are little-endian: `04 08 00 00 80` is 0x80000008, which must read as
// `clWindowText`, and `03 80 00` is 128, the Shift-JIS character set. The owned label sets its own
// Left to 5, which must not replace the outer label's 0. In the edit box case, `replace(4, 7,
// ...)` skips the four signature bytes and swaps the length byte and six letters of `TLabel`.
TEST(ComponentStream, ReadsWhatEachAgeOfWriterWrote) {
    const std::string nameAs = shortString("Font.Name");
    struct Case {
        const char* what;
        std::string stream;
        // Edits the expected properties. Left empty, it means the variant must read exactly as
        // `example()`.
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
        {"a form's stream", replaced(kExample, shortString("TLabel"), shortString("TForm")), {}},
        {"an edit box owning a label",
         withOwned(shortString("TLabel") + shortString("Inner") + shortString("Left") +
                   hex("02 05 00 00"))
             .replace(4, 7, shortString("TEdit")),
         {}},
        {"a text longer than a label shows, in a property a label does not have",
         withProperties(shortString("Hint") + hex("0C") + withLength32(std::string(5000, 'h'))),
         {}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so one case's difference does not carry over into the next.
        LabelProperties expected = example();
        // Calling an empty `std::function` throws, hence the test before the call.
        if (c.differs) c.differs(expected);
        // A stream the reader refuses is recorded with the case's name and the reader's own
        // message, and the remaining cases still run.
        try {
            EXPECT_EQ(tk::readLabelStream(c.stream), expected) << c.what;
        } catch (const tk::Error& error) {
            ADD_FAILURE() << c.what << ": " << error.message().toStdString();
        }
    }
}

// Checks the writer and reader against each other on values the example does not reach: sizes at
// the edges of the integer widths, long text, colours with and without names, and a label with
// nothing set.
TEST(ComponentStream, WrittenPropertiesReadBackUnchanged) {
    LabelProperties everything;
    everything.left = -5;
    everything.top = 30000;
    everything.width = 300;
    // One signed byte ends at 127, so 129 needs a wider integer. Written as a single byte it would
    // come back as -127.
    everything.height = 129;
    everything.alignment = tk::Alignment::Right;
    everything.autoSize = true;
    everything.caption = tk::sjis("日本語の文です。");
    everything.fontCharset = 77;
    everything.fontColor = 0x00123456;
    // The largest value a signed byte holds; `unnamed` below uses the smallest, -128.
    everything.fontHeight = 127;
    everything.fontName = tk::sjis("ＭＳ 明朝");
    everything.fontStyle = tk::FontStyle{true, true, true, true};
    everything.fontPitch = tk::Pitch::Fixed;
    everything.parentFont = true;
    everything.transparent = false;
    everything.visible = true;

    LabelProperties unnamed;
    // A short string has a one-byte length and so ends at 255 bytes.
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

    // The outermost values that must still be accepted. `RejectsDamagedStreams` has the other side
    // for several of them: a caption of 4097 bytes, a font height of 2049 pixels, a height of -1.
    LabelProperties limits;
    limits.left = -32768;
    limits.top = 32767;
    limits.width = 32767;
    limits.height = 0;
    limits.fontHeight = -2048;
    limits.caption = std::string(4096, 'a');
    // In Shift-JIS this is 2048 + 2 * 2 = 2052 bytes. In UTF-16 it is 2050 units in 4100 bytes, so
    // a limit of 4096 counted in UTF-16 bytes instead of units would refuse it.
    limits.fontName = tk::sjis(std::string(2048, 'x').append("明朝"));

    for (const LabelProperties& properties :
         {everything, unnamed, named, limits, LabelProperties{}}) {
        const std::string stream = tk::writeLabelStream("TLabel", "Lbl_eibun", properties);
        // The stream is binary, so a failure prints it with its unprintable bytes escaped.
        EXPECT_EQ(tk::readLabelStream(stream), properties) << ::testing::PrintToString(stream);
    }
}

// Each case damages one thing in an otherwise good stream, so the refusal can be traced to that
// damage.
TEST(ComponentStream, RejectsDamagedStreams) {
    // Replaces the type byte and the value together, so a case can also choose the integer's
    // width: `03 01 08` is the two-byte integer 0x0801, 2049.
    auto fontHeight = [](const std::string& value) {
        return replaced(kExample, kHeightProperty, shortString("Font.Height") + value);
    };
    // The replaced `06 06` is the short string's type byte and its length, the six letters of
    // "Hello.".
    auto caption = [](const std::string& value) {
        return replaced(kExample, shortString("Caption") + hex("06 06") + "Hello.",
                        shortString("Caption") + value);
    };
    // Each turn wraps the list in one more opening `01` and closing `00`. The 40 levels are
    // balanced and take only 80 bytes, so it is the depth that must be refused, not a missing end.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep = hex("01") + deep + hex("00");
    // Several values are chosen to look valid after careless arithmetic. The eight-byte Left is
    // 2^32, whose low 32 bits are 0, a good position. The caption in UTF-16 has 8194 bytes, but
    // its length field counts units, so it is overwritten with `01 10 00 00`, 4097.
    struct Case {
        const char* what;
        std::string stream;
    } cases[] = {
        {"empty", ""},
        {"wrong signature", replaced(kExample, "TPF0", "TPF1")},
        {"text file", "Lbl_eibun.Font.Name = 'MS Pgothic'\r\n"},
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
        {"font height of -2^31", fontHeight(hex("04 00 00 00 80"))},
        {"font height of 2049 pixels", fontHeight(hex("03 01 08"))},
        {"left of -2^31", replaced(kExample, shortString("Left") + hex("02 00"),
                                   shortString("Left") + hex("04 00 00 00 80"))},
        {"top near 2^31", replaced(kExample, shortString("Top") + hex("03 D2 00"),
                                   shortString("Top") + hex("04 FF FF FF 7F"))},
        {"width near 2^31", replaced(kExample, shortString("Width") + hex("03 20 03"),
                                     shortString("Width") + hex("04 F0 FF FF 7F"))},
        {"negative height", replaced(kExample, shortString("Height") + hex("02 1E"),
                                     shortString("Height") + hex("02 FF"))},
        {"caption of 64 MiB", caption(hex("0C") + withLength32(std::string(64 << 20, 'a')))},
        {"caption of 4097 bytes", caption(hex("0C") + withLength32(std::string(4097, 'a')))},
        {"caption of 4097 UTF-16 units",
         caption(hex("12") +
                 withLength32(std::string(8194, 'a')).replace(0, 4, hex("01 10 00 00")))},
        {"face name of 4097 UTF-8 bytes",
         replaced(kExample, kNameAsWString, hex("14") + withLength32(std::string(4097, 'a')))},
    };
    // Only `tk::Error` passes; an exception of another type, such as a failed allocation or a
    // string index out of range, fails the case.
    for (const Case& c : cases)
        EXPECT_THROW(tk::readLabelStream(c.stream), tk::Error) << c.what;
    // Tries each proper prefix, from nothing to one byte short. A cut between two properties must
    // fail as well, because the bytes that close the lists are then absent.
    for (std::size_t size = 0; size < kExample.size(); ++size)
        EXPECT_THROW(tk::readLabelStream(kExample.substr(0, size)), tk::Error) << "cut at " << size;
}

// These names do not survive a trip from Shift-JIS to UTF-16 and back: `ED 40`, for one, would
// return as `FA 5C`. The test leaves open which form the writer picks and asks only that the same
// bytes return.
TEST(ComponentStream, FaceNamesThatUtf16WouldChangeComeBackByteForByte) {
    const std::string gothic = tk::sjis("ゴシック");
    const std::string names[] = {
        "\xED\x40" + gothic, // NEC-selected IBM extension, also at FA 5C
        "\x87\x9A" + gothic, // NEC special character, also at 81 E6
        "\xEE\xEF" + gothic, // small roman one, also at FA 40
        "\xFA\x54" + gothic, // IBM extension of the sign at 81 CA
        "\x85\x40" + gothic, // no character
        gothic + "\x82",     // a lead byte without its trail byte
        "\xA0\xFD" + gothic, // single bytes without a character
    };
    for (const std::string& name : names) {
        // The name sits among the example's other properties, so a wrong length for it would also
        // upset the reading of what follows.
        LabelProperties properties = example();
        properties.fontName = name;
        const std::string stream = tk::writeLabelStream("TLabel", "Lbl_eibun", properties);
        EXPECT_EQ(tk::readLabelStream(stream).fontName, name) << ::testing::PrintToString(name);
    }
}
