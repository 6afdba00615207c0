/*
 * Both helpers go through platform/encoding.h; a failed conversion is reported with ADD_FAILURE,
 * so the calling test runs on with an empty string.
 */
#include "sjis.h"

#include <gtest/gtest.h>

#include "platform/encoding.h"

namespace veldor::testing {

std::string sj(std::string_view utf8) {
  std::string out;
  size_t bad = 0;
  if (!utf8_to_sjis(utf8, out, &bad)) {
    ADD_FAILURE() << "no Shift-JIS form at byte " << bad << " of: " << utf8;
    return {};
  }
  return out;
}

std::string u8(std::string_view sjis) { return sjis_to_utf8(sjis); }

}  // namespace veldor::testing
