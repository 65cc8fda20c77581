/*
 * Turns environment variables into checked numbers, scale lists, texts and paths. Each public
 * reader hands read() a parser and a Japanese phrase for the accepted form; when the parser
 * returns nothing, read() prints that phrase and unsets the variable. The parsers never touch the
 * environment, and the list parser is built on the number and text parsers. A refusal changes the
 * whole process's environment, so a reader protects other users of a variable only when it runs
 * before them.
 */
#include "environment/environment.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace lumina::environment {

namespace {

// The value of `name` as `parse` reads it; a value it refuses is reported, in the words of
// `expected`, and removed.
template <typename Value>
std::optional<Value> read(const char* name,
                          const std::function<std::optional<Value>(std::string_view)>& parse,
                          const std::string& expected) {
    const char* const value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    std::optional<Value> parsed = parse(value);
    if (!parsed) {
        std::fprintf(stderr, "lumina: 環境変数 %s の値を無視します。%sにしてください。\n", name,
                     expected.c_str());
        unsetenv(name);
    }
    return parsed;
}

std::string describe(double number) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", number);
    return text;
}

std::string described(Range range) {
    return describe(range.low) + " から " + describe(range.high) + " までの" +
           (range.whole ? "整数" : "数");
}

} // namespace

std::optional<double> parseNumber(std::string_view value, Range range) {
    double number = 0;
    // Stops at the first character that is no part of a number, so "1.5x" leaves `end` short of
    // the value's end and is refused; leading blanks and "+" are refused too.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    // Also refuses "nan", which no comparison holds for.
    if (!(number >= range.low && number <= range.high)) return std::nullopt;
    // Comes after the range check, since casting a double that long long cannot hold is undefined;
    // 2.5 becomes 2 and is refused.
    if (range.whole && number != double(static_cast<long long>(number))) return std::nullopt;
    return number;
}

std::optional<std::vector<ScreenScale>> parseScreenScales(std::string_view value, Range range) {
    std::vector<ScreenScale> scales;
    std::size_t start = 0;
    while (start <= value.size()) {
        // With no further ";" the entry runs to the end, and `start` then passes the size and ends
        // the loop: "HDMI-1=1.5;2" gives entries at 0 and 11, then 13 exceeds 12.
        const std::size_t end = std::min(value.find(';', start), value.size());
        const std::string_view entry = value.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) continue; // desktops end the list with ";"
        // The last "=" divides, so a screen's name may itself hold one: "A=B=2" is screen "A=B" at
        // 2.
        const std::size_t equals = entry.rfind('=');
        const std::string_view screen =
            equals == std::string_view::npos ? std::string_view() : entry.substr(0, equals);
        const std::optional<double> factor =
            parseNumber(equals == std::string_view::npos ? entry : entry.substr(equals + 1), range);
        // One bad entry refuses the whole list.
        if (!factor || !parseText(screen)) return std::nullopt;
        scales.push_back({std::string(screen), *factor});
    }
    if (scales.empty()) return std::nullopt;
    return scales;
}

std::optional<std::string> parseText(std::string_view value) {
    if (value.size() > kLongestText) return std::nullopt;
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
    // would be refused.
    for (const char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> parsePath(std::string_view value) {
    if (value.empty() || value.front() != '/' || value.size() >= kLongestText) return std::nullopt;
    return std::string(value);
}

std::optional<double> number(const char* name, Range range) {
    return read<double>(
        name, [range](std::string_view value) { return parseNumber(value, range); },
        described(range));
}

std::optional<std::vector<ScreenScale>> screenScales(const char* name, Range range) {
    return read<std::vector<ScreenScale>>(
        name, [range](std::string_view value) { return parseScreenScales(value, range); },
        "「画面の名前=倍率」か倍率を ; で区切って並べたもの（倍率は " + described(range) + "）");
}

std::optional<std::string> text(const char* name) {
    return read<std::string>(name, parseText,
                             std::to_string(kLongestText) + " バイトまでの、制御文字のない文字列");
}

std::optional<std::string> path(const char* name) {
    return read<std::string>(name, parsePath,
                             std::to_string(kLongestText - 1) + " バイトまでの絶対パス");
}

} // namespace lumina::environment
