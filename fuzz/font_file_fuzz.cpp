// The font file's reader on any bytes: it rejects them as damaged, or the properties it
// gives write back to a stream that reads again to the same properties.
#include "toolkit/componentstream.h"
#include "toolkit/errors.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tk::LabelProperties read;
    try {
        read = tk::readLabelStream(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const tk::Error&) {
        return 0;
    }
    const std::string written = tk::writeLabelStream("TLabel", "Lbl_eibun", read);
    if (!(tk::readLabelStream(written) == read)) std::abort();
    return 0;
}
