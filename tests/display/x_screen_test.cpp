// The desktop's resolution for text, read from the resource database and from XSETTINGS as
// Qt's X11 platform reads them: the same bytes must give the same resolution, or the program
// would choose its scale for a screen Qt does not show.
#include "display/x_screen.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using lumina::display::resourceDotsPerInch;
using lumina::display::settingsDotsPerInch;

// Where several Xft.dpi lines hold a number the last one counts, and a later one that holds none
// leaves the earlier value: 96 and then "large" gives 96. The *dpi line is passed over. A written
// 0 comes back as 0, distinct from nullopt for no usable line.
TEST(ResourceDotsPerInch, TakesTheLastXftDpiLineWithATab) {
    const struct {
        const char* resources;
        std::optional<int> dotsPerInch;
    } cases[] = {
        {"", std::nullopt},
        {"Xft.dpi:\t192\n", 192},
        {"Xft.antialias:\t1\n*dpi:\t200\nXft.dpi:\t144\nXft.rgba:\trgb\n", 144},
        {"Xft.dpi:\t120\nXft.dpi:\t192", 192},
        {"Xft.dpi:\t230.4\n", 230}, // written with a fraction by some desktops
        {"Xft.dpi:\t96\nXft.dpi:\tlarge\n", 96},
        {"Xft.dpi: 192\n", std::nullopt}, // xrdb writes a tab; Qt looks for one
        {"Xft.dpi:\t0\n", 0},
    };
    for (const auto& [resources, dotsPerInch] : cases)
        EXPECT_EQ(resourceDotsPerInch(resources), dotsPerInch) << resources;
}

// One setting of an XSETTINGS property: an integer, a text or a colour.
struct Setting {
    int type;
    std::string name;
    // Decides between entries of one name: in the cases below the later entry counts only when its
    // serial is higher.
    std::int32_t serial;
    std::int32_t integer = 0;
    std::string text = {};
};

// Lays out a 12-byte header and then the settings in the order given. `cutTo` shortens the
// finished bytes, so the counts and lengths inside still describe the whole property.
std::string settingsProperty(bool mostFirst, const std::vector<Setting>& settings,
                             std::size_t cutTo = std::string::npos) {
    std::string bytes;
    const auto number = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += char(value >> (8 * (mostFirst ? size - 1 - i : i)));
    };
    // The length written before a text is its unpadded size; zeros then fill it up to a multiple
    // of four. "Xft/DPI" has 7 bytes and gets one zero, and the outer % 4 keeps a text of 8 from
    // getting four.
    const auto padded = [&](const std::string& text) {
        bytes += text;
        bytes.append((4 - text.size() % 4) % 4, '\0');
    };
    bytes += char(mostFirst ? 1 : 0);
    bytes.append(3, '\0');
    number(7, 4); // the manager's serial
    number(std::uint32_t(settings.size()), 4);
    for (const Setting& setting : settings) {
        bytes += char(setting.type);
        bytes += '\0';
        number(std::uint32_t(setting.name.size()), 2);
        padded(setting.name);
        number(std::uint32_t(setting.serial), 4);
        if (setting.type == 0) number(std::uint32_t(setting.integer), 4);
        if (setting.type == 1) {
            number(std::uint32_t(setting.text.size()), 4);
            padded(setting.text);
        }
        // The colour's eight bytes are not checked themselves, but a reader must step over exactly
        // that many to find the next entry.
        if (setting.type == 2) number(0, 4), number(0xffff, 4);
    }
    return bytes.substr(0, cutTo);
}

TEST(SettingsDotsPerInch, TakesXftDpiInEitherByteOrderPastOtherSettings) {
    const Setting dpi192{0, "Xft/DPI", 0, 192 * 1024};
    const Setting theme{1, "Net/ThemeName", 0, 0, "Adwaita"};
    const Setting colour{2, "Gtk/Colour", 0};
    // Values count 1024ths of a dot and the remainder is dropped: 147456 + 1023 is one short of
    // 145 * 1024, so it gives 144. In the cut case the header takes 12 bytes and the theme 36, so
    // 52 leaves four bytes of the DPI entry, ending before its name and value.
    const struct {
        const char* name;
        std::string property;
        std::optional<int> dotsPerInch;
    } cases[] = {
        {"least significant first", settingsProperty(false, {dpi192}), 192},
        {"most significant first", settingsProperty(true, {dpi192}), 192},
        {"after a text and a colour", settingsProperty(true, {theme, colour, dpi192}), 192},
        {"in 1024ths, cut down", settingsProperty(false, {{0, "Xft/DPI", 0, 147456 + 1023}}), 144},
        {"below one dot", settingsProperty(false, {{0, "Xft/DPI", 0, 1000}}), 0},
        {"a later entry with a later serial",
         settingsProperty(false, {dpi192, {0, "Xft/DPI", 3, 96 * 1024}}), 96},
        {"a later entry with no later serial",
         settingsProperty(false, {{0, "Xft/DPI", 3, 192 * 1024}, {0, "Xft/DPI", 3, 96 * 1024}}),
         192},
        {"not among them", settingsProperty(false, {theme, colour}), std::nullopt},
        {"its value cut off", settingsProperty(false, {theme, dpi192}, 52), std::nullopt},
        {"no settings", "", std::nullopt},
        {"an unknown byte order", "\x02" + settingsProperty(false, {dpi192}).substr(1),
         std::nullopt},
    };
    for (const auto& [name, property, dotsPerInch] : cases)
        EXPECT_EQ(settingsDotsPerInch(property), dotsPerInch) << name;
}

} // namespace
