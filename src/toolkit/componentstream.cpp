/*
 * Turns a label's properties into the bytes of a component stream and back. One table,
 * labelProperties(), serves both directions: writing walks it, has each entry convert its field to
 * a Value and lets Writer encode that; reading lets Reader decode name and value pairs and hands
 * each to the entry of that name, which converts the value and fills the field. Reader holds a
 * single position in the bytes, so its calls must follow the stream's order exactly. Malformed
 * input, or a value that a known property cannot take, ends the reading with an Error.
 */
#include "toolkit/componentstream.h"

#include "text/codec.h"
#include "toolkit/errors.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

namespace tk {

namespace {

// The byte in front of a value, which tells how its payload is laid out. Reader must know the size
// of each kind, even those no label uses, to find where the next property begins.
enum ValueType : std::uint8_t {
    vaNull = 0x00,
    vaList = 0x01,
    vaInt8 = 0x02,
    vaInt16 = 0x03,
    vaInt32 = 0x04,
    vaExtended = 0x05,
    vaString = 0x06,
    vaIdent = 0x07,
    vaFalse = 0x08,
    vaTrue = 0x09,
    vaBinary = 0x0A,
    vaSet = 0x0B,
    vaLString = 0x0C,
    vaNil = 0x0D,
    vaCollection = 0x0E,
    vaSingle = 0x0F,
    vaCurrency = 0x10,
    vaDate = 0x11,
    vaWString = 0x12,
    vaInt64 = 0x13,
    vaUTF8String = 0x14,
};

constexpr std::string_view kSignature = "TPF0";
// Deeper nesting than any component writes means a damaged file, not a stack to exhaust.
constexpr int kMaxNesting = 32;
// No label of the program shows a text this long, and measuring one would stall start-up:
// a text property whose value counts more bytes or UTF-16 units than this is not taken.
constexpr std::uint64_t kLongestText = 4096;

// A property value as far as a label's properties need to tell values apart; every other
// value is read for its size only.
struct Ident {
    // A bare name such as clRed or taCenter, kept apart from Text so that a caption reading
    // "clRed" is not taken for a colour.
    std::string name;
};
struct Text {
    std::string cp932;
};
using Members = std::vector<std::string>;
// Stands for a value whose bytes were consumed but not kept. No converter accepts it, so it is
// harmless under an unknown name and an error under a label's own property.
struct Skipped {};
using Value = std::variant<long long, bool, Ident, Text, Members, Skipped>;

[[noreturn]] void damaged(const QString& what) {
    throw Error(what);
}

// Names of the stream compare without regard to case, as the toolkit looked them up.
bool sameName(std::string_view a, std::string_view b) {
    // Names of different length cannot match, and the loop below relies on equal sizes when it
    // indexes both.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds A to Z without the locale; bytes of 0x80 and above compare as they are.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (std::uint8_t(c) >= 0x80) return false;
    }
    return true;
}

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // One component: filer flags, class name, name, properties, then the components it
    // owns, whose properties are skipped. The class is not looked at: whatever component
    // was written, the properties it shares with a label are the label's.
    void component(const std::function<void(const std::string&, const Value&)>& onProperty) {
        // Components and values count against the same limit, since both recurse: a component's
        // own property value is already at depth 2.
        Nesting nesting(*this);
        // The flags byte is optional. It is told from the length byte of the class name by its
        // high half: 0xF2 is flags with the child position bit set, so a value follows and is
        // dropped, while 0x06 starts a six-letter class name.
        if ((peek() & 0xF0) == 0xF0) {
            const std::uint8_t flags = byte();
            const std::uint8_t childPosition = 0x02;
            if (flags & childPosition) value();
        }
        // Class name and name are stepped over, in that order; neither result is used.
        shortString();
        shortString();
        properties(onProperty);
        // Owned components have no count in front; a zero where the next one would start ends
        // them. They get an empty handler instead of onProperty, or a child's Caption would
        // overwrite the label's.
        while (peek() != 0)
            component([](const std::string&, const Value&) {});
        // Takes the end byte too, so that an owning component's loop next sees a sibling or its
        // own end.
        byte();
    }

private:
    class Nesting {
    public:
        // Holds one level of depth for as long as the enclosing call runs, and gives it back on
        // return. Level 32 is accepted and level 33 throws.
        explicit Nesting(Reader& reader) : reader_(reader) {
            if (++reader_.depth_ > kMaxNesting)
                damaged(QStringLiteral("ストリームの入れ子が深すぎます。"));
        }
        ~Nesting() { --reader_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Reader& reader_;
    };

