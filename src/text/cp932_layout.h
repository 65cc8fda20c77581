// The shape of CP932 text: which bytes open a two-byte character and which may follow
// them, and the layout of the program's conversion tables (made when the program is built,
// see tools/cp932_tables.cpp).
#pragma once

#include <cstdint>

namespace tk {

// True when byte `b` opens a double-byte CP932 character.
constexpr bool isLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// True when byte `b` may be the second byte of a double-byte character.
constexpr bool isTrailByte(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

namespace cp932 {

constexpr int kLeadCount = (0x9F - 0x81 + 1) + (0xFC - 0xE0 + 1);
constexpr int kFirstTrail = 0x40;
constexpr int kLastTrail = 0xFC;
constexpr int kTrailSpan = kLastTrail - kFirstTrail + 1;

// The place of lead byte `lead` among the lead bytes.
constexpr int leadIndex(unsigned char lead) {
    return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + (0x9F - 0x81 + 1);
}

// A code that no character has: CP932 cannot hold the character.
constexpr std::uint16_t kUnheld = 0xFFFF;
// A table entry that no conversion reads.
constexpr char16_t kUnheldUnit = 0xFFFF;

} // namespace cp932
} // namespace tk
