/*
 * Converts in both directions by table lookup, with no state between calls. Decoding walks the
 * bytes and picks a single-byte or a pair entry. Encoding looks up each UTF-16 unit and writes one
 * or two bytes, and the exactness check runs one after the other.
 */
#include "text/codec.h"

namespace tk {

namespace {
using namespace cp932;
#include "cp932_tables.inc"

// Pairs lie lead by lead, 189 trail places each: E0 40 has lead index 31, so its entry is 31 * 189
// + 0 = 5859. Both bytes must have passed isLeadByte and isTrailByte, or the index leaves its row.
char16_t pairUnit(unsigned char lead, unsigned char trail) {
    return kPairs[leadIndex(lead) * kTrailSpan + (trail - kFirstTrail)];
}

// The high byte picks a page of 256 codes and the low byte the code in it: U+3042 reads entry 0x42
// of page kPageOf[0x30].
std::uint16_t codeOf(char16_t unit) {
    return kCodes[kPageOf[unit >> 8] * 256 + (unit & 0xFF)];
}
} // namespace

QString fromCp932(std::string_view bytes) {
    QString text;
    // No byte yields more than one unit, so the byte count is enough room.
    text.reserve(qsizetype(bytes.size()));
    for (std::size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (!isLeadByte(byte)) {
            text += QChar(kSingle[byte]);
            ++at;
        } else if (at + 1 == bytes.size()) {
            break; // half a character at the end holds nothing
        } else if (const auto next = static_cast<unsigned char>(bytes[at + 1]);
                   !isTrailByte(next)) {
            text += QChar(kLoneLead);
            ++at; // the next byte stands on its own
        } else {
            text += QChar(pairUnit(byte, next));
            at += 2;
        }
    }
    return text;
}

std::string toCp932(const QString& text, bool* ok) {
    std::string bytes;
    bytes.reserve(std::size_t(text.size()) * 2);
    bool allHeld = true;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t unit = text.at(at).unicode();
        // A character beyond the first 65,536 is two units and one '?'.
        if (QChar::isHighSurrogate(unit) && at + 1 < text.size() &&
            text.at(at + 1).isLowSurrogate())
            ++at;
        // For a surrogate pair `unit` is still the high half, so the pair, like a lone half, takes
        // the '?' branch.
        const std::uint16_t code = QChar::isSurrogate(unit) ? kUnheld : codeOf(unit);
        if (code == kUnheld) {
            allHeld = false;
            bytes += '?';
        } else {
            if (code > 0xFF) bytes += char(code >> 8);
            bytes += char(code & 0xFF);
        }
    }
    if (ok) *ok = allHeld;
    return bytes;
}

bool heldByCp932(const QString& text) {
    bool ok = false;
    const std::string bytes = toCp932(text, &ok);
    // The way back is needed because a character may have a code that decodes to a different
    // character.
    return ok && fromCp932(bytes) == text;
}

std::string sjis(std::string_view utf8) {
    return toCp932(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

} // namespace tk