    void properties(const std::function<void(const std::string&, const Value&)>& onProperty) {
        while (peek() != 0) {
            // The name is read in a statement of its own because C++ does not fix the order in
            // which a call's arguments are evaluated; inside the call, the value might be read
            // first.
            const std::string name = shortString();
            onProperty(name, value());
        }
        byte();
    }

    // Reads the type byte and then exactly that type's payload. A byte too many or too few would
    // make the next property's name start in the wrong place.
    Value value() {
        Nesting nesting(*this);
        const std::uint8_t type = byte();
        switch (type) {
        case vaNull:
        case vaNil:
            return Skipped{};
        case vaList:
            // Elements follow one another without a count. The end byte is zero, the same as
            // vaNull, so a null cannot be an element.
            while (peek() != 0)
                value();
            byte();
            return Skipped{};
        case vaInt8:
            // The cast through the narrow signed type restores the sign: byte 0xFF becomes -1, not
            // 255. The two- and four-byte cases do the same.
            return (long long)std::int8_t(byte());
        case vaInt16:
            return (long long)std::int16_t(number(2));
        case vaInt32:
            return (long long)std::int32_t(number(4));
        case vaInt64:
            return (long long)number(8);
        case vaExtended:
            take(10);
            return Skipped{};
        case vaSingle:
            take(4);
            return Skipped{};
        case vaCurrency:
        case vaDate:
            take(8);
            return Skipped{};
        case vaString:
            // The bytes are kept as CP932 without conversion; the single length byte limits this
            // form to 255 of them.
            return Text{std::string(take(byte()))};
        case vaLString:
            return longText(1, [](std::string_view cp932) { return std::string(cp932); });
        case vaWString:
            return longText(2, [](std::string_view utf16) { return toCp932(fromUtf16(utf16)); });
        case vaUTF8String:
            return longText(1, [](std::string_view utf8) {
                return toCp932(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
            });
        case vaIdent:
            return Ident{shortString()};
        case vaFalse:
            return false;
        case vaTrue:
            return true;
        case vaBinary:
            take(number(4));
            return Skipped{};
        case vaSet: {
            Members members;
            // A set is a run of short strings ended by an empty one. Reading that empty string
            // consumes the end byte, so no further byte() is needed here as it is for a list.
            for (std::string member = shortString(); !member.empty(); member = shortString())
                members.push_back(member);
            return members;
        }
        case vaCollection:
            skipCollectionItems();
            return Skipped{};
        default:
            // Without the payload's size there is no way to find the next property, so reading
            // cannot go on past an unknown type.
            damaged(QStringLiteral("ストリームに大きさの分からない値の型 (0x%1) があります。")
                        .arg(type, 2, 16, QLatin1Char('0')));
        }
    }

    // Items, each an optional index, then its properties as a list, until an end byte.
    void skipCollectionItems() {
        while (peek() != 0) {
            // An integer here can only be the item's index, since the item proper starts with
            // vaList; it is read to move past it.
            if (peek() == vaInt8 || peek() == vaInt16 || peek() == vaInt32) value();
            if (byte() != vaList)
                damaged(QStringLiteral("ストリームのコレクションが正しくありません。"));
            // Takes the item's properties together with the zero that ends them; the zero that
            // ends the whole collection is left for the loop to see.
            properties([](const std::string&, const Value&) {});
        }
        byte();
    }

    // A text whose 4-byte count of units of `unitSize` bytes comes first. One longer than
    // any label shows is only sized, so that a property the label does not have may hold it.
    Value longText(std::uint64_t unitSize,
                   const std::function<std::string(std::string_view)>& toCp932Text) {
        // The count is below 2^32 and a unit is one or two bytes, so the product below cannot
        // overflow 64 bits.
        const std::uint64_t units = number(4);
        // The payload is taken before its length is judged, which leaves the position right for
        // the next property even when the text is dropped. Exactly 4096 units are still converted.
        const std::string_view payload = take(units * unitSize);
        if (units > kLongestText) return Skipped{};
        return Text{toCp932Text(payload)};
    }

    // Joins the bytes low byte first whatever the machine's own order: 0x42 0x30 becomes U+3042.
    // The caller passes an even number of bytes.
    static QString fromUtf16(std::string_view bytes) {
        QString text(qsizetype(bytes.size() / 2), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(char16_t(std::uint8_t(bytes[std::size_t(2 * i)]) |
                                     std::uint8_t(bytes[std::size_t(2 * i + 1)]) << 8));
        return text;
    }

    // Least significant byte first: 0x34 0x12 gives 0x1234. The result is unsigned, and callers
    // cast it where a sign matters.
    std::uint64_t number(int size) {
        const std::string_view bytes = take(std::size_t(size));
        std::uint64_t result = 0;
        for (int i = 0; i < size; ++i)
            result |= std::uint64_t(std::uint8_t(bytes[std::size_t(i)])) << (8 * i);
        return result;
    }

    // One length byte, then that many bytes; a length of zero gives an empty string.
    std::string shortString() { return std::string(take(byte())); }
    // Throws at the end of the bytes, so a loop waiting for a zero byte stops there with an Error
    // when the zero never comes.
    std::uint8_t peek() {
        need(1);
        return std::uint8_t(bytes_[at_]);
    }
    std::uint8_t byte() {
        const std::uint8_t b = peek();
        ++at_;
        return b;
    }
    // The view points into the caller's buffer; what goes into a Value is copied or converted
    // first. The check comes before the position moves, which keeps at_ within the buffer.
    std::string_view take(std::uint64_t count) {
        need(count);
        const std::string_view part = bytes_.substr(at_, std::size_t(count));
        at_ += std::size_t(count);
        return part;
    }
    // Compares with what is left rather than adding count to at_, so that a huge count cannot wrap
    // round. The subtraction cannot go below zero, because at_ never passes the end.
    void need(std::uint64_t count) const {
        if (bytes_.size() - at_ < count)
            damaged(QStringLiteral("ストリームが途中で終わっています。"));
    }

    // Not owned: the buffer has to outlive the Reader.
    std::string_view bytes_;
    std::size_t at_ = 0;
    int depth_ = 0;
};

// Appends encoded pieces to one string, the counterpart of Reader. It does not check the order of
// calls: the caller must write a property's name before its value and add the end bytes.
class Writer {
public:
    void shortString(std::string_view text) {
        // The length has to fit in one byte. A longer text is refused rather than cut, since a cut
        // name would be read back as another one.
        if (text.size() > 255)
            throw std::invalid_argument("a short string holds at most 255 bytes");
        byte(std::uint8_t(text.size()));
        out_ += text;
    }

    void value(const Value& value) {
        // Picks the write overload by the type the variant holds, so a new alternative of Value
        // needs an overload here.
        std::visit([this](const auto& v) { write(v); }, value);
    }

    std::string& bytes() { return out_; }

private:
    // Integers take the smallest type that holds them.
    void write(long long integer) {
        // The type byte comes first, then the low bytes: 100 becomes 02 64, 200 becomes 03 C8 00,
        // and 40000 becomes 04 40 9C 00 00.
        if (integer >= -128 && integer <= 127) {
            byte(vaInt8);
            number(std::uint64_t(integer), 1);
        } else if (integer >= -32768 && integer <= 32767) {
            byte(vaInt16);
            number(std::uint64_t(integer), 2);
        } else {
            // Four bytes are enough, because the converters in this file produce integers of 32
            // bits at most.
            byte(vaInt32);
            number(std::uint64_t(integer), 4);
        }
    }
    void write(bool truth) { byte(truth ? vaTrue : vaFalse); }
    void write(const Ident& ident) {
        byte(vaIdent);
        shortString(ident.name);
    }
    // Other text than plain ASCII as UTF-16, which every reader of the format's later ages
    // takes without knowing the writer's code page, unless UTF-16 would change its bytes
    // (CP932's duplicate codes, bytes that are no CP932): those go as they are, so that a
    // face name comes back byte for byte.
    void write(const Text& text) {
        // Converts there and back to learn whether UTF-16 would return the same bytes; the result
        // decides the form used below.
        const QString unicode = fromCp932(text.cp932);
        if (!isAscii(text.cp932) && toCp932(unicode) == text.cp932) {
            byte(vaWString);
            // The count is in UTF-16 units, not bytes, as longText expects: two units are counted
            // as 2 and take four bytes.
            number(std::uint64_t(unicode.size()), 4);
            for (QChar unit : unicode)
                number(unit.unicode(), 2);
        } else if (text.cp932.size() <= 255) {
            byte(vaString);
            shortString(text.cp932);
        } else {
            // A length above 255 does not fit vaString's single byte, so this form counts in four.
            byte(vaLString);
            number(text.cp932.size(), 4);
            out_ += text.cp932;
        }
    }
    void write(const Members& members) {
        byte(vaSet);
        for (const std::string& member : members)
            shortString(member);
        // An empty string's length byte ends the set. A set without members is therefore just the
        // type byte and this zero.
        byte(0);
    }
    void write(Skipped) { byte(vaNull); }

    void byte(std::uint8_t b) { out_ += char(b); }
    // Writes the low `size` bytes, lowest first. A negative number arrives in two's complement, so
    // -1 in one byte is 0xFF.
    void number(std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            byte(std::uint8_t(value >> (8 * i)));
    }

    std::string out_;
};

template <class T> struct Named {
    std::string_view name;
    T value;
};

// Red is in the low byte: clRed is 0x0000FF and clBlue 0xFF0000. The order matters, because
// writing takes the first entry with an equal value: 0x808080 goes out as clGray since clDkGray
// stands later.
const Named<Color> kStreamColours[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clScrollBar", 0x80000000},
    {"clBackground", 0x80000001},
    {"clActiveCaption", 0x80000002},
    {"clInactiveCaption", 0x80000003},
    {"clMenu", 0x80000004},
    {"clWindow", 0x80000005},
    {"clWindowFrame", 0x80000006},
    {"clMenuText", 0x80000007},
    {"clWindowText", 0x80000008},
    {"clCaptionText", 0x80000009},
    {"clActiveBorder", 0x8000000A},
    {"clInactiveBorder", 0x8000000B},
    {"clAppWorkSpace", 0x8000000C},
    {"clHighlight", 0x8000000D},
    {"clHighlightText", 0x8000000E},
    {"clBtnFace", 0x8000000F},
    {"clBtnShadow", 0x80000010},
    {"clGrayText", 0x80000011},
    {"clBtnText", 0x80000012},
    {"clInactiveCaptionText", 0x80000013},
    {"clBtnHighlight", 0x80000014},
    {"cl3DDkShadow", 0x80000015},
    {"cl3DLight", 0x80000016},
    {"clInfoText", 0x80000017},
    {"clInfoBk", 0x80000018},
    {"clHotLight", 0x8000001A},
    {"clGradientActiveCaption", 0x8000001B},
    {"clGradientInactiveCaption", 0x8000001C},
    {"clMenuHighlight", 0x8000001D},
    {"clMenuBar", 0x8000001E},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    // Older names of two standard colours; read, never written.
    {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},
};

// A number missing here can still be stored: 200 has no name, so it is written and read as an
// integer.
const Named<int> kCharsets[] = {
    {"ANSI_CHARSET", 0},      {"DEFAULT_CHARSET", 1},    {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},      {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134},   {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},   {"TURKISH_CHARSET", 162},  {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},  {"ARABIC_CHARSET", 178},   {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222},     {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
};

// Alignments and pitches have no integer form in `named`, so a value added to either enum needs an
// entry here before it can be written.
const Named<Alignment> kAlignments[] = {
    {"taLeftJustify", Alignment::Left},
    {"taRightJustify", Alignment::Right},
    {"taCenter", Alignment::Center},
};

const Named<Pitch> kPitches[] = {
    {"fpDefault", Pitch::Default},
    {"fpVariable", Pitch::Variable},
    {"fpFixed", Pitch::Fixed},
};

// Each name is tied to the flag it stands for by a pointer to member. The order here is the order
// of the names in a written set.
const Named<bool FontStyle::*> kStyles[] = {
    {"fsBold", &FontStyle::bold},
    {"fsItalic", &FontStyle::italic},
    {"fsUnderline", &FontStyle::underline},
    {"fsStrikeOut", &FontStyle::strikeOut},
};

// How one type of property turns into a stream value and back; reading gives nothing for
// a value the property cannot take.
template <class T> struct Converter {
    std::function<Value(const T&)> toValue;
    std::function<std::optional<T>(const Value&)> fromValue;
};

// A number in low..high; one outside is damage, not a value to compute with.
Converter<int> integer(int low, int high) {
    // Writing does not check the range; reading does. With integer(0, 32767), a stored -1 is
    // refused, and so is a value that is not an integer.
    return {[](const int& v) { return Value(static_cast<long long>(v)); },
            [low, high](const Value& v) -> std::optional<int> {
                const long long* n = std::get_if<long long>(&v);
                if (!n || *n < low || *n > high) return std::nullopt;
                return int(*n);
            }};
}

Converter<bool> boolean() {
    return {[](const bool& v) { return Value(v); },
            [](const Value& v) -> std::optional<bool> {
                const bool* b = std::get_if<bool>(&v);
                return b ? std::optional<bool>(*b) : std::nullopt;
            }};
}

Converter<std::string> text() {
    return {[](const std::string& v) { return Value(Text{v}); },
            [](const Value& v) -> std::optional<std::string> {
                const Text* t = std::get_if<Text>(&v);
                return t ? std::optional<std::string>(t->cp932) : std::nullopt;
            }};
}

// A value written by its name where it has one; numbers (colours, character sets) without a
// name are written, and read, as integers.
template <class T> Converter<T> named(std::span<const Named<T>> names) {
    return {[names](const T& v) {
                for (const Named<T>& entry : names) {
                    // The first match wins, which is what keeps the older colour names at the
                    // table's end from being written.
                    if (entry.value == v) return Value(Ident{std::string(entry.name)});
                }
                // The casts carry a 32-bit pattern into the signed integer the stream holds: the
                // nameless colour 0x80000019 is written as -2147483623, and the reading side's
                // casts turn it back.
                if constexpr (std::is_integral_v<T>)
                    return Value(static_cast<long long>(std::int32_t(std::uint32_t(v))));
                else
                    throw std::invalid_argument("a value without a name");
            },
            [names](const Value& v) -> std::optional<T> {
                if (const Ident* ident = std::get_if<Ident>(&v)) {
                    // An identifier not in the table falls through to nullopt, as the integer
                    // branch below cannot match it.
                    for (const Named<T>& entry : names) {
                        if (sameName(entry.name, ident->name)) return entry.value;
                    }
                }
                if constexpr (std::is_integral_v<T>) {
                    const long long* n = std::get_if<long long>(&v);
                    // A number beyond 32 bits is refused; cutting it down would silently give a
                    // different value.
                    if (n && *n >= INT32_MIN && *n <= INT32_MAX)
                        return T(std::uint32_t(std::int32_t(*n)));
                }
                return std::nullopt;
            }};
}

Converter<FontStyle> fontStyle() {
    return {[](const FontStyle& style) {
                Members members;
                for (const auto& entry : kStyles) {
                    if (style.*entry.value) members.emplace_back(entry.name);
                }
                // With no flag set this is an empty set, which differs from a property left out:
                // it states that the font has no styles.
                return Value(members);
            },
            [](const Value& v) -> std::optional<FontStyle> {
                const Members* members = std::get_if<Members>(&v);
                if (!members) return std::nullopt;
                FontStyle style;
                for (const std::string& member : *members) {
                    const auto* entry =
                        std::find_if(std::begin(kStyles), std::end(kStyles),
                                     [&](const auto& e) { return sameName(e.name, member); });
                    // One unknown member refuses the whole set instead of losing a style
                    // unnoticed. A member given twice just sets its flag again.
                    if (entry == std::end(kStyles)) return std::nullopt;
                    style.*entry->value = true;
                }
                return style;
            }};
}

// One stored property of a label: its name in the stream and the field it fills.
struct Property {
    std::string_view name;
    // Gives nothing when the label does not store the property, and the writer then leaves it out.
    std::function<std::optional<Value>(const LabelProperties&)> get;
    // Returns false, with the field untouched, when the value does not suit the property.
    std::function<bool(LabelProperties&, const Value&)> set;
};

// T is deduced from the field and from the converter alike, so pairing a field with a converter of
// another type does not compile.
template <class T>
Property property(std::string_view name, std::optional<T> LabelProperties::*field,
                  Converter<T> converter) {
    return {name,
            [field, converter](const LabelProperties& p) -> std::optional<Value> {
                if (!(p.*field)) return std::nullopt;
                return converter.toValue(*(p.*field));
            },
            [field, converter](LabelProperties& p, const Value& v) {
                // The field is assigned only after the conversion has succeeded.
                std::optional<T> read = converter.fromValue(v);
                if (read) p.*field = read;
                return read.has_value();
            }};
}

// The properties in the order the toolkit writes them.
// Positions and sizes are those a window system's 16-bit coordinates hold; a letter is at
// most 2048 pixels high, over three times the height of the program's window.
const std::vector<Property>& labelProperties() {
    using P = LabelProperties;
    constexpr int kCoordinate = 32767;
    constexpr int kLetter = 2048;
    // Built on the first call and shared afterwards. A dotted name such as Font.Color is one flat
    // name in the stream, not a nested object.
    static const std::vector<Property> list = {
        property("Left", &P::left, integer(-kCoordinate - 1, kCoordinate)),
        property("Top", &P::top, integer(-kCoordinate - 1, kCoordinate)),
        property("Width", &P::width, integer(0, kCoordinate)),
        property("Height", &P::height, integer(0, kCoordinate)),
        property("Alignment", &P::alignment, named<Alignment>(kAlignments)),
        property("AutoSize", &P::autoSize, boolean()),
        property("Caption", &P::caption, text()),
        property("Font.Charset", &P::fontCharset, named<int>(kCharsets)),
        property("Font.Color", &P::fontColor, named<Color>(kStreamColours)),
        property("Font.Height", &P::fontHeight, integer(-kLetter, kLetter)),
        property("Font.Name", &P::fontName, text()),
        property("Font.Style", &P::fontStyle, fontStyle()),
        property("Font.Pitch", &P::fontPitch, named<Pitch>(kPitches)),
        property("ParentFont", &P::parentFont, boolean()),
        property("Transparent", &P::transparent, boolean()),
        property("Visible", &P::visible, boolean()),
    };
    return list;
}

} // namespace

// Writes the signature, both names, the properties that are set, then the end bytes. A Left of 8
// becomes 04, the letters "Left", then 02 08. A class name or name over 255 bytes throws
// std::invalid_argument.
std::string writeLabelStream(std::string_view className, std::string_view name,
                             const LabelProperties& properties) {
    Writer writer;
    writer.bytes() += kSignature;
    writer.shortString(className);
    writer.shortString(name);
    for (const Property& property : labelProperties()) {
        if (std::optional<Value> value = property.get(properties)) {
            writer.shortString(property.name);
            writer.value(*value);
        }
    }
    // Built with an explicit length because a literal of zeros, appended as a C string, would add
    // nothing.
    writer.bytes() += std::string(2, '\0'); // end of properties, end of owned components
    return writer.bytes();
}

// Returns the properties found and leaves the others unset, or throws an Error; a partly filled
// result never reaches the caller.
LabelProperties readLabelStream(std::string_view bytes) {
    if (!bytes.starts_with(kSignature))
        damaged(QStringLiteral(
            "コンポーネントストリームではありません (先頭が TPF0 ではありません)。"));
    Reader reader(bytes.substr(kSignature.size()));
    LabelProperties properties;
    auto onProperty = [&properties](const std::string& name, const Value& value) {
        for (const Property& property : labelProperties()) {
            // A name that matches no entry runs off the end of the loop and is ignored, its value
            // having been consumed already. Of a property given twice, the later value stays.
            if (!sameName(property.name, name)) continue;
            // A known property with an unusable value is an error rather than a gap, so the label
            // is not shown with a setting silently missing.
            if (!property.set(properties, value))
                damaged(QStringLiteral("プロパティ %1 の値が正しくありません。")
                            .arg(QString::fromLatin1(name.data(), qsizetype(name.size()))));
            return;
        }
    };
    reader.component(onProperty);
    return properties;
}

} // namespace tk
