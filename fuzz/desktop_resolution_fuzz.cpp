// The readers of the desktop's resolution for text, on any bytes another X client may have
// stored: the first byte chooses the reader (the resource database's text or an XSETTINGS
// property), the rest is what the root window or the settings manager's window holds.
// Neither reads past the bytes; the resource database gives a resolution only where a line
// names Xft.dpi, and the settings only where a setting is named Xft/DPI.
#include "display/x_screen.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace lumina::display;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0)
        check(!resourceDotsPerInch(bytes) || bytes.find("Xft.dpi:\t") != std::string_view::npos);
    else
        check(!settingsDotsPerInch(bytes) || bytes.find("Xft/DPI") != std::string_view::npos);
    return 0;
}
