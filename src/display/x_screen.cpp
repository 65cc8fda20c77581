/*
 * Reads the name, the free size and the resolution of the primary X monitor straight from the X
 * server, over a short connection of its own. readPrimaryXScreen() drives it: Xcb::open() finds
 * the library calls at run time, Display wraps one connection and its requests, and the two
 * parsers turn the desktop's settings and the root window's resources into dots per inch. The
 * settings come first and the resources only fill in for them. Without the libraries, a working
 * connection or RandR 1.5 the result is empty; a lesser gap, such as no work area, falls back to a
 * plainer value.
 */
#include "display/x_screen.h"

#include "environment/environment.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace lumina::display {

namespace {

// The result is a view into the caller's text, so it lives only as long as that text does.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A whole number, or else a decimal one rounded half away from zero (desktops have been seen
// to write the resolution with a fraction).
std::optional<int> dotsPerInchValue(std::string_view text) {
    text = trimmed(text);
    const char* end = text.data() + text.size();
    // The whole text must be used up: "96" ends here, while "96.5" stops at the point and goes on
    // to the decimal reading, which gives 97. Empty text fails both.
    int whole = 0;
    if (const auto [at, error] = std::from_chars(text.data(), end, whole);
        error == std::errc() && at == end)
        return whole;
    double number = 0;
    // The comparison is negated so that NaN is refused too; the bound keeps the rounded number
    // within an int.
    if (const auto [at, error] = std::from_chars(text.data(), end, number);
        error != std::errc() || at != end || !(std::abs(number) < 1e9))
        return std::nullopt;
    return int(std::lround(number));
}

// Reads the numbers of an XSETTINGS property in the byte order its first byte names.
class SettingsReader {
public:
    SettingsReader(std::string_view data, bool mostFirst) : data_(data), mostFirst_(mostFirst) {}
    // number() checks no bounds itself, so callers ask here first. After a position past the end
    // the answer is false for any size.
    bool has(std::size_t bytes) const { return at_ + bytes <= data_.size(); }
    std::uint32_t number(std::size_t bytes) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            const auto byte = std::uint32_t(static_cast<unsigned char>(data_[at_ + i]));
            // The bytes 1 and 2 give 258 with the most significant first, and 513 the other way
            // round.
            value |= mostFirst_ ? byte << (8 * (bytes - 1 - i)) : byte << (8 * i);
        }
        at_ += bytes;
        return value;
    }
    std::string_view text(std::size_t bytes) {
        const std::string_view value = data_.substr(at_, bytes);
        // Texts are padded to a multiple of four: one of 7 bytes moves the position by 8, but the
        // view returned holds only the 7.
        at_ += (bytes + 3) / 4 * 4;
        return value;
    }
    void skip(std::size_t bytes) { at_ += bytes; }

private:
    std::string_view data_;
    bool mostFirst_;
    std::size_t at_ = 0;
};

// The calls of the X client libraries the reading makes.
// clang-format off
#define LUMINA_XCB_CALLS(call) \
    call(xcb_connect) \
    call(xcb_connection_has_error) \
    call(xcb_disconnect) \
    call(xcb_get_setup) \
    call(xcb_setup_roots_iterator) \
    call(xcb_screen_next) \
    call(xcb_get_extension_data) \
    call(xcb_intern_atom) \
    call(xcb_intern_atom_reply) \
    call(xcb_get_selection_owner) \
    call(xcb_get_selection_owner_reply) \
    call(xcb_get_property) \
    call(xcb_get_property_reply) \
    call(xcb_get_property_value) \
    call(xcb_get_property_value_length) \
    call(xcb_get_atom_name) \
    call(xcb_get_atom_name_reply) \
    call(xcb_get_atom_name_name) \
    call(xcb_get_atom_name_name_length) \
    call(xcb_randr_query_version) \
    call(xcb_randr_query_version_reply) \
    call(xcb_randr_get_monitors) \
    call(xcb_randr_get_monitors_reply) \
    call(xcb_randr_get_monitors_monitors_iterator) \
    call(xcb_randr_monitor_info_next)
// clang-format on

// The X client libraries, opened when the program is on its way to an X display, where Qt
// loads them too. Linked to the program, they stood before Qt's libraries in the dynamic
// linker's search for each symbol of every start, on any platform: ten times the
// instructions of the reading itself.
struct Xcb {
// decltype only takes the type of each function from the headers and makes no reference to it, so
// the program needs no linking to the libraries.
#define LUMINA_XCB_MEMBER(name) decltype(&::name) name = nullptr;
    LUMINA_XCB_CALLS(LUMINA_XCB_MEMBER)
#undef LUMINA_XCB_MEMBER
    xcb_extension_t* randr = nullptr;

