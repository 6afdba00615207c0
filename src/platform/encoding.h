// Conversion between UTF-8 and Shift-JIS (code page 932) with tables built into the
// program, generated from the C library's "CP932" converter: the console and the data tool
// both convert through these, so typed and packed text agree byte for byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veldor {

// Converts UTF-8 to CP932. On a character without a CP932 form, or invalid UTF-8,
// returns false and sets *bad_offset (when given) to its byte offset in utf8.
[[nodiscard]] bool utf8_to_sjis(std::string_view utf8, std::string& out,
                                size_t* bad_offset = nullptr);

// Converts CP932 to UTF-8; bytes or pairs without a character become U+FFFD. Half-width
// katakana become U+FF61..U+FF9F.
std::string sjis_to_utf8(std::string_view sjis);

// The character of the double-byte code lead:trail as sjis_to_utf8 gives it, U+FFFD for a
// code without one (and for bytes that are no lead and trail byte of CP932).
[[nodiscard]] char32_t sjis_pair_character(unsigned lead, unsigned trail);

// Appends the UTF-8 form of a code point (below U+110000).
void append_utf8(char32_t cp, std::string& out);

}  // namespace veldor
