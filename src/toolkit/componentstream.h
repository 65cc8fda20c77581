// One label in the binary component stream format ("TPF0") of the Windows toolkit that the
// program's data files come from, so that a font file written there reads here and back.
#pragma once

#include "toolkit/font.h"
#include "toolkit/label.h"

#include <optional>
#include <string>
#include <string_view>

namespace tk {

// The stored properties of a label. Each one is in a stream or not; reading a stream onto
// a label changes only the properties the stream holds.
struct LabelProperties {
    std::optional<int> left, top, width, height;
    std::optional<Alignment> alignment;
    std::optional<bool> autoSize;
    std::optional<std::string> caption; // CP932
    std::optional<int> fontCharset;
    std::optional<Color> fontColor;
    std::optional<int> fontHeight;
    std::optional<std::string> fontName; // CP932
    std::optional<FontStyle> fontStyle;
    std::optional<Pitch> fontPitch;
    std::optional<bool> parentFont;
    std::optional<bool> transparent;
    std::optional<bool> visible;
    bool operator==(const LabelProperties&) const = default;
};

// The stream of one component with the properties that are present, in the toolkit's
// order. Colours and character sets that have a name are written as identifiers; text is
// written as 8-bit String when it is plain ASCII, else as UTF-16 WString where that keeps
// its CP932 bytes, else as those bytes.
std::string writeLabelStream(std::string_view className, std::string_view name,
                             const LabelProperties& properties);

// The properties of a label's stream. Accepts what the toolkit's writers of any age wrote:
// text as String, LString (CP932 bytes), WString or UTF8String (turned into CP932),
// identifiers or integers for colours and character sets, a filer-flags byte, and
// properties the label does not have, of any type that can be sized, which are skipped.
// The stream may hold another kind of component than a label: the properties it shares
// with a label are read all the same. Throws an Error for a stream that is damaged: a
// wrong signature, an early end, a value type of unknown size, or a value a property
// cannot take (of another type, a number out of the property's range, a text longer than
// any label shows).
LabelProperties readLabelStream(std::string_view bytes);

} // namespace tk
