// Writes the program's CP932 tables as C++ (see text/codec.cpp), read off the system's
// own windows-31j converter when the program is built, so that the program converts texts
// exactly as that converter does without opening it at run time. Stops with an error when
// the converter is missing or behaves in a way the tables cannot hold.
#include "text/cp932_layout.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tk::cp932;
using tk::isLeadByte;
using tk::isTrailByte;

constexpr const char* kCodePage = "windows-31j";

// The one UTF-16 unit that `bytes` decode into, read by a fresh decoder.
char16_t decodedUnit(const QByteArray& bytes) {
    QStringDecoder decoder(kCodePage);
    if (!decoder.isValid()) throw std::runtime_error("the system has no windows-31j converter");
    const QString text = decoder.decode(bytes);
    if (text.size() != 1)
        throw std::runtime_error("bytes " + bytes.toHex(' ').toStdString() + " decode into " +
                                 std::to_string(text.size()) + " characters");
    return text.at(0).unicode();
}

// The code that `unit` encodes into, or kUnheld.
std::uint16_t encodedCode(char16_t unit) {
    QStringEncoder encoder(kCodePage);
    const QByteArray bytes = encoder.encode(QStringView(&unit, 1));
    if (encoder.hasError()) return kUnheld;
    if (bytes.size() == 1) return std::uint8_t(bytes[0]);
    if (bytes.size() == 2)
        return std::uint16_t(std::uint8_t(bytes[0]) << 8 | std::uint8_t(bytes[1]));
    throw std::runtime_error("a character encodes into " + std::to_string(bytes.size()) + " bytes");
}

std::string hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// `values` as the initialiser of a C++ array, sixteen to a line.
template <typename Values> std::string listed(const Values& values) {
    std::string out;
    int column = 0;
    for (const auto value : values) {
        out += hex(value) + ',';
        out += ++column % 16 == 0 ? '\n' : ' ';
    }
    return out;
}

std::string singleTable() {
    std::vector<char16_t> units;
    for (int byte = 0; byte < 256; ++byte)
        units.push_back(isLeadByte(std::uint8_t(byte)) ? kUnheldUnit
                                                       : decodedUnit(QByteArray(1, char(byte))));
    return "constexpr char16_t kSingle[256] = {\n" + listed(units) + "};\n";
}

// What a lead byte turns into when the byte after it cannot follow it; that byte is read
// again on its own.
std::string loneLead() {
    const QByteArray bytes("\x81 ", 2);
    QStringDecoder decoder(kCodePage);
    const QString text = decoder.decode(bytes);
    if (text.size() != 2 || text.at(1) != u' ')
        throw std::runtime_error("a lead byte before a blank decodes unexpectedly");
    return "constexpr char16_t kLoneLead = " + hex(text.at(0).unicode()) + ";\n";
}

std::string pairTable() {
    std::vector<char16_t> units;
    for (int lead = 0; lead < 256; ++lead) {
        if (!isLeadByte(std::uint8_t(lead))) continue;
        for (int trail = kFirstTrail; trail <= kLastTrail; ++trail) {
            const char bytes[] = {char(lead), char(trail)};
            units.push_back(isTrailByte(std::uint8_t(trail)) ? decodedUnit(QByteArray(bytes, 2))
                                                             : kUnheldUnit);
        }
    }
    return "constexpr char16_t kPairs[kLeadCount * kTrailSpan] = {\n" + listed(units) + "};\n";
}

// The codes by the character's high byte: a page of 256 for each high byte that has any,
// and the index of each high byte's page (0, an empty page, for those that have none).
std::string encodeTables() {
    std::vector<std::uint16_t> pages(256, kUnheld); // page 0: nothing held
    std::vector<std::uint16_t> index(256, 0);
    for (int high = 0; high < 256; ++high) {
        std::vector<std::uint16_t> page(256, kUnheld);
        bool any = false;
        for (int low = 0; low < 256; ++low) {
            const char16_t unit = char16_t(high << 8 | low);
            if (QChar::isSurrogate(unit)) continue;
            page[std::size_t(low)] = encodedCode(unit);
            any = any || page[std::size_t(low)] != kUnheld;
        }
        if (!any) continue;
        index[std::size_t(high)] = std::uint16_t(pages.size() / 256);
        pages.insert(pages.end(), page.begin(), page.end());
    }
    return "constexpr std::uint16_t kPageOf[256] = {\n" + listed(index) +
           "};\nconstexpr std::uint16_t kCodes[] = {\n" + listed(pages) + "};\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    try {
        const std::string source =
            "// Made when the program is built, by tools/cp932_tables. Do not edit.\n" +
            singleTable() + loneLead() + pairTable() + encodeTables();
        QFile out(QString::fromLocal8Bit(argv[1]));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(source.data(), qint64(source.size())) != qint64(source.size()) ||
            !out.flush())
            throw std::runtime_error("cannot write " + std::string(argv[1]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cp932_tables: %s\n", error.what());
        return 1;
    }
    return 0;
}
