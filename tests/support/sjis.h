// Test helpers for texts: expectations are written in UTF-8 and converted here.
#pragma once

#include <string>
#include <string_view>

namespace veldor::testing {

// UTF-8 to Shift-JIS; fails the current test (and returns "") when a character has no
// Shift-JIS form.
std::string sj(std::string_view utf8);
// Shift-JIS to UTF-8, for readable failure messages.
std::string u8(std::string_view sjis);

}  // namespace veldor::testing
