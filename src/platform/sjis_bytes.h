// Shift-JIS byte classes: which bytes begin and end a double-byte character.
#pragma once

namespace veldor {

// A byte that starts a double-byte character.
constexpr bool is_sjis_lead(unsigned c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// A byte that can end a double-byte character.
constexpr bool is_sjis_trail(unsigned c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

}  // namespace veldor
