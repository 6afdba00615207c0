// printf into a string (the program's LineBuffer): the screens' lines, the searches'
// progress lines and the result list's columns.
#pragma once

#include <string>

namespace veldor {

// Widths and precisions count bytes.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace veldor
