// Test files built byte by byte: random bytes, and component streams as the toolkit's
// writers of different ages wrote them, independently of the program's own writer.
#pragma once

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace test_bytes {

inline std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& b : bytes)
        b = char(generator());
    return bytes;
}

// Bytes from hexadecimal pairs separated by blanks or line ends.
inline std::string hex(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' || text[i] == '\n') continue;
        bytes += char(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
        ++i;
    }
    return bytes;
}

inline std::string shortString(std::string_view text) {
    return char(text.size()) + std::string(text);
}

inline std::string withLength32(std::string_view bytes) {
    const auto n = std::uint32_t(bytes.size());
    return std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)} + std::string(bytes);
}

// A stream with its first occurrence of `part` replaced; the part must be there.
inline std::string replaced(std::string stream, const std::string& part, const std::string& by) {
    const std::size_t at = stream.find(part);
    if (at == std::string::npos) throw std::logic_error("part not in stream");
    return stream.replace(at, part.size(), by);
}

// The format's worked example: the label Lbl_eibun at 0, 210, 800 x 30, centred, not
// auto-sized, caption "Hello.", the standard English font (face name as WString),
// transparent, hidden.
inline const std::string kExample = hex(R"(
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

inline const std::string kNameAsWString =
    hex("12 08 00 00 00 4D 00 53 00 20 00 50 00 B4 30 B7 30 C3 30 AF 30");
inline const std::string kColourProperty = shortString("Font.Color") + hex("02 78");
inline const std::string kHeightProperty = shortString("Font.Height") + hex("02 E8");
inline const std::string kStyleProperty =
    shortString("Font.Style") + hex("0B") + shortString("fsBold") + hex("00");
inline const std::string kCharsetValue = hex("07") + shortString("SHIFTJIS_CHARSET");

// The example with more properties after its own, or with a component it owns.
inline std::string withProperties(const std::string& more) {
    return kExample.substr(0, kExample.size() - 2) + more + hex("00 00");
}
inline std::string withOwned(const std::string& component) {
    return kExample.substr(0, kExample.size() - 1) + component + hex("00");
}

// A property of a kind no label has, of every value type that can be sized.
inline std::string unknownProperties() {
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

} // namespace test_bytes
