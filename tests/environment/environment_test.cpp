// Each value the program takes from its environment is read with its range: a value outside
// it is ignored with one line on standard error and removed, so that Qt and the programs
// started from this one never meet it.
#include "environment/environment.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace lumina::environment;

// Both tests set or unset this one variable before every read, so a value left by an earlier case
// is never what a later one reads.
const char* const kName = "LUMINA_TEST_VALUE";
// The two numbers are the bounds. The true goes with the refusal of 120.5, which lies between them
// but is not whole, while 120 passes.
constexpr Range kResolutions{48, 144, true};

// What a reader made of a value, written out: the value it gives, or "-" for none.
using Reader = std::function<std::string()>;

// The %g format drops trailing zeros, so a value read from "2e0" is shown as "2" and 1.5 stays
// "1.5"; the table's expected strings rely on this.
std::string shown(const std::optional<double>& number) {
    if (!number) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%g", *number);
    return text;
}

// Joins the entries as name@factor with ";" between them. A factor given by position has an empty
// name, so "1;2" comes out as "@1;@2". An empty list would give "", which keeps it distinct from
// "-" for no list.
std::string shown(const std::optional<std::vector<ScreenScale>>& scales) {
    if (!scales) return "-";
    std::string text;
    for (const auto& [screen, factor] : *scales)
        text += (text.empty() ? "" : ";") + screen + "@" + shown(factor);
    return text;
}

// A variable holding "-" itself would look the same as none, so no case may use that text.
std::string shown(const std::optional<std::string>& text) {
    return text ? *text : "-";
}

// Wrapping the calls as Reader hides their different return types, so one table can hold them all.
// The table keeps references to these objects, which live as long as the program.
const Reader scale = [] { return shown(number(kName, kScaleFactors)); };
const Reader resolution = [] { return shown(number(kName, kResolutions)); };
const Reader screens = [] { return shown(screenScales(kName, kScaleFactors)); };
const Reader anyText = [] { return shown(text(kName)); };
const Reader absolutePath = [] { return shown(path(kName)); };

TEST(EnvironmentValues, AValueOutsideItsRangeIsIgnoredWithOneLineAndRemoved) {
    // One character over the limit. With a limit of 10 this has 11 characters, and substr(1) in
    // the table cuts it to the 10 that are still accepted.
    const std::string longText(kLongestText + 1, 'a');
    // Slash included, this is exactly kLongestText long: a length that passes as text but is
    // expected to be refused as a path.
    const std::string longPath = "/" + std::string(kLongestText - 1, 'a');
    const struct {
        const char* what;
        const Reader& read;
        std::string value;
        std::string gives; // "-": ignored
    } cases[] = {
        {"a scale", scale, "1.5", "1.5"},
        {"a scale in exponent form", scale, "2e0", "2"},
        {"the smallest scale", scale, "0.5", "0.5"},
        {"the largest scale", scale, "8", "8"},
        {"a scale of 0", scale, "0", "-"},
        {"a negative scale", scale, "-1", "-"},
        {"a scale below half", scale, "0.49", "-"},
        {"a scale of 1e9", scale, "1e9", "-"},
        {"a scale of 1e300", scale, "1e300", "-"},
        {"a scale beyond a double", scale, "1e400", "-"},
        {"nan", scale, "nan", "-"},
        {"inf", scale, "inf", "-"},
        {"a scale with a word after it", scale, "2x", "-"},
        {"a scale with a space before it", scale, " 2", "-"},
        {"hexadecimal", scale, "0x2", "-"},
        {"a resolution", resolution, "120", "120"},
        {"a resolution of 99999", resolution, "99999", "-"},
        {"a resolution that is not whole", resolution, "120.5", "-"},
        {"a resolution below half of 96", resolution, "47", "-"},
        {"a factor for every screen", screens, "1.5", "@1.5"},
        {"screens by name", screens, "HDMI-1=1.25;DP-2=2", "HDMI-1@1.25;DP-2@2"},
        {"factors by position", screens, "1;2", "@1;@2"},
        {"one factor of 0 among them", screens, "HDMI-1=1.25;DP-2=0", "-"},
        {"a screen without a factor", screens, "HDMI-1=", "-"},
        {"a list ending in ;, as desktops write it", screens, "eDP-1=2;DP-1=1.25;",
         "eDP-1@2;DP-1@1.25"},
        {"no factor at all", screens, ";", "-"},
        {"a display", anyText, ":0", ":0"},
        {"text with a control character", anyText, "wayland-0\x1b[2J", "-"},
        {"text of the longest length", anyText, longText.substr(1), longText.substr(1)},
        {"text too long", anyText, longText, "-"},
        {"a path", absolutePath, "/run/user/1000", "/run/user/1000"},
        {"a relative path", absolutePath, "run/user/1000", "-"},
        {"a path too long", absolutePath, longPath, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setenv(kName, c.value.c_str(), 1);
        // Capturing starts just before the read and must end in the same round, since only one
        // capture of standard error can be open at a time. The check between them is an EXPECT,
        // which does not leave the loop when it fails.
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.read(), c.gives);
        const std::string said = testing::internal::GetCapturedStderr();
        const char* const left = std::getenv(kName);
        if (c.gives == "-") {
            // The first and last place of the name agree when it occurs once, but also when it
            // does not occur at all; the next check is the one that demands it.
            EXPECT_EQ(said.find(kName), said.rfind(kName)) << said;
            EXPECT_NE(said.find("lumina: 環境変数 " + std::string(kName)), std::string::npos)
                << said;
            // The first line break must be the last character, which means exactly one line. For
            // empty output both sides wrap to npos and agree, so this check too leans on the one
            // before.
            EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
            EXPECT_EQ(left, nullptr) << "removed";
        } else {
            EXPECT_EQ(said, "");
            // The null test comes first because comparing a null pointer with a string is
            // undefined.
            EXPECT_TRUE(left && left == c.value) << "kept as it was";
        }
    }
}

TEST(EnvironmentValues, UnsetOrEmptyIsNothingAndSaysNothing) {
    for (const Reader* read : {&scale, &screens, &anyText, &absolutePath}) {
        // The first pass reads the variable unset, the second set but empty; both must give
        // nothing and print nothing.
        for (const bool empty : {false, true}) {
            if (empty)
                setenv(kName, "", 1);
            else
                unsetenv(kName);
            testing::internal::CaptureStderr();
            EXPECT_EQ((*read)(), "-");
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        }
    }
}

} // namespace
