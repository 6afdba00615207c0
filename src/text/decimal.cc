/*
 * Runs the shared template with an end test that never holds, leaving the stop to the bytes.
 */
#include "text/decimal.h"

namespace veldor {

uint16_t leading_number(const char* text) {
  return leading_number_until(text, [](const char*) { return false; });
}

}  // namespace veldor
