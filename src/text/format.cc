// printf into a string, the plain directives written out directly.
#include "text/format.h"

#include <cstdarg>
#include <cstdio>

namespace veldor {

namespace {

// Whether every directive of fmt is a plain %d, %s or %%, the ones format writes itself.
bool plain_directives(const char* fmt) {
  for (const char* p = fmt; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p != 'd' && *p != 's' && *p != '%') return false;
  }
  return true;
}

// fmt with its plain directives written out, as vsnprintf writes them.
std::string format_plain(const char* fmt, va_list args) {
  std::string out;
  for (const char* p = fmt; *p != '\0'; ++p) {
    if (*p != '%') {
      const char* run = p;
      while (p[1] != '\0' && p[1] != '%') ++p;
      out.append(run, static_cast<size_t>(p - run) + 1);
      continue;
    }
    ++p;
    if (*p == '%') {
      out += '%';
    } else if (*p == 's') {
      const char* text = va_arg(args, const char*);
      out += text != nullptr ? text : "(null)";  // as the C library writes a null one
    } else {
      const int value = va_arg(args, int);
      // The magnitude as unsigned, so that the most negative int has one too.
      unsigned magnitude = static_cast<unsigned>(value);
      if (value < 0) {
        out += '-';
        magnitude = 0u - magnitude;
      }
      char digits[16];
      char* d = digits + sizeof digits;
      do {
        *--d = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
      } while (magnitude != 0);
      out.append(d, static_cast<size_t>(digits + sizeof digits - d));
    }
  }
  return out;
}

}  // namespace

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  if (plain_directives(fmt)) {  // the progress lines of the searches among them
    std::string out = format_plain(fmt, args);
    va_end(args);
    return out;
  }
  char small[256];
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof small, fmt, args);
  va_end(args);
  std::string out;
  if (n < 0) {
    va_end(again);
    return out;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    out.assign(small, static_cast<size_t>(n));
  } else {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, again);
    out.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return out;
}

}  // namespace veldor
