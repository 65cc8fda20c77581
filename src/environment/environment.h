// The values the program takes from its environment. Each is read through one of the readers
// here, with the range it accepts. A value that is set but outside its range is ignored: one
// line on standard error names the variable and what it must hold, and the variable is removed
// from the environment, so that neither Qt, which reads some of these variables itself, nor a
// program started from this one meets it. An empty value counts as unset.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumina::environment {

// The numbers a variable accepts, both ends included; `whole` accepts whole numbers alone.
struct Range {
    double low;
    double high;
    bool whole = false;
};

// One factor of a list of screens' scales: the screen it is for (empty: by position) and
// the factor.
struct ScreenScale {
    std::string screen;
    double factor;
    friend bool operator==(const ScreenScale&, const ScreenScale&) = default;
};

// The longest text and path a variable may hold.
constexpr std::size_t kLongestText = 4096;

// The shapes, read off a value's bytes: nothing when the value is not of the shape or
// outside the range.
// A number in decimal notation ("1.5", "2e0"), nothing before or after it.
std::optional<double> parseNumber(std::string_view value, Range range);
// Factors ("1.5") or screens' factors ("HDMI-1=1.5"), separated by ";", each in `range`;
// at least one.
std::optional<std::vector<ScreenScale>> parseScreenScales(std::string_view value, Range range);
// Text of at most kLongestText bytes without control characters.
std::optional<std::string> parseText(std::string_view value);
// An absolute path shorter than kLongestText bytes.
std::optional<std::string> parsePath(std::string_view value);

// The readers: the variable `name`, when it is set, not empty and of its shape.
std::optional<double> number(const char* name, Range range);
std::optional<std::vector<ScreenScale>> screenScales(const char* name, Range range);
std::optional<std::string> text(const char* name);
std::optional<std::string> path(const char* name);

// The scale factors the program and Qt accept from QT_SCALE_FACTOR and
// QT_SCREEN_SCALE_FACTORS: from half size to eight times, as far as desktops go.
constexpr Range kScaleFactors{0.5, 8};

} // namespace lumina::environment
