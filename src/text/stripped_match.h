// The exact keyword test: a record's text matched as if its blanks had been stripped,
// without stripping it when the pattern is one plain term.
#pragma once

#include <cstdint>

namespace veldor {

// The result of strip_blanks(text, text) followed by match_pattern(text, pattern). A
// pattern of one term (no comma after its first byte, no dash) is looked for in the
// raw text, skipping the characters that stripping drops; any other pattern strips text
// in place first. Either way text may be changed.
// REQUIRES: *limit == 0, text's terminator lies at or before it, and every byte from
// text to limit may be read (the bytes behind the terminator are not looked at).
[[nodiscard]] int16_t match_stripped(char* text, const char* limit, const char* pattern);

// Whether match_stripped leaves text as it is for this pattern (one plain term).
[[nodiscard]] bool match_stripped_keeps_text(const char* pattern);

}  // namespace veldor
