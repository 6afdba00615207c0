// Lines of a record text: where one starts, its copy, its leading number.
#include <cstring>

#include "text/text.h"

#include "text/decimal.h"

namespace veldor {

std::size_t record_line_start(const char* text, std::size_t held, unsigned n) {
  if (n == 0) return 0;
  const std::size_t scan = held < kRecordLineScan ? held : kRecordLineScan;
  const char* p = text;
  const char* const stop = text + scan;
  for (unsigned passed = 0; p < stop;) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(stop - p));
    if (lf == nullptr) break;
    p = static_cast<const char*>(lf) + 1;
    if (++passed == n) return static_cast<std::size_t>(p - text);
  }
  return kRecordLineScan;  // fewer than n line ends in the first bytes
}

namespace {

constexpr std::size_t kCopyLimit = 1000;

// The bytes of the line that starts at `start`, before any CR is looked for.
std::size_t line_room(std::size_t held, std::size_t start) {
  if (start >= held) return 0;
  return held - start < kCopyLimit ? held - start : kCopyLimit;
}

}  // namespace

std::size_t copy_record_line_at(char* dest, const char* text, std::size_t held,
                                std::size_t start) {
  const std::size_t room = line_room(held, start);
  std::size_t length = 0;
  if (room > 0) {
    const void* cr = std::memchr(text + start, '\r', room);
    length = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - (text + start)) : room;
    std::memcpy(dest, text + start, length);
  }
  dest[length] = 0;
  return length;
}

// The copy's terminator stands at the first CR or the room's end (the copy holds no CR).
uint16_t record_line_number(const char* text, std::size_t held, std::size_t start) {
  const char* const end = text + start + line_room(held, start);
  return leading_number_until(text + start,
                              [end](const char* p) { return p == end || *p == '\r'; });
}

std::size_t copy_record_line(char* dest, const char* text, const char* end, uint16_t n) {
  const std::size_t held = end > text ? static_cast<std::size_t>(end - text) : 0;
  return copy_record_line_at(dest, text, held, record_line_start(text, held, n));
}

}  // namespace veldor
