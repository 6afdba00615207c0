// Decimal reads of the program's answers and record lines: the leading value of a text
// as the C library's atoi reads it (white space, an optional sign, digits), accumulated
// as value * 10 + digit without clamping, so that it wraps in 16 bits.
#pragma once

#include <cstdint>

namespace veldor {

uint16_t leading_number(const char* text);

}  // namespace veldor
