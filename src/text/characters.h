// Character-wise tests on Shift-JIS text, which step over double-byte characters whole
// so that a trail byte never starts a match.
#pragma once

#include <cstddef>

namespace veldor {

// True when the text (zero-terminated or filling all `size` bytes) holds the character
// `mark`, compared character by character.
[[nodiscard]] bool has_character(const char* text, size_t size, const char* mark);

}  // namespace veldor
