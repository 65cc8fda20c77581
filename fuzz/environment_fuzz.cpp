// The reading of the environment's values, on any bytes: the first byte chooses the shape
// (a number, screens' scale factors, text, a path) and, for numbers, the range; the rest is
// the value. What a shape accepts is within its range; the reader gives what the shape
// accepts, and removes from the environment what it refuses.
#include "environment/environment.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace lumina::environment;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

const char* const kName = "LUMINA_FUZZED_VALUE";

bool withinRange(double number, Range range) {
    return number >= range.low && number <= range.high &&
           (!range.whole || number == double(static_cast<long long>(number)));
}

bool isText(const std::string& text) {
    return text.size() <= kLongestText && std::none_of(text.begin(), text.end(), [](char c) {
               return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
           });
}

// Runs `read` with standard error closed: the reader's line for each refused value is not
// what is tested here.
template <typename Read> auto quietly(Read read) {
    const int saved = dup(STDERR_FILENO);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDERR_FILENO);
    auto result = read();
    dup2(saved, STDERR_FILENO);
    close(quiet);
    close(saved);
    return result;
}

// The reader of `value` gives what `parsed` is, and leaves the variable set exactly when it
// gives something.
template <typename Value, typename Read>
void checkReader(const std::string& value, const std::optional<Value>& parsed, Read read) {
    setenv(kName, value.c_str(), 1);
    const std::optional<Value> got = quietly(read);
    if (value.empty()) {
        check(!got);
        return;
    }
    check(got == parsed);
    const char* const left = std::getenv(kName);
    check(got ? left && value == left : !left);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The environment holds a value up to its first NUL.
    const std::string value = bytes.substr(0, bytes.find('\0'));
    const Range range = data[0] & 4 ? Range{48, 144, true} : kScaleFactors;
    switch (data[0] % 4) {
    case 0: {
        const std::optional<double> parsed = parseNumber(bytes, range);
        check(!parsed || withinRange(*parsed, range));
        checkReader(value, parseNumber(value, range), [&] { return number(kName, range); });
        break;
    }
    case 1: {
        const auto scales = parseScreenScales(bytes, range);
        if (scales) {
            check(!scales->empty() &&
                  scales->size() <= std::size_t(std::count(bytes.begin(), bytes.end(), ';')) + 1);
            for (const ScreenScale& scale : *scales)
                check(withinRange(scale.factor, range) && isText(scale.screen) &&
                      scale.screen.find(';') == std::string::npos);
        }
        checkReader(value, parseScreenScales(value, range),
                    [&] { return screenScales(kName, range); });
        break;
    }
    case 2: {
        const std::optional<std::string> parsed = parseText(bytes);
        check(!parsed || (*parsed == bytes && isText(bytes)));
        checkReader(value, parseText(value), [] { return text(kName); });
        break;
    }
    default: {
        const std::optional<std::string> parsed = parsePath(bytes);
        check(!parsed || (*parsed == bytes && bytes.front() == '/' && bytes.size() < kLongestText));
        checkReader(value, parsePath(value), [] { return path(kName); });
        break;
    }
    }
    return 0;
}