    // Nothing where a library or a call is missing.
    static const Xcb* open() {
        // Tried once per process, and a failure is remembered as well. The libraries are never
        // closed, so the pointers stay good.
        static const std::optional<Xcb> opened = []() -> std::optional<Xcb> {
            void* const libraries[] = {dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL),
                                       dlopen("libxcb-randr.so.0", RTLD_LAZY | RTLD_LOCAL)};
            if (!libraries[0] || !libraries[1]) return std::nullopt;
            const auto find = [&](const char* name) {
                void* found = dlsym(libraries[0], name);
                return found ? found : dlsym(libraries[1], name);
            };
            Xcb xcb;
            bool complete = true;
// Each call is looked up by the very name of its member; one that is not found makes the whole
// table count as incomplete.
#define LUMINA_XCB_FIND(name)                                                                      \
    xcb.name = reinterpret_cast<decltype(xcb.name)>(find(#name));                                  \
    complete = complete && xcb.name;
            LUMINA_XCB_CALLS(LUMINA_XCB_FIND)
#undef LUMINA_XCB_FIND
            xcb.randr = static_cast<xcb_extension_t*>(find("xcb_randr_id"));
            if (!complete || !xcb.randr) return std::nullopt;
            return xcb;
        }();
        return opened ? &*opened : nullptr;
    }
};

#undef LUMINA_XCB_CALLS

struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Areas that do not meet give a width or height of 0, never a negative one. A monitor {0, 0, 1920,
// 1080} and a work area {0, 27, 1920, 1053} give {0, 27, 1920, 1053}.
Area intersected(const Area& a, const Area& b) {
    const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width);
    const int bottom = std::min(a.y + a.height, b.y + b.height);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// The primary monitor's name and place, and whether the display has others.
struct Monitor {
    std::string name;
    Area area;
    bool alone = true;
};

// One connection to the X display, and what the reading asks of it.
class Display {
public:
    // xcb_connect takes the display from DISPLAY and writes the screen number it names into
    // number_. It returns a connection object even on failure, so the destructor can disconnect in
    // either case.
    explicit Display(const Xcb& xcb) : xcb_(xcb), connection_(xcb.xcb_connect(nullptr, &number_)) {}
    ~Display() { xcb_.xcb_disconnect(connection_); }
    // A copy would disconnect the same connection a second time.
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // The root window of the X screen DISPLAY names, which Qt takes for its primary one.
    const xcb_screen_t* root() const {
        // The first check of whether the connection worked: callers go no further when this
        // returns null. The screen returned belongs to the connection and must not be used after
        // it closes.
        if (xcb_.xcb_connection_has_error(connection_)) return nullptr;
        xcb_screen_iterator_t roots =
            xcb_.xcb_setup_roots_iterator(xcb_.xcb_get_setup(connection_));
        // For ":0.1" the number is 1 and the iterator moves one step. A number the server has no
        // screen for runs it out, which gives null.
        for (int i = 0; i < number_ && roots.rem; ++i)
            xcb_.xcb_screen_next(&roots);
        return roots.rem ? roots.data : nullptr;
    }

    bool hasRandr15() const {
        // This reply belongs to the connection's cache and must not be freed, so it is not wrapped
        // in owned().
        const xcb_query_extension_reply_t* extension =
            xcb_.xcb_get_extension_data(connection_, xcb_.randr);
        if (!extension || !extension->present) return false;
        const auto version = owned(xcb_.xcb_randr_query_version_reply(
            connection_, xcb_.xcb_randr_query_version(connection_, 1, 5), nullptr));
        // The request for monitors came with RandR 1.5: 1.4 is refused, 1.6 and 2.0 pass.
        return version && (version->major_version > 1 ||
                           (version->major_version == 1 && version->minor_version >= 5));
    }

    std::optional<Monitor> primaryMonitor(xcb_window_t root) const {
        const auto reply = owned(xcb_.xcb_randr_get_monitors_reply(
            connection_, xcb_.xcb_randr_get_monitors(connection_, root, true), nullptr));
        if (!reply) return std::nullopt;
        std::optional<Monitor> chosen;
        for (auto it = xcb_.xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
             xcb_.xcb_randr_monitor_info_next(&it)) {
            const xcb_randr_monitor_info_t& info = *it.data;
            // The first monitor is kept in case none is marked primary; after it only a primary
            // one can take its place.
            if (chosen && !info.primary) continue;
            chosen = Monitor{atomName(info.name), {info.x, info.y, info.width, info.height}};
            if (info.primary) break;
        }
        if (chosen) chosen->alone = reply->nMonitors == 1;
        return chosen;
    }

    // The first four numbers of the window manager's _NET_WORKAREA: the free area of its
    // first desktop, which Qt takes for every desktop.
    std::optional<Area> workArea(xcb_window_t root) const {
        // Asked for only if it exists: where nobody has ever used the name there is no property to
        // read, and no atom is created on the server.
        const xcb_atom_t name = atom("_NET_WORKAREA", true);
        if (name == XCB_ATOM_NONE) return std::nullopt;
        const auto reply = owned(xcb_.xcb_get_property_reply(
            connection_,
            xcb_.xcb_get_property(connection_, false, root, name, XCB_ATOM_CARDINAL, 0, 1024),
            nullptr));
        // The length counts 32-bit items, so four of them are one whole area.
        if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
            reply->value_len < 4)
            return std::nullopt;
        const auto* numbers =
            static_cast<const std::uint32_t*>(xcb_.xcb_get_property_value(reply.get()));
        return Area{int(numbers[0]), int(numbers[1]), int(numbers[2]), int(numbers[3])};
    }

    // The XSETTINGS of the desktop's settings manager for this X screen, if one runs.
    std::string desktopSettings() const {
        // The selection carries the screen number, as in _XSETTINGS_S0 for screen 0. Its owner is
        // the window that holds the settings.
        const xcb_atom_t selection = atom("_XSETTINGS_S" + std::to_string(number_), true);
        if (selection == XCB_ATOM_NONE) return {};
        const auto owner = owned(xcb_.xcb_get_selection_owner_reply(
            connection_, xcb_.xcb_get_selection_owner(connection_, selection), nullptr));
        if (!owner || owner->owner == XCB_WINDOW_NONE) return {};
        const xcb_atom_t settings = atom("_XSETTINGS_SETTINGS", false);
        return property(owner->owner, settings, settings);
    }

    std::string resources(xcb_window_t root) const {
        return property(root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING);
    }

private:
    // A reply of xcb, freed with the C library as xcb asks.
    template <typename Reply>
    static std::unique_ptr<Reply, decltype(&std::free)> owned(Reply* reply) {
        // A null reply is fine here: unique_ptr then frees nothing, and callers test for it.
        return {reply, &std::free};
    }

    // The whole value of a property of `window`, read in pieces as long as it goes on.
    std::string property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const {
        std::string value;
        // Offset and length count units of four bytes, so one piece holds up to 32768 bytes and
        // the second starts at offset 8192. A piece with more after it is full, so the division
        // loses nothing.
        for (;;) {
            const auto reply = owned(
                xcb_.xcb_get_property_reply(connection_,
                                            xcb_.xcb_get_property(connection_, false, window, name,
                                                                  type, value.size() / 4, 8192),
                                            nullptr));
            // A property that does not exist comes back with format 0 and ends the reading with an
            // empty string; a failure midway returns what was read so far.
            if (!reply || reply->format != 8 || reply->type != type) return value;
            value.append(static_cast<const char*>(xcb_.xcb_get_property_value(reply.get())),
                         std::size_t(xcb_.xcb_get_property_value_length(reply.get())));
            if (reply->bytes_after == 0) return value;
        }
    }

    // The length goes with the name, so the view needs no terminating zero.
    xcb_atom_t atom(std::string_view name, bool onlyIfExists) const {
        const auto reply = owned(xcb_.xcb_intern_atom_reply(
            connection_, xcb_.xcb_intern_atom(connection_, onlyIfExists, name.size(), name.data()),
            nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    std::string atomName(xcb_atom_t atom) const {
        const auto reply = owned(xcb_.xcb_get_atom_name_reply(
            connection_, xcb_.xcb_get_atom_name(connection_, atom), nullptr));
        if (!reply) return {};
        return {xcb_.xcb_get_atom_name_name(reply.get()),
                std::size_t(xcb_.xcb_get_atom_name_name_length(reply.get()))};
    }

    const Xcb& xcb_;
    // Must stay declared before connection_: members are initialised in this order, and the 0 set
    // here would otherwise overwrite the number xcb_connect has stored.
    int number_ = 0;
    xcb_connection_t* connection_;
};

} // namespace

std::optional<int> resourceDotsPerInch(std::string_view resources) {
    constexpr std::string_view kKey = "Xft.dpi:\t";
    std::optional<int> found;
    while (!resources.empty()) {
        // A last line without a newline ends at the end of the text; the same limit below keeps
        // the step past the newline within it.
        const std::size_t end = std::min(resources.find('\n'), resources.size());
        const std::string_view line = resources.substr(0, end);
        resources.remove_prefix(std::min(end + 1, resources.size()));
        if (line.substr(0, kKey.size()) != kKey) continue;
        // The last readable line wins: 96 followed by 120 gives 120, while a later line without a
        // number leaves the 96.
        if (const auto value = dotsPerInchValue(line.substr(kKey.size()))) found = value;
    }
    return found;
}

std::optional<int> settingsDotsPerInch(std::string_view settings) {
    // Twelve bytes are the fixed head: the byte order and the rest of the 8 bytes skipped below,
    // then the count of entries.
    if (settings.size() < 12 || (settings[0] != 0 && settings[0] != 1)) return std::nullopt;
    SettingsReader reader(settings, settings[0] == 1);
    reader.skip(8);
    const std::uint32_t count = reader.number(4);
    // A later entry counts only with a later serial, and the reading stops where the data
    // ends too soon, as Qt's.
    std::optional<int> found;
    // Wider than a serial and starting at -1, so that a first entry with serial 0 counts. Of two
    // entries with equal serials the earlier one stands.
    std::int64_t foundSerial = -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!reader.has(4)) break;
        const auto type = reader.number(1);
        reader.skip(1);
        const auto nameLength = reader.number(2);
        // The padded name and the serial after it: a name of 7 bytes needs 8 + 4 = 12.
        if (!reader.has((nameLength + 3) / 4 * 4 + 4)) break;
        const std::string_view name = reader.text(nameLength);
        const auto serial = std::int32_t(reader.number(4));
        constexpr std::uint32_t kInteger = 0, kText = 1, kColour = 2;
        if (type == kInteger) {
            if (!reader.has(4)) break;
            const auto value = std::int32_t(reader.number(4));
            if (name == "Xft/DPI" && serial > foundSerial) {
                // The setting is in 1024ths of a dot per inch: 98304 gives 96, and a fraction is
                // cut off.
                found = value / 1024;
                foundSerial = serial;
            }
        } else if (type == kText) {
            if (!reader.has(4)) break;
            const auto length = reader.number(4);
            // Checked without the padding, so a last text may end right at the end of the data.
            // The position then passes the end, and the next has() stops the loop.
            if (!reader.has(length)) break;
            reader.text(length);
        } else if (type == kColour) {
            if (!reader.has(8)) break;
            reader.skip(8);
        }
    }
    return found;
}

std::optional<XScreen> readPrimaryXScreen() {
    const Xcb* xcb = Xcb::open();
    if (!xcb) return std::nullopt;
    // Its destructor closes the connection on every way out, so what is returned holds copies and
    // nothing that points into the connection.
    const Display display(*xcb);
    const xcb_screen_t* root = display.root();
    if (!root || !display.hasRandr15()) return std::nullopt;

    XScreen screen;
    const std::optional<Monitor> monitor = display.primaryMonitor(root->root);
    const Area area =
        monitor ? monitor->area : Area{0, 0, root->width_in_pixels, root->height_in_pixels};
    screen.name = monitor ? monitor->name : std::string();
    // The work area is one rectangle for the whole X screen. With several monitors it does not
    // describe the primary one alone, so it counts only if the variable asks for it.
    const bool workAreaCounts =
        !monitor || monitor->alone || environment::text("QT_RELY_ON_NET_WORKAREA_ATOM");
    const std::optional<Area> work = display.workArea(root->root);
    const Area available = work && workAreaCounts ? intersected(area, *work) : area;
    screen.availableWidth = available.width;
    screen.availableHeight = available.height;

    std::optional<int> dotsPerInch = settingsDotsPerInch(display.desktopSettings());
    // Read only when the settings gave no number at all; a 0 from them counts as an answer.
    if (!dotsPerInch) dotsPerInch = resourceDotsPerInch(display.resources(root->root));
    // Otherwise the field keeps the value XScreen starts with.
    if (dotsPerInch && *dotsPerInch > 0) screen.dotsPerInch = *dotsPerInch;
    return screen;
}

} // namespace lumina::display
