// Character-wise tests on Shift-JIS text, which step over double-byte characters whole
// so that a trail byte never starts a match.
//
// The walk every search makes of the text it compares: a character is two bytes when
// its first byte is a lead byte (0x81-0x9F, 0xE0-0xFF) and another byte of the text
// follows it, else one byte. A byte that is no lead byte therefore always ends a
// character, which lets a place be told from the bytes just before it.
#pragma once

#include <cstddef>

#include "text/fold_tables.h"

namespace veldor {

// True when the text (zero-terminated or filling all `size` bytes) holds the character
// `mark`, compared character by character.
[[nodiscard]] bool has_character(const char* text, size_t size, const char* mark);

// Whether byte `at` of t begins a character, given that byte `known` (at or before `at`)
// begins one: the lead bytes in a row before `at`, back to `known` at most, pair off.
// Walking forward, `known` may be the last answer's place (or the byte after it, when
// that was no character start), so that the bytes looked back over add up to the text's
// length at most.
[[nodiscard]] inline bool begins_character(const unsigned char* t, std::size_t known,
                                           std::size_t at) {
  std::size_t p = at;
  while (p > known && fold_lead_byte(t[p - 1])) --p;
  return (at - p) % 2 == 0;
}

// Whether a term read as characters from its first byte ends with its last byte. False
// when the last byte is a lead byte that begins a character: in a text that goes on
// behind the term, that byte takes the next one with it, so such a term is found only
// where the text ends.
[[nodiscard]] bool ends_on_character(const char* term, std::size_t length);

}  // namespace veldor
