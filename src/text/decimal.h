// Decimal reads of the program's answers and record lines: the leading value of a text
// as the C library's atoi reads it (white space, an optional sign, digits), accumulated
// as value * 10 + digit without clamping, so that it wraps in 16 bits.
#pragma once

#include <cstdint>

namespace veldor {

uint16_t leading_number(const char* text);

// leading_number of a text that ends where at_end(p) holds (at_end is asked before each byte
// is looked at; a zero byte ends any text, being neither white space, sign nor digit).
template <typename AtEnd>
uint16_t leading_number_until(const char* p, AtEnd at_end) {
  while (!at_end(p) && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool negative = false;
  if (!at_end(p) && (*p == '+' || *p == '-')) negative = *p++ == '-';
  uint16_t value = 0;
  for (; !at_end(p) && *p >= '0' && *p <= '9'; ++p)
    value = static_cast<uint16_t>(value * 10 + (*p - '0'));
  return negative ? static_cast<uint16_t>(-value) : value;
}

}  // namespace veldor
