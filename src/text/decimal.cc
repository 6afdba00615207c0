#include "text/decimal.h"

namespace veldor {

uint16_t leading_number(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint16_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = static_cast<uint16_t>(value * 10 + (*p - '0'));
  return negative ? static_cast<uint16_t>(-value) : value;
}

}  // namespace veldor
