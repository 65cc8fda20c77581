// The lesson-file reader on any bytes: the file's lines fill one chapter of the text
// tables, no line holds a line end, and every text of the chapter can be looked up.
#include "app/rules.h"
#include "storage/files.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace lumina;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = tk::files::splitLines(bytes);
    std::size_t held = 0;
    for (const std::string& line : lines) {
        check(line.find_first_of("\r\n") == std::string::npos);
        held += line.size();
    }
    check(held <= size);

    TextTables texts;
    texts.appendLessonFile(lines);
    check(texts.Memo_chapter.size() == 1 && texts.Memo_sentence.size() == 10 &&
          texts.Memo_wabun.size() == 10 && texts.Memo_point.size() == 20);
    titleFromLine(texts.Memo_chapter[0]);
    for (int kind = 1; kind <= 4; ++kind) {
        for (int number = 0; number <= 10; ++number)
            sentenceText(texts, kind, number);
    }
    return 0;
}
