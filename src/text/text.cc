// Folding, blank stripping, pattern matching and line extraction over Shift-JIS texts.
#include "text/text.h"

#include <cstring>

#include "text/fold_engine.h"
#include "text/loops.h"
#include "text/scan_conditions.h"

namespace veldor {

void fold_for_match(char* dest, const char* src) { match_fold_engine().apply(dest, src); }

char* fold_for_match_end(char* dest, const char* src) { return match_fold_engine().apply(dest, src); }

void strip_blanks(char* dest, const char* src) {
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  auto* d = reinterpret_cast<unsigned char*>(dest);
  const unsigned char* const end = s + std::strlen(src);
  const StripPositions blocks = search_loops().strip_blocks(s, d, end);
  *strip_bytes(blocks.s, blocks.d, end).d = 0;
}

namespace {

// Accumulates decimal digits of [p, stop) modulo 65536. False when another byte occurs.
bool read_number(const char* p, const char* stop, uint16_t& value) {
  uint16_t v = 0;
  for (; p < stop; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < '0' || c > '9') return false;
    v = static_cast<uint16_t>(v * 10 + (c - '0'));
  }
  value = v;
  return true;
}

// Candidates are the positions where the term's first and last bytes both stand, found
// by the chosen loops (in a short text, such as a field or an index line, byte by byte,
// which costs less than setting the loops up); each is then compared in full.
template <typename Find>
bool contains_with(Find find, const char* text, std::size_t text_length, const char* term,
                   std::size_t term_length) {
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  const std::size_t last = term_length - 1;
  const std::size_t stop = text_length - last;
  const auto first_byte = static_cast<unsigned char>(term[0]);
  const auto last_byte = static_cast<unsigned char>(term[last]);
  for (std::size_t at = 0;; ++at) {
    at = find(t, at, stop, first_byte, last_byte, last);
    if (at >= stop) return false;
    if (std::memcmp(text + at + 1, term + 1, last - 1) == 0) return true;
  }
}

bool contains(const char* text, std::size_t text_length, const char* term,
              std::size_t term_length) {
  constexpr std::size_t kShortText = 64;
  if (term_length == 0 || text_length < term_length) return false;
  if (term_length == 1) return std::memchr(text, term[0], text_length) != nullptr;
  if (text_length < kShortText)
    return contains_with(find_pair_bytes, text, text_length, term, term_length);
  return contains_with(search_loops().find_pair, text, text_length, term, term_length);
}

// The criterion read as a range low-high and tested against the number that begins text.
int16_t match_range(const char* text, const char* pattern, std::size_t pattern_length) {
  const char* end = pattern + pattern_length;
  const char* dash = static_cast<const char*>(std::memchr(pattern, '-', pattern_length));
  if (dash == nullptr) return 0;
  uint16_t low = 0, high = 0;
  if (!read_number(pattern, dash, low)) return 0;
  if (dash + 1 == end) {
    high = 65535;
  } else if (!read_number(dash + 1, end, high)) {
    return 0;
  }
  if (text[0] == 0 || text[0] == '\n') return 0;
  const char* stop = text;
  while (*stop != 0 && *stop != '\n' && *stop != '/') ++stop;
  uint16_t number = 0;
  if (!read_number(text, stop, number)) return 0;
  return low <= number && number <= high ? 1 : 0;
}

}  // namespace

int16_t match_pattern(const char* text, const char* pattern) {
  return match_pattern(text, std::strlen(text), pattern);
}

int16_t match_pattern(const char* text, std::size_t text_length, const char* pattern) {
  const std::size_t pattern_length = std::strlen(pattern);
  const char* pattern_end = pattern + pattern_length;
  const char* term = pattern;
  for (;;) {
    // The first byte of a term belongs to it, even a comma.
    const char* term_end = term;
    if (term < pattern_end) {
      term_end = static_cast<const char*>(
          std::memchr(term + 1, ',', static_cast<std::size_t>(pattern_end - term - 1)));
      if (term_end == nullptr) term_end = pattern_end;
    }
    if (!contains(text, text_length, term, static_cast<std::size_t>(term_end - term))) break;
    if (term_end == pattern_end) return 1;
    term = term_end + 1;
  }
  return match_range(text, pattern, pattern_length);
}

}  // namespace veldor
