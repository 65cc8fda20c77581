// Shift-JIS (code page 932) bytes and Qt strings.
//
// The program keeps every text as CP932 bytes in std::string, because lengths, cuts and
// comparisons count bytes; a text becomes a QString only where a widget shows it. The
// conversion is the system's windows-31j converter's, read into tables when the program is
// built, so that no converter is opened while the program runs.
#pragma once

#include "text/cp932_layout.h"

#include <QString>
#include <string>
#include <string_view>

namespace tk {

// CP932 bytes to text. Bytes that are not valid CP932 become U+FFFD or U+001A, as the
// system's converter has them; half a character at the end is left out.
QString fromCp932(std::string_view bytes);

// Text to CP932 bytes. A character that CP932 cannot hold becomes '?'; `ok`, when given,
// tells whether every character could be held.
std::string toCp932(const QString& text, bool* ok = nullptr);

// Whether CP932 holds `text` exactly: it turns into bytes and back into the same text, with
// no character lost to '?' or changed into a look-alike.
bool heldByCp932(const QString& text);

// A UTF-8 literal of the program's own (a caption, a message) as CP932 bytes.
std::string sjis(std::string_view utf8);

} // namespace tk
