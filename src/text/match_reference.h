// The literal forms of matching and blank stripping, which the tests and the benchmark
// prove the fast routines by: the text walked one character at a time from its start and
// every character start tried, nothing skipped and nothing looked up. Slow on purpose.
#pragma once

#include <cstdint>
#include <string>

namespace veldor {

// What match_pattern gives for the zero-terminated text and pattern: 1 when every
// comma-separated term stands where a character of the text begins and ends where one
// ends, or else when the pattern is a range low-high holding the number that begins the
// text; otherwise 0.
[[nodiscard]] int16_t match_reference(const char* text, const char* pattern);

// What strip_blanks gives for the zero-terminated text: its characters without those
// that are CR, LF, a space or the full-width space.
[[nodiscard]] std::string strip_reference(const char* text);

}  // namespace veldor
