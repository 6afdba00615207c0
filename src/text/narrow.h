// Width narrowing: full-width letters, digits, signs and katakana to their half-width
// forms (DisplayFoldTable). Used for typed answers and for some result-list columns.
#pragma once

namespace veldor {

// REQUIRES: dest holds strlen(src) + 1 bytes; dest may equal src.
void narrow_for_display(char* dest, const char* src);

}  // namespace veldor
